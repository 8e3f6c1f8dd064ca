/*
 * Builds report pages from topic lists and checks their HTML down to the byte. The helpers go two
 * ways: one set cuts a finished page back into cells by the markup fragments it was written with,
 * the other composes the HTML a cell should hold. Besides hand-written cases, a slow plain version
 * of the rules computes a summary to compare with random pages. Updated and streamed pages are
 * instead compared with the page built whole, so those tests lean on build_report being right.
 */
#include "report/report_page.h"

#include "links/link_model.h"
#include "links/topic_lookup.h"
#include "report/page_fragments.h"
#include "report_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <streambuf>
#include <random>

namespace tavrel {
namespace {

using testing::make_inventory;
using testing::TopicSpec;

// The model and the page record are temporaries. What comes back is the HTML alone, for tests that
// need no row offsets.
std::string page_of(TopicInventory inventory, std::string_view path_text, const TopicProgress &on_topic = {})
{
    return build_report(LinkModel(std::move(inventory)), path_text, on_topic).html;
}

// The content cells of one row, cut out of the page by the fixed cell fragments.
struct Row
{
    std::string topic, outgoing, incoming;
};

// Returns what stands between the first open at or after from and the first close behind it; open
// has to be there. end receives the offset where close starts, not the one after it, so the next
// call can use the same fragment as its opening. In "[x]", cut by "[" and "]", the result is x and
// end is 2.
std::string between(const std::string &text, std::size_t from, std::string_view open, std::string_view close,
                    std::size_t *end = nullptr)
{
    const std::size_t start = text.find(open, from) + open.size();
    const std::size_t stop = text.find(close, start);
    if (end)
        *end = stop;
    return text.substr(start, stop - start);
}

// Gives a row for each place the anchor occurs, in page order. The anchor sits in the number cell,
// which is passed over by searching on to the opening of the next cell.
std::vector<Row> content_rows(const std::string &page, std::string_view anchor)
{
    std::vector<Row> rows;
    for (std::size_t at = page.find(anchor); at != std::string::npos; at = page.find(anchor, at + 1)) {
        Row row;
        std::size_t end = at;
        const ReportTableMarkup &markup = report_table_markup();
        // A cell ends where the opening fragment of the next one begins, so that fragment closes
        // one search and starts the following. The last cell has no successor and ends at
        // row_close.
        row.topic = between(page, end, markup.cell_open[1], markup.cell_open[2], &end);
        row.outgoing = between(page, end, markup.cell_open[2], markup.cell_open[3], &end);
        row.incoming = between(page, end, markup.cell_open[3], markup.row_close);
        rows.push_back(row);
    }
    return rows;
}

// row_number counts from 1, as the page does. The anchor text includes its closing quote, so row 1
// does not match row 10 or 15.
Row topic_row(const std::string &page, std::size_t row_number)
{
    const auto rows = content_rows(page, "<a name=\"#" + std::to_string(row_number) + "\"></a>");
    // ASSERT_EQ returns without a value and so cannot stand in a function that returns a Row. A
    // row that is not found yields an empty Row instead, and the caller's comparison then fails as
    // well.
    EXPECT_EQ(rows.size(), 1u) << row_number;
    return rows.empty() ? Row{} : rows.front();
}

// The rows below the topic list share the number 0 in their anchor, so one search yields them in
// order: the totals, the notes on repeated links, the unmatched list and a blank row.
std::vector<Row> footer_rows(const std::string &page)
{
    return content_rows(page, "<a name=\"#0\"></a>");
}

// Composes an entry as the page lists a linked topic. Nothing is escaped here, so id and title
// have to be passed as HTML. The prefix shows before the ID but is not part of the link.
std::string numbered(std::size_t row, std::string_view id, std::string_view title, std::string_view prefix = "")
{
    return "<b>" + std::to_string(row) + "</b>  " + std::string(prefix) + std::string(id) + "<br><a href=\""
        + std::string(id) + "\">" + std::string(title) + "</a>";
}

std::string red(std::string_view text)
{
    return std::string(red_entry_open_html) + std::string(text) + "</SPAN>";
}

// Puts the rule between entries, not after the last. An empty text marks the first entry, so the
// entries themselves must not be empty.
std::string joined(const std::vector<std::string> &entries)
{
    std::string text;
    for (const std::string &entry : entries)
        text += (text.empty() ? "" : std::string(rule_html)) + entry;
    return text;
}

// Unlike a numbered entry, one in the unmatched list shows the linking topic by its title, without
// the ID or the folder before it.
std::string unmatched(std::string_view target_text, std::size_t row, std::string_view id, std::string_view title)
{
    return "link to: &nbsp;<i>" + std::string(target_text) + "</i> &nbsp;in<br><b>" + std::to_string(row)
        + "</b>  <a href=\"" + std::string(id) + "\">" + std::string(title) + "</a>";
}

// Spells the table markup out instead of taking it from report_table_markup(), so a change to the
// shared fragments shows up here. Tests that cut pages with those fragments would simply follow
// the change.
TEST(BuildReport, WholePageOfOneTopicWithoutLinks)
{
    const std::string rule_row = R"(<TR><TD WIDTH="7%" STYLE="PADDING:0px;"><HR NOSHADE SIZE="1" STYLE="COLOR:#666666;">)"
                                 R"(</TD><TD WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFDDEE; PADDING:0px;"><HR NOSHADE SIZE="1" STYLE="COLOR:#666666;">)"
                                 R"(</TD><TD WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFFFCC; PADDING:0px;"><HR NOSHADE SIZE="1" STYLE="COLOR:#666666;">)"
                                 R"(</TD><TD STYLE="BACKGROUND-COLOR:#E4FFFF; PADDING:0px;"><HR NOSHADE SIZE="1" STYLE="COLOR:#666666;"></TD></TR>)";
    auto row = [&](std::string_view number_cell, std::string_view topic, std::string_view outgoing,
                   std::string_view incoming) {
        return std::string(R"(<TR><TD VALIGN="TOP" WIDTH="7%" STYLE="PADDING-LEFT:4px; PADDING-RIGHT:8px;">)")
            + std::string(number_cell)
            + R"(</TD><TD VALIGN="TOP" WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFDDEE; PADDING-LEFT:16px; PADDING-RIGHT:16px;">)"
            + std::string(topic)
            + R"(</TD><TD VALIGN="TOP" WIDTH="31%" STYLE="BACKGROUND-COLOR:#FFFFCC; PADDING-LEFT:16px; PADDING-RIGHT:16px;">)"
            + std::string(outgoing)
            + R"(</TD><TD VALIGN="TOP" STYLE="BACKGROUND-COLOR:#E4FFFF; PADDING-LEFT:16px; PADDING-RIGHT:16px;">)"
            + std::string(incoming) + "</TD></TR>";
    };
    const std::string footer_number = R"(<a name="#0"></a>&nbsp;)";
    // The bullet's bytes stand in an ordinary literal between raw ones, because escapes are not
    // read inside a raw string. From the topic row on, a rule row precedes each row.
    const std::string expected =
        "<P><b>/p/ ... ...</b><br><br> <b>1</b> &nbsp;topics found &nbsp; &nbsp; &nbsp; - &nbsp; &nbsp; &nbsp; "
        "<b>0</b> &nbsp;total links found"
        R"(<br><br><SPAN STYLE="COLOR:#0000FF;"><SPAN STYLE="FONT-SIZE:20pt;"><B>)"
        "\xE2\x80\xA2"
        "</B></SPAN> This text is in HTML format and can be pasted into a scratch HM7 topic which will create "
        "working editor links to the listed topics (Ctrl+click).</SPAN>"
        "<br><br>Click the COPY ALL button to copy the formatted text. Pasting it into the HM7 topic is very slow "
        "but works (tested in HM7.2.0)."
        R"(<br><br><SPAN STYLE="COLOR:#0000FF;">Clicking the blue links here jumps to the relevant topic in the )"
        "list.</SPAN> Or use the JUMP TO TOPIC button."
        "<br><br>This panel will resize and reformat for more space. Click the ZOOM buttons to change the text "
        "size (it will be slow to reformat)."
        " Click on the list to enable scrolling with the mouse wheel and arrow keys. Click the PRINT button to "
        "print your results."
        "<br><br>See also the notes at the bottom of the list (use End key, Home key).<br>&nbsp;</P>"
        R"(<P><TABLE WIDTH="100%" COLS="4" BORDER="0" CELLSPACING="0">)"
        + row("&nbsp;<br>#<br>&nbsp;", "&nbsp;<br><b><i>this topic:</i></b><br>&nbsp;",
              "&nbsp;<br><b><i>contains outgoing links to:</i></b><br>&nbsp;",
              "&nbsp;<br><b><i>is the target of incoming links from:</i></b><br>&nbsp;")
        + rule_row + row(R"(<a name="#1"></a><b>1</b>)", R"(Intro<br><a href="Intro">Welcome</a>)", "", "")
        + rule_row
        + row(footer_number, "&nbsp;", "<b>0</b>&nbsp; outgoing links", "<b>0</b>&nbsp; incoming links")
        + rule_row
        + row(footer_number, "&nbsp;",
              "Multiple outgoing links in a topic to the same target topic are shown only once.<br><br>Links to "
              "anchors in the same topic are not shown.",
              "&nbsp;")
        + rule_row
        + row(footer_number,
              R"(unmatched outgoing links, showing <SPAN STYLE="COLOR:#FFFFFF; BACKGROUND-COLOR:#FF0000;">like this</SPAN> in the list:<br><br>external topic file links (to CHM), empty anchor links to the same topic, broken links<br><br>These make up the difference in number between outgoing and incoming links.)",
              "", "&nbsp;")
        + rule_row + row(footer_number, "&nbsp;", "&nbsp;", "&nbsp;") + "</TABLE></P>";
    const ReportPage report = build_report(LinkModel(make_inventory({{"Intro", "Welcome", "", {}}})), "/p/ ... ...");
    EXPECT_EQ(report.html, expected);

    // The row offsets cut the page into its header, the head row, the row
    // pairs and the table end, with nothing lost between them.
    ASSERT_EQ(report.row_begin.size(), 7u);
    const ReportTableMarkup &markup = report_table_markup();
    EXPECT_EQ(report.html.substr(report.table_begin, markup.table_start.size()), markup.table_start);
    EXPECT_EQ(report.row_begin.front(), report.table_begin + markup.table_start.size());
    EXPECT_EQ(report.row(0).rfind(markup.cell_open[0], 0), 0u);
    // A rule row belongs to the row below it, so row(1) starts with one while row(0) starts
    // directly with its first cell.
    EXPECT_EQ(report.row(1), rule_row + row(R"(<a name="#1"></a><b>1</b>)", R"(Intro<br><a href="Intro">Welcome</a>)", "", ""));
    EXPECT_EQ(report.html.substr(report.row_begin.back()), table_end_html);
}

TEST(BuildReport, EmptyInventoryGivesNoPage)
{
    // Without topics there is no header or empty table either, and no offsets. Counting rows as
    // row_begin.size() - 1, as a later test does, therefore needs a page with topics.
    const ReportPage report = build_report(LinkModel(TopicInventory{}), "/p/ ... ...");
    EXPECT_EQ(report.html, "");
    EXPECT_TRUE(report.row_begin.empty());
}

TEST(BuildReport, OutgoingIncomingAndUnmatchedCells)
{
    // Topic A puts the cell rules together: B named three times gives one entry, missing named
    // twice gives two, the empty target shows as (blank), the link to A itself vanishes, and b
    // stays unmatched because targets are matched with their case.
    const std::string page = page_of(make_inventory({
        {"A", "Alpha", "", {"B", "B", "B", "missing", "missing", "", "A", "b"}},
        {"B", "Beta", "Snippets/", {"A", "C"}},
        {"C", "", "", {}},
    }), "/p/ ... ...");

    const Row a = topic_row(page, 1);
    EXPECT_EQ(a.topic, R"(A<br><a href="A">Alpha</a>)");
    EXPECT_EQ(a.outgoing, joined({numbered(2, "B", "Beta", "Snippets/"), red("missing"), red("missing"),
                                  red("(blank)"), red("b")}));
    EXPECT_EQ(a.incoming, numbered(2, "B", "Beta", "Snippets/"));

    const Row b = topic_row(page, 2);
    EXPECT_EQ(b.topic, R"(Snippets/B<br><a href="B">Beta</a>)");
    EXPECT_EQ(b.outgoing, joined({numbered(1, "A", "Alpha"), numbered(3, "C", "")}));
    EXPECT_EQ(b.incoming, numbered(1, "A", "Alpha"));

    const Row c = topic_row(page, 3);
    EXPECT_EQ(c.topic, R"(C<br><a href="C"></a>)");
    EXPECT_EQ(c.outgoing, "");
    EXPECT_EQ(c.incoming, numbered(2, "B", "Beta", "Snippets/"));

    const auto footers = footer_rows(page);
    ASSERT_EQ(footers.size(), 4u);
    // A has 5 outgoing entries and B has 2, while each of the three topics has one incoming entry.
    // The difference of 4 is the number of unmatched links listed in footers[2].
    EXPECT_EQ(footers[0].outgoing, "<b>7</b>&nbsp; outgoing links");
    EXPECT_EQ(footers[0].incoming, "<b>3</b>&nbsp; incoming links");
    EXPECT_EQ(footers[2].outgoing, joined({unmatched("missing", 1, "A", "Alpha"), unmatched("missing", 1, "A", "Alpha"),
                                           unmatched("(blank)", 1, "A", "Alpha"), unmatched("b", 1, "A", "Alpha")}));
    // The header counts the links as the topics hold them, 8 + 2 + 0, before repeats and self
    // links are left out.
    EXPECT_NE(page.find(" <b>10</b> &nbsp;total links found"), std::string::npos);
}

// A row put together again from its recorded parts, each cell cut into
// entries at the given share size.
std::string row_from_parts(const ReportPage &report, std::size_t row, std::size_t share)
{
    std::string text(report.rule_row(row));
    for (std::size_t cell = 0; cell < ReportPage::cells_per_row; ++cell) {
        text += report.cell_tag(row, cell);
        // An empty cell counts as one entry, so the loop runs at least once per cell. first +
        // share may pass the end, where cell_entries stops at the last entry: five entries in
        // shares of 2 are asked for as 0 to 2, 2 to 4 and 4 to 6.
        for (std::size_t first = 0; first < report.entry_count(row, cell); first += share)
            text += report.cell_entries(row, cell, first, first + share);
    }
    // The tag one past the last cell is the markup that closes the row.
    return text += report.cell_tag(row, ReportPage::cells_per_row);
}

TEST(BuildReport, RecordsWhereCellsAndEntriesStand)
{
    const ReportPage report = build_report(LinkModel(make_inventory({
        {"A", "Alpha", "", {"B", "B", "B", "missing", "missing", "", "A", "b"}},
        {"B", "Beta", "Snippets/", {"A", "C"}},
        {"C", "", "", {}},
    })), "/p/ ... ...");
    // One head row, three topic rows and four footer rows. The last offset starts no row, hence
    // the subtraction.
    const std::size_t rows = report.row_begin.size() - 1;
    ASSERT_EQ(rows, 8u);
    EXPECT_EQ(report.rule_row(0), "");
    EXPECT_EQ(report.cell_tag(0, 0).substr(0, 4), "<TR>");
    EXPECT_EQ(report.cell_tag(1, 2), report_table_markup().cell_open[2]);
    EXPECT_EQ(report.cell_tag(1, ReportPage::cells_per_row), report_table_markup().row_close);

    // Row 1's outgoing cell lists B and four red targets; the unmatched
    // list of the third footer row holds four links.
    const std::size_t outgoing = 2;
    ASSERT_EQ(report.entry_count(1, outgoing), 5u);
    EXPECT_EQ(report.cell_entries(1, outgoing, 0, 1), numbered(2, "B", "Beta", "Snippets/"));
    // An entry after the first carries the rule that stands before it, so shares can be put end to
    // end with nothing added between them.
    EXPECT_EQ(report.cell_entries(1, outgoing, 1, 3), std::string(rule_html) + red("missing") + std::string(rule_html) + red("missing"));
    EXPECT_EQ(report.cell_entries(1, outgoing, 4, 50), std::string(rule_html) + red("b"));
    EXPECT_EQ(report.cell_entries(1, outgoing, 5, 50), "");
    EXPECT_EQ(report.entry_count(3, outgoing), 1u); // empty: one entry of nothing
    EXPECT_EQ(report.cell_entries(3, outgoing, 0, 1), "");
    // Row 0 is the head and rows 1 to 3 are the topics, which puts the third footer row at 6.
    EXPECT_EQ(report.entry_count(6, outgoing), 4u);
    EXPECT_EQ(report.cell_entries(6, outgoing, 3, 4), std::string(rule_html) + unmatched("b", 1, "A", "Alpha"));

    // A share of 1 cuts at every entry, 2 leaves a short last share in the five-entry cell, and 50
    // takes each of these cells at once. The rebuilt row must be the same for all three.
    for (std::size_t row = 0; row < rows; ++row)
        for (const std::size_t share : {1u, 2u, 50u})
            EXPECT_EQ(row_from_parts(report, row, share), report.row(row)) << "row " << row << ", share " << share;
}

TEST(BuildReport, TopicsSharingAnIdResolveToTheFirst)
{
    // Other's link to Intro resolves to row 1, yet it shows as incoming in rows 1 and 3, because
    // incoming entries go by ID. In the other direction both Intro topics link to Other, and Other
    // shows the first of them alone.
    const std::string page = page_of(make_inventory({
        {"Intro", "First", "", {"Intro", "Other"}},
        {"Other", "O", "", {"Intro"}},
        {"Intro", "Second", "Dummy/", {"Intro", "Other"}},
    }), "/p/ ... ...");

    // Links between the two Intro topics count as links of a topic to itself.
    EXPECT_EQ(topic_row(page, 1).outgoing, numbered(2, "Other", "O"));
    EXPECT_EQ(topic_row(page, 3).outgoing, numbered(2, "Other", "O"));
    EXPECT_EQ(topic_row(page, 3).topic, R"(Dummy/Intro<br><a href="Intro">Second</a>)");
    EXPECT_EQ(topic_row(page, 2).outgoing, numbered(1, "Intro", "First"));
    // Both Intro rows list Other once; Other lists the first Intro only.
    EXPECT_EQ(topic_row(page, 1).incoming, numbered(2, "Other", "O"));
    EXPECT_EQ(topic_row(page, 3).incoming, numbered(2, "Other", "O"));
    EXPECT_EQ(topic_row(page, 2).incoming, numbered(1, "Intro", "First"));
    // The three rows hold one incoming entry each. Other's single link to Intro accounts for two
    // of them.
    EXPECT_EQ(footer_rows(page)[0].incoming, "<b>3</b>&nbsp; incoming links");
}

TEST(BuildReport, ProjectTextReachesThePageAsTextOnly)
{
    // Start's first link holds this ID written with character references. It has to be decoded to
    // match the topic and escaped afresh for the page.
    const std::string hostile_id = "q\"<b x=1>";
    const std::string page = page_of(make_inventory({
        {"Start", "<![CDATA[<script>alert(1)</script>]]>", "", {"q&quot;&lt;b x=1&gt;", "'><script>alert(2)</script>"}},
        {hostile_id, "<b onclick=\"alert(3)\">Bold</b> <i>open", "Dummy/", {"Start"}},
    }), "/p/<i>\"x</i>/ ... ...");

    // rfind limited to position 0 tests whether the page starts with this text, without searching
    // the rest.
    EXPECT_EQ(page.rfind("<P><b>/p/&lt;i&gt;\"x&lt;/i&gt;/ ... ...</b><br><br>", 0), 0u);
    const std::string start_link = R"(<a href="Start">&lt;script&gt;alert(1)&lt;/script&gt;</a>)";
    // One ID is escaped in two ways: its quote stays in the visible text but becomes &quot; in
    // href. In the title the onclick attribute goes, and the open i is closed before the link
    // ends.
    const std::string hostile_reference =
        R"(Dummy/q"&lt;b x=1&gt;<br><a href="q&quot;&lt;b x=1&gt;"><b>Bold</b> <i>open</i></a>)";
    EXPECT_EQ(topic_row(page, 1).topic, "Start<br>" + start_link);
    EXPECT_EQ(topic_row(page, 1).outgoing,
              joined({"<b>2</b>  " + hostile_reference, red("'&gt;&lt;script&gt;alert(2)&lt;/script&gt;")}));
    EXPECT_EQ(topic_row(page, 2).topic, hostile_reference);
    EXPECT_EQ(topic_row(page, 2).incoming, "<b>1</b>  Start<br>" + start_link);
    EXPECT_EQ(footer_rows(page)[2].outgoing,
              "link to: &nbsp;<i>'&gt;&lt;script&gt;alert(2)&lt;/script&gt;</i> &nbsp;in<br><b>1</b>  " + start_link);

    // The page holds its fixed length: the two passes that size and write it agree.
    const ReportPage report = build_report(LinkModel(make_inventory({{hostile_id, "<x>", "", {"<y>"}}})), "<z>");
    EXPECT_EQ(report.html.size(), report.html.capacity());
}

TEST(StatusPages, PathsAreText)
{
    // The path's own &amp; is kept as a reference while its angle brackets are escaped.
    EXPECT_EQ(please_wait_html("/p/<i>\"x</i>&amp;/ ... ...", 2),
              "<P><b>/p/&lt;i&gt;\"x&lt;/i&gt;&amp;/ ... ...</b><br><br> <b>2</b> &nbsp;topics found"
              "<br><br><br> &nbsp; &nbsp; &nbsp; &nbsp; compiling results , &nbsp;please wait ...</P>");
    // The path and the reason behind it are both escaped, so markup in an error text shows as
    // written.
    EXPECT_EQ(read_failure_html(file_failure_message, "/p/<script>x</script>.xml", "<b>denied</b>"),
              "<br>Sorry, failed to read file.<br>/p/&lt;script&gt;x&lt;/script&gt;.xml<br>(&lt;b&gt;denied&lt;/b&gt;)");
}

TEST(BuildReport, TopicLinksNameTheirTopicWhateverItsId)
{
    // These IDs hold characters that HTML or a link address treats specially. "(blank)" is also
    // the text shown for an empty target, but here it is a real topic. No two of them are equal
    // when case is ignored, which the look-up below relies on.
    const std::vector<std::string> ids = {"q\"<b x=1>", "a&b", "it's", "x>y", "a#b c", "(blank)", "\xC3\x84rger"};
    std::vector<TopicSpec> topics;
    for (const std::string &id : ids)
        topics.push_back({id, "T", "", {}});
    const LinkModel model(make_inventory(topics));
    const std::string page = build_report(model, "P").html;
    for (std::size_t row = 1; row <= ids.size(); ++row) {
        // Cutting at the next quote gives the whole value because a quote inside an ID is written
        // as &quot;.
        const std::string href = between(topic_row(page, row).topic, 0, "<a href=\"", "\"");
        // A view reads the attribute with its references decoded.
        EXPECT_EQ(model.topic_index().find_ignoring_case(decode_character_references(href)),
                  std::int32_t(row - 1))
            << href;
    }
}

TEST(BuildReport, ReportsProgressForEveryRow)
{
    std::vector<std::size_t> rows;
    // The callback receives row numbers counted from 1, in order. The head row and the footer rows
    // are not reported.
    page_of(make_inventory({{"a", "", "", {}}, {"b", "", "", {}}, {"c", "", "", {}}}), "x",
            [&](std::size_t row) { rows.push_back(row); });
    EXPECT_EQ(rows, (std::vector<std::size_t>{1, 2, 3}));
}

// The page as the plain rules define it: every target searched through
// topic_list, every incoming cell a scan of every link of every topic.
std::string reference_report(const TopicInventory &inv, const std::string &path_text)
{
    // Scans from the front, so of several topics sharing an ID the first one is found. The
    // comparison is by bytes, which keeps Ärger and ärger apart.
    auto find_exact = [&](const std::string &target) -> long {
        for (std::size_t i = 0; i < inv.size(); ++i)
            if (inv.topic_list[i] == target)
                return long(i);
        return -1;
    };
    // Text goes in unescaped, so the comparison holds for IDs and titles that the page carries
    // unchanged. New ones added to the random tests have to meet that condition.
    auto reference = [&](std::size_t k) {
        return inv.folder_list[k] + inv.topic_list[k] + "<br><a href=\"" + inv.topic_list[k] + "\">"
            + inv.title_list[k] + "</a>";
    };
    auto entry = [&](std::size_t k) { return "<b>" + std::to_string(k + 1) + "</b>  " + reference(k); };
    const std::string rule(rule_html);
    // Entries are added with a rule behind them, and the last rule is cut off here. Text without
    // entries stays empty.
    auto cut = [&](std::string &text) {
        if (text.size() > rule.size())
            text.resize(text.size() - rule.size());
    };
    long outgoing_total = 0, incoming_total = 0;
    std::string unmatched_links_html;
    std::vector<Row> rows;
    for (std::size_t t = 0; t < inv.size(); ++t) {
        Row row;
        std::vector<std::string> listed;
        for (const std::string_view target_view : inv.link_lists[t]) {
            const std::string target(target_view);
            // An empty target is unmatched even if some topic has an empty ID.
            const long k = target.empty() ? -1 : find_exact(target);
            const std::string text = target.empty() ? "(blank)" : target;
            // This comes before the checks below, so an unmatched link reaches the footer list
            // even when the cell leaves it out.
            if (k < 0)
                unmatched_links_html += unmatched(text, t + 1, inv.topic_list[t], inv.title_list[t]) + rule;
            // For an unmatched link the shown text stands in for the ID. That matters for an empty
            // target in a topic whose ID is (blank): text and ID agree, so the cell skips it like
            // a self link and outgoing_total does not count it.
            const std::string listed_id = k >= 0 ? inv.topic_list[std::size_t(k)] : text;
            if (listed_id == inv.topic_list[t])
                continue;
            // k >= 0 limits this check to resolved targets, so a missing target named twice gives
            // two entries.
            if (k >= 0 && std::find(listed.begin(), listed.end(), listed_id) != listed.end())
                continue;
            row.outgoing += (k >= 0 ? entry(std::size_t(k)) : red(text)) + rule;
            if (k >= 0)
                listed.push_back(listed_id);
            ++outgoing_total;
        }
        cut(row.outgoing);
        std::vector<std::string> incoming_listed;
        for (std::size_t s = 0; s < inv.size(); ++s)
            for (const std::string_view target : inv.link_lists[s]) {
                // Empty targets are not singled out here: one counts as incoming for a topic whose
                // ID is empty, although the outgoing cell of its source shows it as unmatched.
                if (target != inv.topic_list[t] || inv.topic_list[s] == inv.topic_list[t])
                    continue;
                // Sources are told apart by ID and not by position, so two linking topics of the
                // same ID give one entry, with the number of the first.
                if (std::find(incoming_listed.begin(), incoming_listed.end(), inv.topic_list[s])
                    != incoming_listed.end())
                    continue;
                row.incoming += entry(s) + rule;
                incoming_listed.push_back(inv.topic_list[s]);
                ++incoming_total;
            }
        cut(row.incoming);
        row.topic = reference(t);
        rows.push_back(row);
    }
    cut(unmatched_links_html);
    std::string page;
    for (const Row &row : rows)
        page += row.topic + "|" + row.outgoing + "|" + row.incoming + "\n";
    // The summary holds the path, a line of three cells per topic, both totals and the unmatched
    // links. The fixed text of the page is left to the whole-page test.
    return path_text + "\n" + page + std::to_string(outgoing_total) + "/" + std::to_string(incoming_total) + "\n"
        + unmatched_links_html;
}

// Reads a built page back into the layout that reference_report returns, so that two strings can
// be compared. The path line is the caller's value and not taken from the page, so the header is
// not compared here.
std::string summary_of(const std::string &page, std::size_t topic_count, const std::string &path_text)
{
    std::string summary = path_text + "\n";
    for (std::size_t r = 1; r <= topic_count; ++r) {
        const Row row = topic_row(page, r);
        summary += row.topic + "|" + row.outgoing + "|" + row.incoming + "\n";
    }
    const auto footers = footer_rows(page);
    // Skips the three characters of the opening b tag and stops before its closing one, so a cell
    // that starts with a bold 7 gives "7".
    auto number = [](const std::string &cell) { return cell.substr(3, cell.find("</b>") - 3); };
    return summary + number(footers[0].outgoing) + "/" + number(footers[0].incoming) + "\n" + footers[2].outgoing;
}

TEST(BuildReport, AgreesWithThePlainRulesOnRandomProjects)
{
    std::mt19937 random(20261215);
    const std::vector<std::string> ids = {"a", "A", "b", "c", "(blank)", "", "d", "Ärger", "ärger"};
    // Titles as topic files hold them, references and inline formatting
    // included: the page carries them byte for byte.
    const std::vector<std::string> titles = {"T0", "T1", "Q&amp;A &#39;x&#39; &lt;y&gt;", "<b>Bold</b> <i>it</i>",
                                             "<font color=\"#FF0000\">red</font>", "two\r\nlines"};
    for (int round = 0; round < 300; ++round) {
        // Up to 8 topics drawing on 9 IDs often share one. The list also holds IDs that differ in
        // case alone, an empty one and one that reads (blank), to reach the special cases of the
        // plain rules.
        std::vector<TopicSpec> topics(1 + random() % 8);
        for (auto &topic : topics) {
            topic.id = ids[random() % ids.size()];
            topic.title = titles[random() % titles.size()];
            topic.prefix = (random() % 3 == 0) ? "Dummy/" : "";
            topic.links.resize(random() % 7);
            // zz is no topic's ID, so about a fifth of the links are sure to be unmatched. Others
            // can be too, when the drawn ID was given to no topic in this round.
            for (auto &target : topic.links)
                target = (random() % 5 == 0) ? "zz" : ids[random() % ids.size()];
        }
        // Two inventories are made from the same specs: one goes into the model, the other stays
        // here for reference_report.
        const TopicInventory inventory = make_inventory(topics);
        const ReportPage report = build_report(LinkModel(make_inventory(topics)), "P");
        const std::string &page = report.html;
        ASSERT_EQ(summary_of(page, inventory.size(), "P"), reference_report(inventory, "P")) << "round " << round;
        for (std::size_t row = 0; row + 1 < report.row_begin.size(); ++row)
            ASSERT_EQ(row_from_parts(report, row, 2), report.row(row)) << "round " << round << ", row " << row;
    }
}

// A page updated from the earlier page of other topic texts is the page
// built whole, its recorded places included: topics that changed their
// links, titles, IDs or folders, and pages of one and of two shares.
TEST(UpdatedReport, AsBuiltWholeWithItsPlaces)
{
    std::mt19937 random(20261231);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Round 0 supplies the page of two shares with its 1,500 topics; the later rounds have 1
        // to 40.
        std::vector<TopicSpec> topics = testing::random_topics(random, round == 0 ? 1500 : 1 + random() % 40);
        const LinkModel earlier(make_inventory(topics));
        const ReportPage earlier_page = build_report(earlier, "P");
        // The returned indices are not passed on, so updated_report has to find the changes from
        // the two models it is given.
        testing::edit_some(topics, random);
        // A changed ID can cut links off from their topic, so rows whose own topics did not change
        // may need other entries.
        if (round % 4 == 1)
            topics[random() % topics.size()].id += "x";
        if (round % 4 == 2)
            topics[random() % topics.size()].prefix = "Snippets/";
        const LinkModel model(make_inventory(topics));
        std::vector<std::size_t> rows;
        // The path differs from that of the earlier page, so the header cannot be taken over as it
        // was.
        const ReportPage updated =
            updated_report(earlier_page, earlier, model, "Q", [&](std::size_t row) { rows.push_back(row); });
        const ReportPage whole = build_report(model, "Q");
        // The offsets checked below describe positions in this text, so a difference here ends the
        // test before they are compared.
        ASSERT_EQ(updated.html, whole.html);
        EXPECT_EQ(updated.table_begin, whole.table_begin);
        EXPECT_EQ(updated.row_begin, whole.row_begin);
        EXPECT_EQ(updated.row_parts, whole.row_parts);
        EXPECT_EQ(updated.entry_rules, whole.entry_rules);
        EXPECT_EQ(updated.cell_first_rule, whole.cell_first_rule);
        // Progress is reported once per topic, including topics whose text did not change.
        EXPECT_EQ(rows.size(), topics.size());
    }
    // Another number of topics: built whole.
    const LinkModel one(make_inventory({{"a", "A", "", {"b"}}}));
    // The added topic also turns a's unmatched link into a matched one, so the first topic's row
    // differs between the two pages as well.
    const LinkModel two(make_inventory({{"a", "A", "", {"b"}}, {"b", "B", "", {}}}));
    EXPECT_EQ(updated_report(build_report(one, "P"), one, two, "P").html, build_report(two, "P").html);
}

// Pages of many topics are written in two shares: the second share must
// join the first exactly, its rows' recorded parts included.
TEST(BuildReport, LargePageAgreesWithThePlainRulesAndReportsEveryRow)
{
    std::mt19937 random(20261216);
    // IDs start again after t1399, so topics 1,400 to 1,500 share theirs with the first 101. Links
    // reach up to t1499, and those from t1400 on match nothing, like the gone ones.
    std::vector<TopicSpec> topics(1'501);
    for (std::size_t i = 0; i < topics.size(); ++i) {
        topics[i].id = "t" + std::to_string(i % 1'400); // some IDs twice
        topics[i].title = i % 7 == 0 ? "Q&amp;A <b>" + std::to_string(i) + "</b>" : "T" + std::to_string(i);
        topics[i].prefix = i % 5 == 0 ? "Snippets/" : "";
        topics[i].links.resize(random() % 6);
        for (auto &target : topics[i].links)
            target = random() % 8 == 0 ? "gone" + std::to_string(random() % 3) : "t" + std::to_string(random() % 1'500);
    }
    const TopicInventory inventory = make_inventory(topics);
    std::vector<std::size_t> rows;
    const ReportPage report =
        build_report(LinkModel(make_inventory(topics)), "P", [&](std::size_t row) { rows.push_back(row); });
    EXPECT_EQ(summary_of(report.html, inventory.size(), "P"), reference_report(inventory, "P"));
    // Beyond the topics there are the head row, four footer rows and the closing offset where the
    // table end begins.
    ASSERT_EQ(report.row_begin.size(), topics.size() + 6);
    for (std::size_t row = 0; row + 1 < report.row_begin.size(); ++row)
        ASSERT_EQ(row_from_parts(report, row, 3), report.row(row)) << "row " << row;
    // Row numbers must arrive in rising order although the page is written in two shares, with
    // none left out and none reported twice.
    ASSERT_EQ(rows.size(), topics.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i], i + 1);
}

// Takes the first `room` bytes, then refuses, as standard output on a disk
// that fills up.
class FillingBuffer : public std::streambuf
{
public:
    explicit FillingBuffer(std::size_t room)
        : room(room)
    {
    }
    std::string taken;

protected:
    // No put area is set, so a character written singly would arrive here. It is refused whatever
    // room is left.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Takes a write whole or not at all: with room for 10 bytes and 8 taken, 3 more are refused
    // and 0 is returned. The stream then goes into a failed state and passes nothing further on,
    // so taken stays an unbroken start of what was written.
    std::streamsize xsputn(const char *data, std::streamsize count) override
    {
        if (taken.size() + std::size_t(count) > room)
            return 0;
        taken.append(data, std::size_t(count));
        return count;
    }

private:
    std::size_t room;
};

// The page written into a stream as it is made, in pieces, is the built
// page byte for byte: titles larger than a piece included, in rows of either
// thread. A stream that fails while the other thread waits to hand its rows
// over ends the writing.
TEST(WriteReport, StreamsTheBuiltPageAndStopsWhereTheStreamFails)
{
    std::mt19937 random(20261231);
    std::vector<TopicSpec> topics(3'000);
    for (std::size_t i = 0; i < topics.size(); ++i) {
        topics[i].id = "t" + std::to_string(i);
        // Two titles of 1.5 million bytes make the page large, and they appear again in the
        // entries of topics linked with theirs.
        topics[i].title =
            i == 300 || i == 1'234 ? std::string(1'500'000, 'x') : "Q&amp;A <b>" + std::to_string(i) + "</b>";
        topics[i].links.resize(random() % 8);
        for (auto &target : topics[i].links)
            target =
                random() % 8 == 0 ? "gone<" + std::to_string(random() % 3) : "t" + std::to_string(random() % 3'000);
    }
    const LinkModel model(make_inventory(topics));
    const std::string page = build_report(model, "P & Q").html;
    // The page has to be well above the 2,500,000 bytes the filling buffer has room for, or the
    // failure below would not come partway through.
    ASSERT_GT(page.size(), 5'500'000u);
    std::ostringstream out;
    EXPECT_TRUE(write_report(model, "P & Q", out));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of several megabytes,
    // as EXPECT_EQ would.
    EXPECT_TRUE(out.str() == page) << "the streamed page differs from the built one";

    FillingBuffer filling(2'500'000);
    std::ostream full(&filling);
    EXPECT_FALSE(write_report(model, "P & Q", full));
    EXPECT_LE(filling.taken.size(), 2'500'000u);
    // What the buffer took before the failure must be an exact start of the page, with no piece
    // skipped or out of order.
    EXPECT_EQ(filling.taken, page.substr(0, filling.taken.size()));
}

} // namespace
} // namespace tavrel
