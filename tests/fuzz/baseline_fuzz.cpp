// The bytes of a baseline file, through its reader: it reads or gives a
// short reason, and what it reads is written and read back the same.

#include "check/baseline.h"
#include "fuzz_check.h"
#include "scan/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string error;
    const auto baseline = tavrel::parse_baseline(bytes, error);
    if (!baseline) {
        // The reason names the entry, never repeats it.
        FUZZ_CHECK(!error.empty() && error.size() < 200);
        return 0;
    }
    const std::string written = tavrel::baseline_json(*baseline);
    FUZZ_CHECK(tavrel::is_valid_utf8(written));
    const auto read_back = tavrel::parse_baseline(written, error);
    FUZZ_CHECK(read_back.has_value());
    FUZZ_CHECK(read_back->counts == baseline->counts);
    FUZZ_CHECK(tavrel::baseline_json(*read_back) == written);
    return 0;
}
