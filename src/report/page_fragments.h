#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// Fixed pieces of the report page. The page is UTF-8 and is joined from
// these and the inventory's texts, each written by its rule of html_text.h.
// The table's cells and rows are made from report_columns.h.
inline constexpr std::string_view rule_html = R"(<HR NOSHADE SIZE="1" STYLE="COLOR:#666666;">)";

inline constexpr std::string_view red_entry_open_html = R"(<SPAN STYLE="COLOR:#FFFFFF; BACKGROUND-COLOR:#FF0000;">)";
inline constexpr std::string_view red_entry_close_html = "</SPAN>";

// The name of a content row's anchor: "#" and the row number. A view
// positions to a row by that name.
std::string row_anchor_name(std::uint64_t row_number);

inline constexpr std::string_view table_end_html = "</TABLE></P>";

// What the status pages say; the command line says the same in plain text.
inline constexpr std::string_view no_files_message =
    "Sorry, no XML topic files found. Please check the entered folder path.";
inline constexpr std::string_view no_files_hint =
    "The path required is to your outer HM7 project folder (containing the .hmxp project file).";
inline constexpr std::string_view file_failure_message = "Sorry, failed to read file.";
inline constexpr std::string_view folder_failure_message = "Sorry, failed to read folder.";

// Status pages of a GO run.
std::string no_files_html();
std::string please_wait_html(std::string_view project_path_text, std::size_t topic_count);
// A run that could not read a topic file or folder ends with this page: the
// message, the path and the reason in brackets, each on a line of its own,
// as the command line writes them.
std::string read_failure_html(std::string_view message, std::string_view path, std::string_view reason);

} // namespace tavrel
