// tavrel-generate-project [--well-kept] OUT_FOLDER N [SEED]: writes an HM7-like project of
// N topics for trying out and benchmarking the report.
#include "project_generator.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view usage_text =
    "usage: tavrel-generate-project [--well-kept] OUT_FOLDER N [SEED]\n"
    "Writes an HM7-like project with N topic files into OUT_FOLDER (which must not\n"
    "hold a Topics folder yet). The same SEED (default 1) gives the same files.\n"
    "--well-kept leaves out the links, anchors, images and table of contents\n"
    "entries that lead nowhere.\n";

template<typename Number>
bool parse_number(std::string_view text, Number &number)
{
    // from_chars stops at the first character that does not fit, so the end check refuses "12x",
    // which would otherwise pass as 12. Empty text, a minus sign before an unsigned number and a
    // value too large for the type set error instead.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size();
}

} // namespace

int main(int argc, char *argv[])
{
    std::size_t topic_count = 0;
    std::uint64_t seed = 1;
    auto kind = tavrel::bench::ProjectKind::as_found;
    if (argc > 1 && std::string_view(argv[1]) == "--well-kept") {
        kind = tavrel::bench::ProjectKind::well_kept;
        // Dropping the option moves the folder back to argv[1] and N to argv[2], so the code below
        // needs one layout only. The option is recognised in first place only.
        --argc;
        ++argv;
    }
    // argc counts the program name: 3 means folder and N, 4 adds the seed. The short circuit keeps
    // argv[3] from being parsed when it is absent, leaving seed at 1.
    const bool arguments_ok = (argc == 3 || argc == 4) && parse_number(argv[2], topic_count)
        && (argc == 3 || parse_number(argv[3], seed));
    if (!arguments_ok) {
        std::cerr << usage_text;
        return 1;
    }
    try {
        const auto summary = tavrel::bench::generate_project(argv[1], topic_count, seed, kind);
        std::cout << "wrote " << summary.topic_count << " topic files (" << summary.topic_bytes
                  << " bytes, " << summary.topic_link_count << " topic links) and a table of contents of "
                  << summary.table_of_contents_entries << " entries to " << argv[1] << '\n';
        return 0;
    } catch (const std::exception &error) {
        // Exit code 2 marks a failed generation, as distinct from 1 for wrong arguments.
        std::cerr << "tavrel-generate-project: " << error.what() << '\n';
        return 2;
    }
}
