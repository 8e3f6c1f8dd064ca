/*
 * Writes a complete HTML document around a page's markup. Given a model, it first maps each topic
 * ID, escaped as an attribute, to a row anchor, then copies the page through while swapping the
 * link addresses found in that map.
 */
#include "report/standalone_page.h"

#include "links/link_model.h"
#include "report/html_text.h"

#include <ostream>
#include <string>
#include <unordered_map>

namespace tavrel {

namespace {

constexpr std::string_view link_start = "<a href=\"";

// The link address of each topic ID as the page writes it, to its row's
// anchor "#N" ("#" written "%23" in the address).
std::unordered_map<std::string, std::string> row_addresses(const LinkModel &model)
{
    std::unordered_map<std::string, std::string> addresses;
    addresses.reserve(model.size());
    const auto &ids = model.inventory().topic_list;
    std::string written;
    for (const std::string &id : ids) {
        written.clear();
        append_html_attribute(written, id);
        // A repeated ID keeps its first entry. IDs that differ only in case get separate keys, but
        // the lookup below ignores case.
        if (addresses.count(written))
            continue;
        const std::int32_t topic = model.topic_index().find_ignoring_case(id);
        // Rows count from 1, so topic index 4 gives "#%235".
        addresses.emplace(written, "#%23" + std::to_string(topic + 1));
    }
    return addresses;
}

} // namespace

void write_standalone_page(std::ostream &out, std::string_view page_html, std::string_view title,
                           const LinkModel *model)
{
    out << "<html><head><meta charset=\"utf-8\"><title>";
    std::string written_title;
    append_html_text(written_title, title);
    out << written_title << "</title>\n<style>body, table, td { font-family: Arial, \"Liberation Sans\", sans-serif; }"
        << "</style></head><body>\n";
    if (!model) {
        out << page_html;
    } else {
        // Project text is written escaped, so every link start is one the page made.
        const auto addresses = row_addresses(*model);
        // Everything before this offset has been written.
        std::size_t at = 0;
        for (std::size_t link = page_html.find(link_start); link != std::string_view::npos;
             link = page_html.find(link_start, at)) {
            const std::size_t address = link + link_start.size();
            const std::size_t end = page_html.find('"', address);
            // With no closing quote the loop ends, and the rest goes out unchanged after it.
            if (end == std::string_view::npos)
                break;
            out << page_html.substr(at, address - at);
            const auto row = addresses.find(std::string(page_html.substr(address, end - address)));
            // An address that matches no topic ID is kept as it stands.
            out << (row == addresses.end() ? page_html.substr(address, end - address) : std::string_view(row->second));
            // Resumes at the closing quote, so the quote is written with the next piece.
            at = end;
        }
        out << page_html.substr(at);
    }
    out << "\n</body></html>\n";
}

} // namespace tavrel
