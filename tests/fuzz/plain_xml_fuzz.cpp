// The bytes of a topic file or a table of contents: where the quick scan
// gives facts or entries, they must be those of the XML parser's document.

#include "check/table_of_contents.h"
#include "check/topic_facts.h"
#include "fuzz_check.h"
#include "scan/text_decoding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string scratch;
    const std::string_view text = tavrel::decode_to_utf8(bytes, scratch);
    if (const std::optional<tavrel::TopicFacts> scanned = tavrel::scan_topic_facts(text))
        FUZZ_CHECK(*scanned == tavrel::parse_topic_facts(text));
    if (const std::optional<tavrel::TableOfContents> scanned = tavrel::scan_table_of_contents(text))
        FUZZ_CHECK(*scanned == tavrel::parse_table_of_contents(text));
    return 0;
}
