// A project whose topic files and names try to put live markup into the
// report, opened in headless Chromium: the page of tavrel-report and the
// clipboard HTML of COPY ALL must come out inert, with the titles' own
// formatting still formatting.

#include "cli/report_command.h"
#include "fixture_project.h"
#include "links/topic_lookup.h"
#include "report/clipboard_html.h"
#include "report/standalone_page.h"
#include "go/go_run.h"
#include "links/link_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// chromium on the PATH, or TAVREL_CHROMIUM; empty when there is none.
fs::path chromium_program()
{
    // The variable is taken without a look at the file: a wrong path fails the tests when the
    // command runs, while an empty value counts as no browser and skips them.
    if (const char *chosen = std::getenv("TAVREL_CHROMIUM"))
        return chosen;
    const char *path = std::getenv("PATH");
    // getenv gives null for an unset PATH, and a string must not be built from null, so that case
    // is read as an empty list of folders.
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        for (const char *name : {"chromium", "chromium-browser"}) {
            // With an error code the check does not throw, so a folder that is missing or cannot
            // be read is passed over and the search goes on.
            std::error_code error;
            if (fs::is_regular_file(fs::path(folder) / name, error))
                return fs::path(folder) / name;
        }
    return {};
}

// The document after loading and running whatever it would run.
std::string dumped_dom(const fs::path &chromium, const fs::path &page, const fs::path &work,
                       const std::string &options = {})
{
    // The dump, the log and the browser profile all go into the work folder. The command runs
    // through the shell with each path in single quotes, so the paths must not hold a single quote
    // themselves.
    const fs::path dom = work / (page.filename().string() + ".dom");
    const std::string command = "'" + chromium.string() + "' --headless --no-sandbox --disable-gpu" + options
        + " --user-data-dir='" + (work / "chromium-profile").string() + "' --virtual-time-budget=3000"
        + " --dump-dom 'file://" + page.string() + "' >'" + dom.string() + "' 2>'" + (work / "chromium.log").string()
        + "'";
    // An ASSERT macro returns without a value and cannot stand in a function that gives one back.
    // After a failure the dump is still read and may be empty, so callers first check that it
    // holds the tag they need.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(dom, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// One node of the tree. The parent is an index into the vector and not a pointer, as the vector
// moves its elements when it grows.
struct Element
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // values decoded
    std::size_t parent = 0;
    std::string text; // its own text, not its children's
};

// These have no end tag, so parse_dom does not make them the open element; otherwise all that
// follows would become their children.
const std::set<std::string> void_elements = {"area", "base", "br", "col", "embed", "hr", "img",
                                             "input", "link", "meta", "source", "track", "wbr"};
// The content of these is not parsed: it is taken undecoded up to the element's own end tag, so a
// tag written in a script makes no element.
const std::set<std::string> raw_text_elements = {"script", "style", "title", "textarea", "xmp",
                                                 "iframe", "noembed", "noframes", "noscript"};

// Chromium's serialisation of a document as a tree; element 0 stands above
// the root. Tags and attribute names are in lower case, values in double
// quotes with '&', '"', '<' and '>' written as references, and every
// element but a void one has its end tag.
std::vector<Element> parse_dom(const std::string &dom)
{
    // Element 0 keeps the default parent 0 and so is its own parent. Every walk upward ends there.
    std::vector<Element> elements(1);
    std::size_t current = 0;
    std::size_t at = 0;
    while (at < dom.size()) {
        if (dom.compare(at, 4, "<!--") == 0) {
            // When the end is not found, min turns npos into the size of the text. Adding 3 to
            // npos itself would wrap round to a small number and send the loop back to the start.
            at = std::min(dom.find("-->", at), dom.size()) + 3;
        } else if (dom.compare(at, 2, "<!") == 0) { // the doctype
            at = std::min(dom.find('>', at), dom.size()) + 1;
        } else if (dom.compare(at, 2, "</") == 0) {
            const std::size_t end = dom.find('>', at);
            const std::string name = dom.substr(at + 2, end - at - 2);
            // Elements still open inside the named one are closed along with it. If no open
            // element has the name, the walk stops at element 0 and stays there.
            while (current != 0 && elements[current].name != name)
                current = elements[current].parent;
            current = elements[current].parent;
            at = end + 1;
        } else if (dom[at] == '<') {
            Element element;
            element.parent = current;
            // From here i stands on the space before the next attribute or on the '>' that ends
            // the tag, and each round of the loop must leave it on one of the two.
            std::size_t i = dom.find_first_of(" >", at);
            element.name = dom.substr(at + 1, i - at - 1);
            while (dom[i] != '>') {
                const std::size_t name_end = dom.find_first_of("=> ", i + 1);
                std::string name = dom.substr(i + 1, name_end - i - 1), value;
                i = name_end;
                if (dom[i] == '=') {
                    // For width="5", i is on the equals sign, the quote is at i + 1 and the value
                    // begins at i + 2. Going to close + 1 lands on the next space or on '>'. An
                    // attribute without an equals sign keeps an empty value.
                    const std::size_t close = dom.find('"', i + 2);
                    value = decode_character_references(dom.substr(i + 2, close - i - 2));
                    i = close + 1;
                }
                element.attributes.emplace_back(name, value);
            }
            at = i + 1;
            elements.push_back(element);
            const std::size_t index = elements.size() - 1;
            if (raw_text_elements.count(element.name)) {
                const std::size_t end = std::min(dom.find("</" + element.name + ">", at), dom.size());
                elements[index].text = dom.substr(at, end - at);
                // Skips the end tag, which is the name and three more characters: 8 for title.
                // Without an end tag this lies past the end of the text, and the loop stops.
                at = end + element.name.size() + 3;
            } else if (!void_elements.count(element.name)) {
                current = index;
            }
        } else {
            const std::size_t end = std::min(dom.find('<', at), dom.size());
            // Text on both sides of a child is joined in the parent, since += adds to what stood
            // before the child.
            elements[current].text += decode_character_references(dom.substr(at, end - at));
            at = end;
        }
    }
    return elements;
}

// Looks at the elements above the given one, not at the element itself, and stops short of element
// 0.
bool has_ancestor(const std::vector<Element> &elements, std::size_t element, const std::set<std::string> &names)
{
    for (std::size_t up = elements[element].parent; up != 0; up = elements[up].parent)
        if (names.count(elements[up].name))
            return true;
    return false;
}

// Gives each test a hostile project and the page that the report command makes of it. SetUp finds
// the browser, writes the project and then runs the command on the folder. Both tests hand their
// HTML to expect_inert, which opens it in the browser and checks the tree that comes back.
class BrowserPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chromium = chromium_program();
        // A skip in SetUp keeps the test body from running, so the bodies can rely on a browser
        // and a page.
        if (chromium.empty())
            GTEST_SKIP() << "chromium is not installed (apt-get install chromium, or set TAVREL_CHROMIUM): "
                            "the page cannot be opened in a browser";
        write_hostile_project();
        std::ostringstream out, err;
        ASSERT_EQ(run_report_command(std::vector<std::string>{folder}, out, err), 0) << err.str();
        page = out.str();
    }

    // Every way into the page at once: titles, a CDATA title, a topic ID and
    // the project folder with quotes and tags, and a link target with tags.
    void write_hostile_project()
    {
        // When run, the script leaves two traces that expect_inert looks for, a new document title
        // and a new element. It has single quotes alone, so it also fits into the double-quoted
        // attributes below.
        const std::string marker_script =
            "document.title='PWNED';document.documentElement.appendChild(document.createElement('tavrel-pwned'))";
        const std::string project = "project \"<b tavrelbroke=\"path\">";
        // The local project, a folder name, hides the fixture's member of the same name, so the
        // member needs this-> here and in the lambda.
        folder = this->project.folder_text() + "/" + project;
        auto topic = [&](const std::string &name, const std::string &title, const std::vector<std::string> &links) {
            this->project.write_file(project + "/Topics/" + name + ".xml", testing::topic_xml(title, links));
        };
        // The hostile ID is linked in its escaped form, which decodes to the name of the file
        // written next. The second link matches no topic, so its text goes through the handling of
        // unmatched targets.
        topic("Start", "<b>Bold</b> start",
              {hostile_id_in_file, "'><script>" + marker_script + "</script>", "Unclosed", "After"});
        topic(hostile_id, "Hostile ID", {"Start"});
        topic("Script", "<script>" + marker_script + "</script>Script", {});
        topic("Cdata", "<![CDATA[<script>" + marker_script + "</script>]]>", {});
        topic("Image", "<img src=x onerror=\"" + marker_script + "\">Image", {});
        topic("Link", "<a href=\"javascript:" + marker_script + "\">Link</a>", {});
        // The attribute tavrelbroke also stands in the folder name and the ID. It is not among the
        // attributes expect_inert allows, so it fails the test if it becomes a real one.
        topic("Click", "<b onclick=\"" + marker_script + "\" tavrelbroke=\"title\">Clickable</b>", {});
        topic("Styled", "<font color=red style=\"background:url(javascript:x)\">Red</font>", {});
        topic("Frames",
              "<svg onload=\"" + marker_script + "\"></svg><iframe srcdoc=\"<script>parent." + marker_script
                  + "</script>\"></iframe><style>body{display:none}</style><!-- hidden -->",
              {});
        // Leaves two elements open. Start links to After right behind this topic, so formatting
        // that ran on would enclose that link and fail the ancestor check.
        topic("Unclosed", "<i><font size=7>Unclosed", {});
        topic("After", "After", {});
    }

    // What a browser makes of the HTML: no script ran, no attribute or
    // element came from project text, formatting stays inside its title.
    void expect_inert(const std::string &html, const std::string &file_name)
    {
        const fs::path file = project.root() / file_name;
        // The unnamed stream is destroyed at the end of the statement, which writes out and closes
        // the file before the browser opens it.
        std::ofstream(file, std::ios::binary) << html;
        const std::string dom = dumped_dom(chromium, file, project.root());
        // An empty dump has no element to object to, so the body must be there before the loop
        // below can prove much.
        ASSERT_NE(dom.find("<body"), std::string::npos) << dom;
        const std::vector<Element> elements = parse_dom(dom);

        const std::set<std::string> page_elements = {"html", "head", "body", "p",    "b",  "i",  "br",  "span",
                                                     "table", "tbody", "tr", "td", "hr", "a", "font"};
        const std::set<std::string> page_attributes = {"width", "cols", "border", "cellspacing", "valign", "style",
                                                       "noshade", "size", "name", "href", "color"};
        const std::set<std::string> formatting = {"b", "i", "font", "span"};
        bool bold_title = false, hostile_link = false, script_shown = false;
        // Starts at 1 because element 0 has no name and would fail the check of the element names.
        for (std::size_t e = 1; e < elements.size(); ++e) {
            const Element &element = elements[e];
            // A style element is accepted directly under head and nowhere else, since one of the
            // titles carries a style of its own that would hide the body.
            const bool head_style = element.name == "style" && elements[element.parent].name == "head";
            EXPECT_TRUE(page_elements.count(element.name) || head_style) << "element " << element.name;
            for (const auto &[name, value] : element.attributes) {
                EXPECT_TRUE(page_attributes.count(name)) << "attribute " << name << " of " << element.name;
                if (name == "href") {
                    // A value without a colon cannot name a scheme, which rules out javascript:
                    // and full web addresses alike.
                    EXPECT_EQ(value.find(':'), std::string::npos) << value;
                    hostile_link = hostile_link || value == hostile_id;
                }
            }
            // A title's formatting never reaches the entries after it.
            if (element.name == "a") {
                EXPECT_FALSE(has_ancestor(elements, e, formatting))
                    << "link in formatting: " << element.attributes[0].second;
            }
            // Looks for the title's bold element inside a link, as the title of Start is the text
            // of the links to it.
            bold_title = bold_title || (element.name == "b" && element.text == "Bold" && has_ancestor(elements, e, {"a"}));
            // parse_dom has decoded the text, so a script shown as text has its tag spelled out
            // here. One that became an element would have the tag in its name instead.
            script_shown = script_shown || element.text.find("<script>document.title='PWNED'") != std::string::npos;
        }
        EXPECT_EQ(dom.find("PWNED</title>"), std::string::npos);
        // In the dump a '<' in text is written as a reference, so this string can come from a real
        // element but not from the script shown as text.
        EXPECT_EQ(dom.find("<tavrel-pwned"), std::string::npos);
        EXPECT_TRUE(bold_title) << "a <b> of a title is a <b> element";
        EXPECT_TRUE(hostile_link) << "the link to the topic with the hostile ID names it";
        EXPECT_TRUE(script_shown) << "a title's script shows as text";
    }

    testing::FixtureProject project;
    fs::path chromium;
    std::string folder;
    std::string page;
    // One ID in two forms, as the name of its topic file and as written in a link. Change them
    // together: the link finds its topic if the second decodes to the first.
    const std::string hostile_id = "q\"<b tavrelbroke=\"id\">";
    const std::string hostile_id_in_file = "q&quot;&lt;b tavrelbroke=&quot;id&quot;&gt;";
};

TEST_F(BrowserPage, ReportPageIsInert)
{
    expect_inert(page, "page.html");
}

TEST_F(BrowserPage, ClipboardHtmlIsInert)
{
    const auto clipboard = clipboard_html_for_page(page);
    // The result is empty for a page without text, so it is checked before it is used.
    ASSERT_TRUE(clipboard.has_value());
    expect_inert(clipboard->html, "clipboard.html");
}

// A saved page opened on its own: its title (not ASCII), charset, fonts,
// and a topic link that brings its row to the top of the window.
TEST(StandaloneBrowserPage, WorksOnItsOwn)
{
    const fs::path chromium = chromium_program();
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed: the page cannot be opened in a browser";
    testing::FixtureProject project;
    // Rows 1 to 42, in the order of their names.
    project.write_file("Topics/A_First.xml", testing::topic_xml("First", {"Z_Last"}));
    // The numbers 100 to 139 have equal length, so the names sort in number order. With A_First
    // ahead and Z_Last behind, the last topic is row 42, far below the 150 pixels that the frame
    // shows.
    for (int i = 0; i < 40; ++i)
        project.write_file("Topics/M_" + std::to_string(100 + i) + ".xml", testing::topic_xml("Filler", {}));
    project.write_file("Topics/Z_Last.xml", testing::topic_xml("Last topic", {"A_First"}));
    const GoOutcome outcome = run_go(project.folder_text());
    ASSERT_TRUE(outcome.page);
    // The literal is split because f is a hex digit: written in one piece, the escape before it
    // would take it in.
    const std::string title = "Pr\xC3\xBC" "fung \xE2\x9C\x93";
    {
        // The block ends the life of the stream, so the page is complete on disk before the
        // browser loads it.
        std::ofstream file(project.root() / "page.html", std::ios::binary);
        write_standalone_page(file, outcome.page->html, title, outcome.model.get());
    }
    // The page in a frame of a page that reads what the browser made of it.
    std::ofstream(project.root() / "reader.html", std::ios::binary) << R"(<html><body>
<iframe id="page" src="page.html" style="width:900px;height:150px"></iframe><pre id="out"></pre>
<script>
const frame = document.getElementById('page');
frame.onload = () => {
  const page = frame.contentDocument, view = frame.contentWindow;
  const lines = ['title=' + page.title, 'charset=' + page.characterSet,
                 'font=' + view.getComputedStyle(page.querySelector('td')).fontFamily];
  const link = [...page.querySelectorAll('a[href]')].find(a => a.textContent == 'Last topic');
  lines.push('address=' + (link ? link.getAttribute('href') : 'none'));
  if (link) link.click();
  setTimeout(() => {
    const anchor = page.getElementsByName('#42')[0];
    lines.push('anchorTop=' + (anchor ? Math.round(anchor.getBoundingClientRect().top) : 'none'));
    lines.push('scrolled=' + (view.scrollY > 0));
    document.getElementById('out').textContent = lines.join('\n') + '\n';
  }, 300);
};
</script></body></html>)";
    // Without this option Chromium keeps a page opened from disk from reading another file in its
    // frame. The reader's 300 ms wait fits into the 3000 ms of virtual time that dumped_dom
    // allows.
    const std::string dom = dumped_dom(chromium, project.root() / "reader.html", project.root(),
                                       " --allow-file-access-from-files");
    const std::string_view out_start = "<pre id=\"out\">";
    // The dump is of the reader page, not of the page in its frame, so the findings are taken from
    // the element the script filled.
    const std::size_t out = dom.find(out_start);
    ASSERT_NE(out, std::string::npos) << dom;
    const std::size_t begin = out + out_start.size();
    const std::string read = decode_character_references(dom.substr(begin, dom.find("</pre>", begin) - begin));
    // The anchor is named #42, and its own # is written %23 in the address, hence #%2342. The line
    // break closes each value, so a longer one does not match. An anchor at 0 together with
    // scrolled=true shows that the click moved the row there.
    for (const std::string &expected : {"title=" + title + "\n", std::string("charset=UTF-8\n"),
                                       std::string("font=Arial, \"Liberation Sans\", sans-serif\n"),
                                       std::string("address=#%2342\n"), std::string("anchorTop=0\n"),
                                       std::string("scrolled=true\n")})
        EXPECT_NE(read.find(expected), std::string::npos) << expected << " in\n" << read;
}

} // namespace
} // namespace tavrel
