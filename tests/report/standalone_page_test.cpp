/*
 * Checks how a report is wrapped into a complete HTML document and how its topic links are turned
 * into jumps within the page. Apart from those addresses, the body must equal the report's HTML
 * byte for byte.
 */
#include "report/standalone_page.h"

#include "links/link_model.h"
#include "report/report_page.h"
#include "report_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrel {
namespace {

using testing::make_inventory;

std::string standalone(std::string_view html, std::string_view title, const LinkModel *model)
{
    std::ostringstream out;
    write_standalone_page(out, html, title, model);
    return out.str();
}

TEST(StandalonePage, HeadSaysCharsetTitleAndFonts)
{
    // The literal is split after the umlaut because the following f would be read as part of the
    // hex escape.
    const std::string page = standalone("<P>x</P>", "Pr\xC3\xBC" "fung <&>", nullptr);
    EXPECT_EQ(page,
              "<html><head><meta charset=\"utf-8\"><title>Pr\xC3\xBC" "fung &lt;&amp;&gt;</title>\n"
              "<style>body, table, td { font-family: Arial, \"Liberation Sans\", sans-serif; }</style></head><body>\n"
              "<P>x</P>\n</body></html>\n");
}

TEST(StandalonePage, TopicLinksLeadToTheirRowsAndTheRestStaysAsWritten)
{
    // "Q&amp;A" and its quote-holding twin; "second" repeats "Second" but for case.
    const LinkModel model(make_inventory({
        {"Start", "Begin", "", {"Second", "second", "gone", "Q\"x"}},
        {"Second", "Two", "", {"Start"}},
        {"second", "Copy", "", {}},
        {"Q\"x", "Quote &amp; <b>bold</b>", "", {}},
    }));
    const ReportPage report = build_report(model, "P\\ ... ...");
    const std::string page = standalone(report.html, "P", &model);

    // Each link's address, in page order, against the page as written.
    std::string expected = report.html;
    // Rows are named "#1" and so on, with the hash as part of the name, so it appears in the
    // address as %23 behind the hash that starts the fragment.
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"<a href=\"Start\">", "<a href=\"#%231\">"},
                                   {"<a href=\"Second\">", "<a href=\"#%232\">"},
                                   {"<a href=\"second\">", "<a href=\"#%232\">"}, // the first of the ID, case ignored
                                   {"<a href=\"Q&quot;x\">", "<a href=\"#%234\">"}})
        for (std::size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at))
            expected.replace(at, from.size(), to);
    // 7 is the length of the opening text searched for, and 16 that of the closing text compared
    // below.
    const std::size_t body = page.find("<body>\n") + 7;
    EXPECT_EQ(page.substr(body, page.size() - body - 16), expected);
    EXPECT_EQ(page.substr(page.size() - 16), "\n</body></html>\n");
    // The row anchors that the new addresses point to are still there.
    EXPECT_NE(page.find("<a name=\"#4\"></a>"), std::string::npos);
}

} // namespace
} // namespace tavrel
