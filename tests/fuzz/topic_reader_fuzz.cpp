// The bytes of one topic file, through decoding and the reader.

#include "fuzz_check.h"
#include "scan/text_decoding.h"
#include "scan/topic_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // The decoded text may lie in scratch, which must therefore outlive it.
    std::string scratch;
    const std::string_view text = tavrel::decode_to_utf8(bytes, scratch);
    // Holds for any input bytes; the title and link targets taken from the text must keep it so.
    FUZZ_CHECK(tavrel::is_valid_utf8(text));

    std::size_t links = 0;
    const std::string title = tavrel::parse_topic_text(text, [&](std::string_view target) {
        FUZZ_CHECK(tavrel::is_valid_utf8(target));
        ++links;
    });
    FUZZ_CHECK(tavrel::is_valid_utf8(title));
    // Counts the callback's calls, so the limit applies to links reported, repeated targets
    // included.
    FUZZ_CHECK(links <= tavrel::max_links_per_file);
    return 0;
}
