#include "report/page_fragments.h"

#include "report/html_text.h"

namespace tavrel {

std::string no_files_html()
{
    return "<br>" + std::string(no_files_message) + "<br><br>" + std::string(no_files_hint);
}

std::string please_wait_html(std::string_view project_path_text, std::size_t topic_count)
{
    std::string page = "<P><b>";
    append_html_text(page, project_path_text);
    page.append("</b><br><br> <b>")
        .append(std::to_string(topic_count))
        .append("</b> &nbsp;topics found"
                "<br><br><br> &nbsp; &nbsp; &nbsp; &nbsp; compiling results , &nbsp;please wait ...</P>");
    return page;
}

std::string read_failure_html(std::string_view message, std::string_view path, std::string_view reason)
{
    return "<br>" + std::string(message) + "<br>" + html_text(path) + "<br>(" + html_text(reason) + ")";
}

std::string row_anchor_name(std::uint64_t row_number)
{
    return '#' + std::to_string(row_number);
}

} // namespace tavrel
