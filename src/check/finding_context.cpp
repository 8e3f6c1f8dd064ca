/*
 * Turns a line and column in a text into the paragraph a reader would see around it, split into
 * marked and unmarked pieces. offset_of gives the byte offset; element_at and paragraph_at then
 * search outward from it for tags, without parsing the whole text. finding_context joins the two
 * ranges, cuts them to the reach and hands them to write_pieces, which walks the tags and feeds
 * PieceWriter. Ranges are byte offsets into the same text, with the end one past the last byte.
 */
#include "check/finding_context.h"

#include "links/topic_lookup.h"
#include "scan/utf8_text.h"

#include <algorithm>

namespace tavrel {

namespace {

// How far the context reaches either side of the finding, in bytes: a
// paragraph longer than that is cut.
constexpr std::size_t context_reach = 4000;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool ends_name(char c)
{
    return is_space(c) || c == '>' || c == '/';
}

// CR LF counts once, at its LF; a CR counts when no LF follows. "a\r\nb\rc\n" gives 3.
std::size_t line_breaks_in(std::string_view text)
{
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
            ++breaks;
    return breaks;
}

// Expects tag to start at its "<". In an end tag the "/" ends the name at once, so the name is
// empty and write_pieces shows nothing for it.
std::string_view element_name(std::string_view tag)
{
    std::size_t end = 1;
    while (end < tag.size() && !ends_name(tag[end]))
        ++end;
    return tag.substr(1, end - 1);
}

// An attribute's value in a start tag, decoded; empty when it has none.
std::string attribute_value(std::string_view tag, std::string_view name)
{
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        std::size_t after = at + name.size();
        // Skips a match inside a longer name: looking for "src" must not stop at "data-src".
        // Reading at - 1 is in range because the tag starts with "<", which the names looked for
        // do not contain.
        if (!is_space(tag[at - 1]))
            continue;
        while (after < tag.size() && is_space(tag[after]))
            ++after;
        if (after >= tag.size() || tag[after] != '=')
            continue;
        ++after;
        while (after < tag.size() && is_space(tag[after]))
            ++after;
        if (after >= tag.size() || (tag[after] != '"' && tag[after] != '\''))
            continue;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const std::size_t end = tag.find(tag[after], after + 1);
        if (end == std::string_view::npos)
            return {};
        return decode_character_references(tag.substr(after + 1, end - after - 1));
    }
    return {};
}

// The element whose start tag holds offset (or begins there): from its "<"
// to the end of its end tag, or of the start tag when it has none.
struct Span
{
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::optional<Span> element_at(std::string_view text, std::size_t offset)
{
    // The search includes offset itself, so a position right on the "<" finds its own tag.
    const std::size_t open = text.rfind('<', offset);
    if (open == std::string_view::npos || open + 1 >= text.size() || text[open + 1] == '/')
        return std::nullopt;
    const std::size_t close = text.find('>', open);
    // A ">" before offset means that the position is in text after the tag. One exactly at offset
    // still belongs to the tag.
    if (close == std::string_view::npos || close < offset)
        return std::nullopt;
    const std::string_view tag = text.substr(open, close - open + 1);
    const std::string_view name = element_name(tag);
    if (name.empty() || tag.ends_with("/>"))
        return Span{open, close + 1};
    const std::string end_tag = "</" + std::string(name) + ">";
    const std::size_t end = text.find(end_tag, close);
    // An end tag beyond the reach counts as none. This bounds the marked range, which
    // finding_context does not cut at its end.
    if (end == std::string_view::npos || end - close > context_reach)
        return Span{open, close + 1};
    return Span{open, end + end_tag.size()};
}

// The <para> element that holds offset, when one does within reach.
std::optional<Span> paragraph_at(std::string_view text, std::size_t offset)
{
    const std::size_t lowest = offset > context_reach ? offset - context_reach : 0;
    for (std::size_t at = text.rfind("<para", offset); at != std::string_view::npos && at >= lowest;
         at = at == 0 ? std::string_view::npos : text.rfind("<para", at - 1)) {
        if (at + 5 < text.size() && !ends_name(text[at + 5]))
            continue;
        const std::size_t end = text.find("</para>", offset);
        // An end tag between the start tag found and offset has already closed that paragraph. In
        // "<para>a</para> b" with offset 15, the start is 0 and the end tag 7, so nothing is
        // returned.
        const std::size_t earlier_end = text.rfind("</para>", offset);
        if (earlier_end != std::string_view::npos && earlier_end > at)
            return std::nullopt; // the position stands between paragraphs
        if (end == std::string_view::npos)
            return std::nullopt;
        return Span{at, end + 7};
    }
    return std::nullopt;
}

std::size_t line_start(std::string_view text, std::size_t offset)
{
    // Searching from offset - 1 keeps a line break at offset itself in the line it ends. In
    // "ab\ncd" offset 4 finds the break at 2 and gives 3.
    const std::size_t before = text.find_last_of("\r\n", offset == 0 ? 0 : offset - 1);
    return before == std::string_view::npos || offset == 0 ? 0 : before + 1;
}

std::size_t line_end(std::string_view text, std::size_t offset)
{
    return std::min(text.find_first_of("\r\n", offset), text.size());
}

// Names the end of the shown range being cut, and with it the direction: a start moves forward and
// an end moves back, so the cut does not lengthen the range.
enum class Cut { at_start, at_end };

// Where text shown from (at_start) or up to (at_end) about offset may be
// cut: not in a tag, nor in a character.
std::size_t cut_outside_tag(std::string_view text, std::size_t offset, Cut cut)
{
    // Offset is in a tag when the last "<" comes after the last ">". In "a<b>c" offset 2 becomes 4
    // for a start and 1 for an end.
    const std::size_t open = text.rfind('<', offset);
    const std::size_t close = text.rfind('>', offset);
    if (open != std::string_view::npos && (close == std::string_view::npos || close < open))
        offset = cut == Cut::at_start ? std::min(text.find('>', open), text.size() - 1) + 1 : open;
    // Adding std::size_t(-1) wraps around and so steps back by one.
    while (offset > 0 && offset < text.size() && is_utf8_continuation(text[offset]))
        offset += cut == Cut::at_start ? 1 : std::size_t(-1);
    return offset;
}

// Holds white space back until something visible follows, so runs shrink to one space even across
// tags and calls, and trailing space disappears. It keeps a reference to the vector, which must
// outlive it.
class PieceWriter
{
public:
    explicit PieceWriter(std::vector<ContextPiece> &pieces)
        : pieces(pieces)
    {
    }

    // White space runs shown as one space, none at a line's start.
    void text(std::string_view text, bool marked)
    {
        for (const char c : text) {
            if (is_space(c)) {
                space_pending = true;
                continue;
            }
            put(std::string_view(&c, 1), marked);
        }
    }
    // A word of its own, with white space either side.
    void word(std::string_view word, bool marked)
    {
        space_pending = true;
        put(word, marked);
        space_pending = true;
    }
    void line_break(bool marked)
    {
        space_pending = false;
        // With nothing written yet the break is dropped, so the context does not open with an
        // empty line.
        if (!pieces.empty())
            append("\n", marked);
        at_line_start = true;
    }

private:
    void put(std::string_view word, bool marked)
    {
        // The space is marked only between two marked neighbours; at the edge of the marked
        // element it stays unmarked.
        if (space_pending && !at_line_start)
            append(" ", marked && last_marked);
        space_pending = false;
        at_line_start = false;
        append(word, marked);
    }
    void append(std::string_view text, bool marked)
    {
        // A new piece starts only where the marking changes, so neighbouring pieces differ in it.
        if (pieces.empty() || pieces.back().marked != marked)
            pieces.push_back({std::string(), marked});
        pieces.back().text += text;
        last_marked = marked;
    }

    std::vector<ContextPiece> &pieces;
    bool space_pending = false;
    bool at_line_start = true;
    bool last_marked = false;
};

// Tags add no space of their own, so "a<b>b</b>" reads "ab", while an image or anchor stands as a
// word: "See <image src="a.png"/>now" becomes "See [image a.png] now".
void write_pieces(std::string_view text, Span shown, std::optional<Span> marked, std::vector<ContextPiece> &pieces)
{
    PieceWriter writer(pieces);
    const auto is_marked = [&](std::size_t at) { return marked && at >= marked->begin && at < marked->end; };
    std::size_t at = shown.begin;
    bool first_paragraph = true;
    while (at < shown.end) {
        if (text[at] != '<') {
            // The marked element starts at a tag and ends after one, so
            // that a run of text is marked whole or not at all.
            const std::size_t end = std::min(text.find('<', at), shown.end);
            writer.text(decode_character_references(text.substr(at, end - at)), is_marked(at));
            at = end;
            continue;
        }
        // A tag without a ">" in the range is taken to reach the range's end, so the loop still
        // moves on and stops there.
        const std::size_t close = std::min(text.find('>', at), shown.end - 1);
        const std::string_view tag = text.substr(at, close - at + 1);
        const std::string_view name = element_name(tag);
        if (name == "image")
            writer.word("[image " + attribute_value(tag, "src") + "]", is_marked(at));
        else if (name == "anchor")
            writer.word("[anchor " + attribute_value(tag, "id") + "]", is_marked(at));
        else if (name == "br" || (name == "para" && !first_paragraph))
            writer.line_break(false);
        if (name == "para")
            first_paragraph = false;
        at = close + 1;
    }
}

} // namespace

std::optional<std::size_t> offset_of(std::string_view text, TextPosition position)
{
    if (position.line == 0 || position.column == 0)
        return std::nullopt;
    std::size_t at = 0;
    for (std::size_t line = 1; line < position.line; ++line) {
        at = text.find_first_of("\r\n", at);
        if (at == std::string_view::npos)
            return std::nullopt;
        at += text.substr(at, 2) == "\r\n" ? 2 : 1;
    }
    for (std::size_t column = 1; column < position.column && at < text.size() && text[at] != '\r' && text[at] != '\n';
         ++column) {
        const std::size_t length = first_utf8_character(text.substr(at)).length;
        // A length of zero is taken as one byte so that the loop moves on.
        at += length == 0 ? 1 : length;
    }
    return at;
}

std::optional<FindingContext> finding_context(std::string_view text, TextPosition position)
{
    const std::optional<std::size_t> offset = offset_of(text, position);
    if (!offset)
        return std::nullopt;
    FindingContext context;
    context.line = position.line;
    const std::optional<Span> marked = element_at(text, *offset);
    Span shown;
    if (const std::optional<Span> paragraph = paragraph_at(text, *offset)) {
        shown = *paragraph;
    } else {
        // Without an element an empty range at the offset stands in, so the line of the position
        // is shown with nothing marked.
        const Span element = marked.value_or(Span{*offset, *offset});
        shown = {line_start(text, element.begin), line_end(text, element.end)};
    }
    // The marked element may reach beyond the paragraph or lines; write_pieces marks just what
    // lies in the shown range. That range holds the offset from here on, so the subtractions below
    // cannot wrap.
    if (marked)
        shown = {std::min(shown.begin, marked->begin), std::max(shown.end, marked->end)};
    // At most the reach either side of the finding, cut outside a tag.
    if (*offset - shown.begin > context_reach) {
        // With offset 10000 and a paragraph from 1000, the text starts at 6000, or a little later
        // if that falls in a tag or character.
        shown.begin = cut_outside_tag(text, *offset - context_reach, Cut::at_start);
        context.cut = true;
    }
    if (shown.end - *offset > context_reach) {
        // The marked element is kept to its end, even where that passes the reach.
        shown.end = std::max(cut_outside_tag(text, *offset + context_reach, Cut::at_end), marked ? marked->end : 0);
        context.cut = true;
    }
    // Counted after the cuts, since they may have moved the start to a later line.
    context.first_line = line_breaks_in(text.substr(0, shown.begin)) + 1;
    write_pieces(text, shown, marked, context.pieces);
    return context;
}

} // namespace tavrel
