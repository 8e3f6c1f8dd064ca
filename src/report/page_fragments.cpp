#include "report/page_fragments.h"

namespace tavrel {

const std::string_view no_files_html =
    "<br>Sorry, no XML topic files found. Please check the entered folder path.<br><br>"
    "The path required is to your outer HM7 project folder (containing the .hmxp project file).";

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

std::string read_failure_html(std::string_view path)
{
    return "<br>Sorry, failed to read file.<br>" + escape_html(path);
}

std::string folder_failure_html(std::string_view path)
{
    return "<br>Sorry, failed to read folder.<br>" + escape_html(path);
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

std::string status_page_as_plain_text(std::string_view html)
{
    std::string text;
    for (std::size_t i = 0; i < html.size();) {
        if (html.substr(i, 4) == "<br>") {
            text += '\n';
            i += 4;
        } else if (html[i] == '<') {
            const std::size_t end = html.find('>', i);
            i = end == std::string_view::npos ? html.size() : end + 1;
        } else if (html[i] == '&') {
            static constexpr std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
            bool decoded = false;
            for (const auto &[name, character] : entities) {
                if (html.substr(i, name.size()) == name) {
                    text += character;
                    i += name.size();
                    decoded = true;
                    break;
                }
            }
            if (!decoded)
                text += html[i++];
        } else {
            text += html[i++];
        }
    }
    text.erase(0, text.find_first_not_of('\n'));
    return text;
}

} // namespace tavrel
