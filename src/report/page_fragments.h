#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// Fixed pieces of the report page. The page is UTF-8 and is joined from
// these and the inventory's texts, each written by its rule of html_text.h.
inline constexpr std::string_view row_open_html =
    R"(<TR><TD VALIGN="TOP" WIDTH="7%" STYLE="PADDING-LEFT:4px; PADDING-RIGHT:8px;">)";
inline constexpr std::string_view topic_cell_open_html =
    R"(</TD><TD VALIGN="TOP" WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFDDEE; PADDING-LEFT:16px; PADDING-RIGHT:16px;">)";
inline constexpr std::string_view outgoing_cell_open_html =
    R"(</TD><TD VALIGN="TOP" WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFFFCC; PADDING-LEFT:16px; PADDING-RIGHT:16px;">)";
inline constexpr std::string_view incoming_cell_open_html =
    R"(</TD><TD VALIGN="TOP" STYLE="BACKGROUND-COLOR:#E4FFFF; PADDING-LEFT:16px; PADDING-RIGHT:16px;">)";
inline constexpr std::string_view row_close_html = "</TD></TR>";
inline constexpr std::string_view rule_row_open_html = R"(<TR><TD WIDTH="7%" STYLE="PADDING:0px;">)";
inline constexpr std::string_view rule_topic_cell_open_html =
    R"(</TD><TD WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFDDEE; PADDING:0px;">)";
inline constexpr std::string_view rule_outgoing_cell_open_html =
    R"(</TD><TD WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFFFCC; PADDING:0px;">)";
inline constexpr std::string_view rule_incoming_cell_open_html =
    R"(</TD><TD STYLE="BACKGROUND-COLOR:#E4FFFF; PADDING:0px;">)";
inline constexpr std::string_view rule_row_close_html = "</TD></TR>";
inline constexpr std::string_view rule_html = R"(<HR NOSHADE SIZE="1" STYLE="COLOR:#666666;">)";

inline constexpr std::string_view red_entry_open_html = R"(<SPAN STYLE="COLOR:#FFFFFF; BACKGROUND-COLOR:#FF0000;">)";
inline constexpr std::string_view red_entry_close_html = "</SPAN>";

// The name of a content row's anchor: "#" and the row number. A view
// positions to a row by that name.
std::string row_anchor_name(std::uint64_t row_number);

inline constexpr std::string_view table_start_html =
    R"(<P><TABLE WIDTH="100%" COLS="4" BORDER="0" CELLSPACING="0">)";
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
