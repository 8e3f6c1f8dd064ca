// The bytes of one topic file: where the quick scan gives facts, they must be
// the XML parser's.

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
    return 0;
}
