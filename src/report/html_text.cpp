#include "report/html_text.h"

#include "scan/utf8_text.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tavrel {

namespace {

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the character reference that begins at text[at] (a '&'):
// "&name;", "&#digits;" or "&#xhex;". 0 when none begins there.
std::size_t reference_length(std::string_view text, std::size_t at)
{
    std::size_t i = at + 1;
    const std::size_t size = text.size();
    if (i < size && text[i] == '#') {
        ++i;
        const bool hex = i < size && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        const std::size_t digits = i;
        while (i < size && (hex ? is_hex_digit(text[i]) : is_ascii_digit(text[i])))
            ++i;
        if (i == digits)
            return 0;
    } else {
        if (i >= size || !is_ascii_letter(text[i]))
            return 0;
        while (i < size && (is_ascii_letter(text[i]) || is_ascii_digit(text[i])))
            ++i;
    }
    return (i < size && text[i] == ';') ? i + 1 - at : 0;
}

// Writes the '&' at text[at]: a character reference that begins there is kept
// as written when keep_references is set, any other '&' is written "&amp;".
// Returns where the text goes on.
std::size_t append_ampersand(std::string &html, std::string_view text, std::size_t at, bool keep_references)
{
    if (const std::size_t length = keep_references ? reference_length(text, at) : 0) {
        html.append(text.substr(at, length));
        return at + length;
    }
    html += "&amp;";
    return at + 1;
}

// The first character of special in text from on. find_first_of looks every
// character up in the set with memchr; the special characters are all below
// '?', so most characters are passed over with one comparison.
std::size_t find_special(std::string_view text, std::size_t from, std::string_view special)
{
    for (; from < text.size(); ++from) {
        const char c = text[from];
        if (static_cast<unsigned char>(c) < '?' && std::find(special.begin(), special.end(), c) != special.end())
            return from;
    }
    return std::string_view::npos;
}

// Appends text with the characters of special written as references; a '&'
// that begins a character reference keeps it as written unless every '&' is
// to be escaped.
void append_escaped(std::string &html, std::string_view text, std::string_view special, bool keep_references)
{
    std::size_t done = 0;
    for (std::size_t at = find_special(text, 0, special); at != std::string_view::npos;
         at = find_special(text, done, special)) {
        html.append(text.substr(done, at - done));
        done = at + 1;
        switch (text[at]) {
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '&': done = append_ampersand(html, text, at, keep_references); break;
        }
    }
    html.append(text.substr(done));
}

// Inline formatting a title may carry onto the page.
struct AllowedElement
{
    std::string_view name;
    bool is_void = false;       // has no closing tag
    bool font_attributes = false; // color, face, size
};

constexpr AllowedElement allowed_elements[] = {
    {"b"},   {"i"},    {"u"},    {"s"},    {"strike"}, {"strong"}, {"em"},  {"font", false, true},
    {"span"}, {"br", true}, {"sub"}, {"sup"}, {"small"}, {"big"},   {"code"}, {"tt"},
    {"kbd"}, {"samp"}, {"var"},  {"cite"}, {"dfn"},    {"abbr"},   {"mark"}, {"ins"},
    {"del"},
};

const AllowedElement *allowed_element(std::string_view name)
{
    for (const AllowedElement &element : allowed_elements)
        if (equal_ignoring_ascii_case(name, element.name))
            return &element;
    return nullptr;
}

// The properties a title's style may set: they colour its text and
// background, choose its font and decorate its text, but cannot move it,
// size its box or paint outside it.
constexpr std::string_view kept_style_properties[] = {
    "color",       "background-color", "background",      "font",
    "font-family", "font-size",        "font-weight",     "font-style",
    "font-variant", "text-decoration", "text-decoration-line", "text-decoration-color",
    "text-decoration-style",
};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_html_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_html_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A declaration "property: value" of a title's style that may stay. A text
// decoration keeps no length: its line could be drawn thick enough to cover
// the page.
bool kept_declaration(std::string_view declaration)
{
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view property = trimmed(declaration.substr(0, colon));
    const auto named = [&](std::string_view name) { return equal_ignoring_ascii_case(property, name); };
    if (std::none_of(std::begin(kept_style_properties), std::end(kept_style_properties), named))
        return false;
    constexpr std::string_view decoration = "text-decoration";
    if (!equal_ignoring_ascii_case(property.substr(0, std::min(property.size(), decoration.size())), decoration))
        return true;
    // Digits stand only in colours: "#1a2b3c" or a colour function.
    std::string_view value = declaration.substr(colon + 1);
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '#' || value[at] == '(') {
            const char end = value[at] == '#' ? ' ' : ')';
            while (at < value.size() && value[at] != end && !(end == ' ' && is_html_space(value[at])))
                ++at;
        } else if (is_ascii_digit(value[at])) {
            return false;
        }
    }
    return true;
}

// The style a title's element keeps: nothing when the style could load a
// resource (url(), @import), run script (expression()) or hide any of that
// in references or CSS escapes; else its declarations that cannot move or
// size the title (kept_declaration), as written, and the whole style as
// written when it has no other.
std::optional<std::string> kept_style(std::string_view style)
{
    if (style.find_first_of("&\\@<>") != std::string_view::npos || style.find("/*") != std::string_view::npos)
        return std::nullopt;
    for (std::size_t paren = style.find('('); paren != std::string_view::npos; paren = style.find('(', paren + 1)) {
        std::size_t start = paren;
        while (start > 0 && is_html_space(style[start - 1]))
            --start;
        const std::size_t name_end = start;
        while (start > 0 && (is_ascii_letter(style[start - 1]) || style[start - 1] == '-'))
            --start;
        const std::string_view function = style.substr(start, name_end - start);
        const auto named = [&](std::string_view name) { return equal_ignoring_ascii_case(function, name); };
        if (!named("rgb") && !named("rgba") && !named("hsl") && !named("hsla"))
            return std::nullopt;
    }
    std::string kept;
    bool all_kept = true;
    for (std::string_view rest = style; !rest.empty();) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view declaration = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (trimmed(declaration).empty())
            continue;
        if (!kept_declaration(declaration)) {
            all_kept = false;
            continue;
        }
        if (!kept.empty())
            kept += "; ";
        kept.append(trimmed(declaration));
    }
    if (all_kept)
        return std::string(style);
    if (kept.empty())
        return std::nullopt;
    return kept;
}

struct TagAttribute
{
    std::string_view name;
    std::string_view value;
    bool has_value = false;
};

bool allowed_attribute(const AllowedElement &element, const TagAttribute &attribute)
{
    for (const std::string_view name : {"class", "dir", "lang", "title"})
        if (equal_ignoring_ascii_case(attribute.name, name))
            return true;
    if (equal_ignoring_ascii_case(attribute.name, "style"))
        return kept_style(attribute.value).has_value();
    if (element.font_attributes)
        for (const std::string_view name : {"color", "face", "size"})
            if (equal_ignoring_ascii_case(attribute.name, name))
                return true;
    return false;
}

struct Tag
{
    const AllowedElement *element = nullptr;
    std::string_view written_name;
    bool closing = false;
    std::vector<TagAttribute> attributes;
    std::size_t end = 0; // just behind the '>'
};

// The tag of an allowed element that begins at text[at] (a '<'), read as a
// browser reads it; nothing when another tag, or no whole tag, begins there.
std::optional<Tag> allowed_tag_at(std::string_view text, std::size_t at)
{
    const std::size_t size = text.size();
    Tag tag;
    std::size_t i = at + 1;
    if (i < size && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const std::size_t name_start = i;
    if (i >= size || !is_ascii_letter(text[i]))
        return std::nullopt;
    while (i < size && (is_ascii_letter(text[i]) || is_ascii_digit(text[i])))
        ++i;
    tag.written_name = text.substr(name_start, i - name_start);
    tag.element = allowed_element(tag.written_name);
    if (!tag.element || (i < size && !is_html_space(text[i]) && text[i] != '/' && text[i] != '>'))
        return std::nullopt;

    for (;;) {
        while (i < size && (is_html_space(text[i]) || text[i] == '/'))
            ++i;
        if (i >= size)
            return std::nullopt;
        if (text[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
        TagAttribute attribute;
        const std::size_t attribute_start = i++;
        while (i < size && !is_html_space(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=')
            ++i;
        attribute.name = text.substr(attribute_start, i - attribute_start);
        std::size_t after_name = i;
        while (after_name < size && is_html_space(text[after_name]))
            ++after_name;
        if (after_name < size && text[after_name] == '=') {
            i = after_name + 1;
            while (i < size && is_html_space(text[i]))
                ++i;
            if (i >= size)
                return std::nullopt;
            const char quote = text[i];
            if (quote == '"' || quote == '\'') {
                const std::size_t close = text.find(quote, i + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                attribute.value = text.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t value_start = i;
                while (i < size && !is_html_space(text[i]) && text[i] != '>')
                    ++i;
                attribute.value = text.substr(value_start, i - value_start);
            }
            attribute.has_value = true;
        }
        tag.attributes.push_back(attribute);
    }
}

void append_opening_tag(std::string &html, const Tag &tag)
{
    html += '<';
    html.append(tag.written_name);
    for (const TagAttribute &attribute : tag.attributes) {
        if (!allowed_attribute(*tag.element, attribute))
            continue;
        html += ' ';
        html.append(attribute.name);
        if (attribute.has_value) {
            html += "=\"";
            if (equal_ignoring_ascii_case(attribute.name, "style"))
                append_html_attribute(html, *kept_style(attribute.value));
            else
                append_html_attribute(html, attribute.value);
            html += '"';
        }
    }
    html += '>';
}

void append_closing_tag(std::string &html, std::string_view written_name)
{
    html += "</";
    html.append(written_name);
    html += '>';
}

} // namespace

void append_html_text(std::string &html, std::string_view text)
{
    append_escaped(html, text, "<>&", true);
}

std::string html_text(std::string_view text)
{
    std::string html;
    html.reserve(text.size());
    append_html_text(html, text);
    return html;
}

void append_html_attribute(std::string &html, std::string_view text)
{
    append_escaped(html, text, "<>&\"", true);
}

void append_title_html(std::string &html, std::string_view title)
{
    constexpr std::string_view cdata_open = "<![CDATA[";
    constexpr std::string_view cdata_close = "]]>";
    struct OpenElement
    {
        const AllowedElement *element;
        std::string_view written_name;
    };
    std::vector<OpenElement> open;

    std::size_t done = 0;
    for (std::size_t at = find_special(title, 0, "<>&"); at != std::string_view::npos;
         at = find_special(title, done, "<>&")) {
        html.append(title.substr(done, at - done));
        done = at + 1;
        if (title[at] == '&') {
            done = append_ampersand(html, title, at, true);
        } else if (title[at] == '>') {
            html += "&gt;";
        } else if (title.substr(at, cdata_open.size()) == cdata_open) {
            // Its content is text as it stands: no reference in it is one.
            const std::size_t content = at + cdata_open.size();
            const std::size_t close = std::min(title.find(cdata_close, content), title.size());
            append_escaped(html, title.substr(content, close - content), "<>&", false);
            done = std::min(close + cdata_close.size(), title.size());
        } else if (const std::optional<Tag> tag = allowed_tag_at(title, at)) {
            done = tag->end;
            if (!tag->closing) {
                append_opening_tag(html, *tag);
                if (!tag->element->is_void)
                    open.push_back({tag->element, tag->written_name});
                continue;
            }
            const auto opened = std::find_if(open.rbegin(), open.rend(),
                                             [&](const OpenElement &e) { return e.element == tag->element; });
            if (opened == open.rend())
                continue; // closes nothing the title opened
            // Elements opened inside the one closed end with it.
            const auto first_closed = opened.base() - 1;
            for (auto inner = open.end() - 1; inner != first_closed; --inner)
                append_closing_tag(html, inner->written_name);
            append_closing_tag(html, tag->written_name);
            open.erase(first_closed, open.end());
        } else {
            html += "&lt;";
        }
    }
    html.append(title.substr(done));
    for (auto element = open.rbegin(); element != open.rend(); ++element)
        append_closing_tag(html, element->written_name);
}

} // namespace tavrel
