#include "report/page_fragments.h"

namespace tavrel {

std::string no_files_html()
{
    return "<br>" + std::string(no_files_message) + "<br><br>" + std::string(no_files_hint);
}

std::string please_wait_html(std::string_view project_path_text, std::size_t topic_count)
{
    std::string page = "<P><b>";
    page.append(project_path_text)
        .append("</b><br><br> <b>")
        .append(std::to_string(topic_count))
        .append("</b> &nbsp;topics found"
                "<br><br><br> &nbsp; &nbsp; &nbsp; &nbsp; compiling results , &nbsp;please wait ...</P>");
    return page;
}

std::string read_failure_html(std::string_view message, std::string_view path)
{
    return "<br>" + std::string(message) + "<br>" + escape_html(path);
}

std::string row_anchor_name(std::uint64_t row_number)
{
    return row_anchor_mark + std::to_string(row_number);
}

std::string escape_html(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace tavrel
