#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// Fixed pieces of the report page. The page is UTF-8 and is joined from
// these and the inventory's texts with nothing escaped.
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

inline constexpr std::string_view table_start_html =
    R"(<P><TABLE WIDTH="100%" COLS="4" BORDER="0" CELLSPACING="0">)";
inline constexpr std::string_view table_end_html = "</TABLE></P>";

// Status pages of a GO run.
extern const std::string_view no_files_html;
std::string please_wait_html(std::string_view project_path_text, std::size_t topic_count);
// A topic file that could not be read ends the run with this page.
std::string read_failure_html(std::string_view path);
// So does a topic folder that is there but could not be listed.
std::string folder_failure_html(std::string_view path);

// The page's simple markup as plain text, for the command line: line breaks
// for <br>, no tags, the few entities the status pages use decoded.
std::string status_page_as_plain_text(std::string_view html);

std::string escape_html(std::string_view text);

} // namespace tavrel
