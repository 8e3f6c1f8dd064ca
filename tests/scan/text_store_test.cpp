#include "scan/text_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

// Views must survive the store filling block after block, a text larger than
// a block, and the store being moved.
TEST(TextStore, KeptTextsStayWhileTheStoreLives)
{
    TextStore store;
    std::vector<std::string> written;
    std::vector<std::string_view> kept;
    for (int i = 0; i < 20'000; ++i) {
        written.push_back(i == 7'000 ? std::string(200'000, 'L')
                                     : "text " + std::to_string(i) + std::string(std::size_t(i % 37), 'x'));
        kept.push_back(store.keep(written.back()));
    }
    EXPECT_TRUE(store.keep("").empty());
    const TextStore moved = std::move(store);
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_TRUE(kept[i] == written[i]) << i;
}

} // namespace
} // namespace tavrel
