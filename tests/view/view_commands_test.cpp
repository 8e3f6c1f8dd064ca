#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/window_test.h"
#include "app/up_down.h"
#include "fixture_project.h"
#include "view/status_page_view.h"
#include "view/page_printer.h"
#include "view/report_view.h"
#include "view/resolution_scaling.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString copied_text = QStringLiteral(
    "The list contents have been copied.\r\rThey can now be pasted into any text editor or HTML editor, for "
    "searching or printing.\r\rOr if pasted into a scratch topic in the HM7 project, the links will become "
    "clickable\rto access the topics (Ctrl+click).");

class ViewCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.showMessage = [this](const QString &text) { messages << text; };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void zoom(QToolButton *arrow, int presses)
    {
        for (int i = 0; i < presses; ++i)
            QTest::mouseClick(arrow, Qt::LeftButton);
    }

    // Topics Topic1 to TopicN whose rows hold a dozen entries each, between
    // the unmatched targets FirstOfN and LastOfN that mark their ends.
    static void writeLongRows(const tavrel::testing::FixtureProject &project, int topics)
    {
        for (int topic = 1; topic <= topics; ++topic) {
            std::vector<std::string> targets{"FirstOf" + std::to_string(topic)};
            for (int step = 1; step <= 10; ++step)
                targets.push_back("Topic" + std::to_string((topic + step - 1) % topics + 1));
            targets.push_back("LastOf" + std::to_string(topic));
            project.write_file("Topics/Topic" + std::to_string(topic) + ".xml",
                               tavrel::testing::topic_xml("Title of topic " + std::to_string(topic), targets));
        }
    }

    void goOn(const tavrel::testing::FixtureProject &project)
    {
        named<EntryEdit>(window, "folderEdit")->setFocus();
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.goRunning(); }, 20000));
    }

    // PRINT writes A4 sheets to the PDF file that output names at the time.
    void printToA4Pdf(const QString &output)
    {
        window.selectPrinter = [&output](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setOutputFileName(output);
            return true;
        };
    }

    MainWindow window;
    QStringList messages;
};

// The HTML that COPY ALL put on the clipboard. On Windows it is the raw
// "HTML Format", whose header gives the byte offsets of the HTML and of the
// fragment between its markers.
QByteArray clipboardHtml(const QMimeData *data)
{
#ifdef _WIN32
    const QByteArray raw = data->data(QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\""));
    EXPECT_TRUE(raw.startsWith("Version:1.0\r\nStartHTML:"));
    EXPECT_TRUE(raw.endsWith('\0'));
    const auto offset = [&](const QByteArray &name) {
        const qsizetype at = raw.indexOf("\n" + name + ':');
        return at < 0 ? -1 : raw.mid(at + name.size() + 2, 8).toInt();
    };
    const int start = offset("StartHTML"), end = offset("EndHTML");
    EXPECT_EQ(end, raw.size() - 1);
    EXPECT_EQ(raw.mid(offset("StartFragment") - 20, 20), "<!--StartFragment-->");
    EXPECT_EQ(raw.mid(offset("EndFragment"), 18), "<!--EndFragment-->");
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/html"))); // Qt would make its own "HTML Format" of it
    return raw.mid(start, end - start);
#else
    return data->data(QStringLiteral("text/html"));
#endif
}

TEST_F(ViewCommandsTest, CopyAllPutsTextAndHtmlOnTheClipboard)
{
    tavrel::testing::FixtureProject project;
    project.write_file("Topics/Intro.xml", tavrel::testing::topic_xml("Welcome", {"Setup", "gone"}));
    project.write_file("Topics/Setup.xml", tavrel::testing::topic_xml("Setting up", {"Intro"}));
    named<EntryEdit>(window, "folderEdit")->setFocus();
    named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.goRunning(); }, 20000));

    QTest::mouseClick(named<QPushButton>(window, "copyAllButton"), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{copied_text});
    EXPECT_TRUE(named<ReportView>(window, "reportView")->allSelected());

    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasText());
    // The plain text is a table: one tab-separated line per row, the
    // outgoing and incoming entries in cells of their own.
    const QString text = data->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_FALSE(text.contains(u'<'));
    EXPECT_TRUE(lines.contains(QStringLiteral("#\tthis topic\tcontains outgoing links to\tis the target of incoming links from")));
    EXPECT_TRUE(lines.contains(QStringLiteral("1\tIntro (Welcome)\t2 Setup (Setting up); (unmatched) gone\t2 Setup (Setting up)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("2\tSetup (Setting up)\t1 Intro (Welcome)\t1 Intro (Welcome)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("(unmatched) gone\tin\t1 Intro (Welcome)")));

    const QByteArray html = clipboardHtml(data);
    ASSERT_FALSE(html.isEmpty());
    const std::string &page = window.shownHtml();
    EXPECT_TRUE(html.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<head><style> "
                                "body {font-size: 12pt; font-family: \"Arial\"; }</style></head><P><b><!--StartFragment-->"));
    const QByteArray fragment =
        html.mid(html.indexOf("<!--StartFragment-->") + 20).chopped(int(std::string_view("<!--EndFragment-->").size()));
    EXPECT_TRUE(html.endsWith("<!--EndFragment-->"));
    // The whole report from its first text on, its closing tags left off; the bullet in UTF-8.
    EXPECT_EQ(fragment.toStdString(), page.substr(6, page.size() - 6 - std::string_view("</TD></TR></TABLE></P>").size()));
    EXPECT_TRUE(fragment.contains("\xE2\x80\xA2"));
    EXPECT_TRUE(fragment.contains("<a href=\"Setup\">"));

    // Ctrl+C of the whole page copies the same.
    QApplication::clipboard()->clear();
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), text);
    EXPECT_EQ(clipboardHtml(QApplication::clipboard()->mimeData()), html);

    // A zoom step lays the page out again and drops the selection.
    QTest::mouseClick(named<UpDown>(window, "zoomUpDown")->downArrow(), Qt::LeftButton);
    EXPECT_FALSE(named<ReportView>(window, "reportView")->hasSelection());
}

TEST_F(ViewCommandsTest, CopyAllOfTheTermsPage)
{
    QTest::mouseClick(named<QPushButton>(window, "copyAllButton"), Qt::LeftButton);
    const QByteArray html = clipboardHtml(QApplication::clipboard()->mimeData());
    EXPECT_TRUE(html.contains("</style></head><br><b><!--StartFragment-->TERMS OF USE</b>"));
    EXPECT_TRUE(html.endsWith("Marit.<!--EndFragment-->"));
    EXPECT_EQ(messages, QStringList{copied_text});
}

// Lays a page out in a fresh view at a zoom and gives the line height of its
// first line and the x of its first character.
struct Layout
{
    qreal lineHeight;
    int textLeft;
};

Layout layoutAt(int fontPixelsPerInch, const QString &html)
{
    StatusPageView viewer;
    viewer.resize(800, 600);
    viewer.setFontPixelsPerInch(fontPixelsPerInch);
    viewer.loadHtml(html);
    viewer.show();
    QTextBlock block = viewer.document()->begin();
    while (block.isValid() && block.text().isEmpty())
        block = block.next();
    QTextCursor cursor(block);
    return {block.layout()->lineAt(0).height(), viewer.cursorRect(cursor).left()};
}

TEST(ViewResolution, DefaultTextAndAbsoluteLengthsFollowTheZoom)
{
    const QString page = QStringLiteral("<table><tr><td style=\"PADDING-LEFT:16px;\">Text</td></tr></table>");
    const Layout normal = layoutAt(108, page);
    const Layout doubled = layoutAt(216, page);
    EXPECT_NEAR(doubled.lineHeight / normal.lineHeight, 2.0, 0.1);
    EXPECT_EQ(doubled.textLeft - normal.textLeft, 16);

    // The 20-point bullet of the report note is 30 pixels at 108, 60 at 216.
    EXPECT_EQ(scale_style_lengths(QStringLiteral("<SPAN STYLE=\"FONT-SIZE:20pt;\">"), 108),
              QStringLiteral("<SPAN STYLE=\"FONT-SIZE:30px;\">"));
    EXPECT_EQ(scale_style_lengths(QStringLiteral("<SPAN STYLE=\"FONT-SIZE:20pt;\">"), 216),
              QStringLiteral("<SPAN STYLE=\"FONT-SIZE:60px;\">"));
    EXPECT_EQ(font_pixels_for_points(12, 108), 18);
    EXPECT_EQ(font_pixels_for_points(12, 43), 7);
}

TEST(ViewResolution, OnlyAbsoluteLengthsInStylesChange)
{
    const struct { const char *in, *out; } cases[] = {
        {"<td style=\"padding:16px; width:50%\">16px</td>", "<td style=\"padding:32px; width:50%\">16px</td>"},
        {"<p STYLE='margin:1in 2.54cm 25.4mm 6pc'>", "<p STYLE='margin:216px 216px 216px 216px'>"},
        {"<span style=\"font-size:1.5em; color:#112233\">", "<span style=\"font-size:1.5em; color:#112233\">"},
        {"<hr size=\"1\" style=\"COLOR:#666666;\">", "<hr size=\"1\" style=\"COLOR:#666666;\">"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scale_style_lengths(QString::fromUtf8(c.in), 216), QString::fromUtf8(c.out)) << c.in;
}

// Words of the first page of a PDF with their boxes, as pdftotext -bbox gives them.
struct Word
{
    QString text;
    double left, top, right, bottom;
};

QList<Word> pdfWords(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()});
    }
    return words;
}

TEST_F(ViewCommandsTest, PrintFollowsTheZoomWithinTwoCentimetreMargins)
{
#ifdef _WIN32
    GTEST_SKIP() << "pdftotext, which reads the printed words back, is a Linux program";
#endif
    QTemporaryDir folder;
    QString output;
    printToA4Pdf(output);
    auto printedTerms = [&](const QString &name) {
        output = folder.filePath(name);
        QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
        const QList<Word> words = pdfWords(output);
        EXPECT_FALSE(words.isEmpty()) << name.toStdString();
        return words;
    };

    const QList<Word> normal = printedTerms(QStringLiteral("normal.pdf"));
    zoom(named<UpDown>(window, "zoomUpDown")->downArrow(), 20);
    const QList<Word> doubled = printedTerms(QStringLiteral("doubled.pdf"));
    ASSERT_FALSE(normal.isEmpty());
    ASSERT_FALSE(doubled.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // 12-point default text prints 9.6 points high at 100 %, 19.2 at 200 %
    // (a word's box is about 1.15 of the font size).
    const Word &small = normal.front();
    const Word &large = doubled.front();
    EXPECT_EQ(small.text, QStringLiteral("TERMS"));
    EXPECT_NEAR((small.bottom - small.top) / 1.15, 9.6, 1.0);
    EXPECT_NEAR((large.bottom - large.top) / 1.15, 19.2, 2.0);
    // Left and top margins of 2 cm (56.7 points).
    EXPECT_NEAR(small.left, 56.7, 1.5);
    EXPECT_NEAR(large.left, 56.7, 1.5);
    double right = 0;
    for (const Word &word : normal)
        right = std::max(right, word.right);
    EXPECT_LE(right, 595.3 - 56.7 + 0.5);
    EXPECT_GE(right, 595.3 - 56.7 - 60);
}

#ifdef _WIN32
// The number of pages of a PDF as Qt writes one: one page object each.
qsizetype pdfSheetCount(const QString &pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    return QString::fromLatin1(file.readAll()).count(page);
}
#else
// The text of each page of a PDF, as pdftotext gives it.
QStringList pdfPageTexts(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}
#endif

TEST_F(ViewCommandsTest, PrintOfTheReportKeepsEachRowOnOneSheetAndShowsProgress)
{
    // Rows of a dozen entries each, between two words that mark their ends:
    // many sheets, with rows standing where sheets end.
    constexpr int topics = 40;
    tavrel::testing::FixtureProject project;
    writeLongRows(project, topics);
    goOn(project);
    const QString listed = window.windowTitle();

    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("report.pdf"));
    printToA4Pdf(output);
    QStringList captions;
    CaptionRecorder recorder(captions, &window);
    window.installEventFilter(&recorder);
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    window.removeEventFilter(&recorder);
    EXPECT_TRUE(messages.isEmpty());

#ifdef _WIN32
    // pdftotext, which reads the sheets back, is a Linux program: here the
    // sheets of the PDF are only counted.
    const qsizetype sheets = pdfSheetCount(output);
    ASSERT_GE(sheets, 4);
#else
    const QStringList pages = pdfPageTexts(output);
    const qsizetype sheets = pages.size();
    ASSERT_GE(sheets, 4);
    EXPECT_TRUE(pages.front().contains(QStringLiteral("this topic")));
    for (int topic = 1; topic <= topics; ++topic) {
        const QRegularExpression first(QStringLiteral("\\bFirstOf%1\\b").arg(topic));
        const QRegularExpression last(QStringLiteral("\\bLastOf%1\\b").arg(topic));
        const auto pageOf = [&](const QRegularExpression &word) {
            for (int page = 0; page < pages.size(); ++page)
                if (pages[page].contains(word))
                    return page;
            return -1;
        };
        EXPECT_NE(pageOf(first), -1) << topic;
        EXPECT_EQ(pageOf(first), pageOf(last)) << "row " << topic << " split across sheets";
    }
    // The unmatched list at the end is printed too.
    EXPECT_TRUE(pages.back().contains(QStringLiteral("LastOf%1").arg(topics)));
#endif

    // The caption counts the sheets, then shows what it showed before.
    ASSERT_EQ(captions.size(), sheets + 1);
    EXPECT_EQ(captions.front(), QStringLiteral("    Tavrel        printing  sheet  1 ..."));
    EXPECT_EQ(captions[sheets - 1], QStringLiteral("    Tavrel        printing  sheet  %1 ...").arg(sheets));
    EXPECT_EQ(window.windowTitle(), listed);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// While a page prints the window takes input: Escape and STOP ask whether to
// stop. No lets the job go on to its last sheet; Yes ends it, and the file it
// was writing is removed rather than left looking complete, while the file
// printed before keeps its place.
TEST_F(ViewCommandsTest, PrintingShowsItsProgressAndStopsWhenTheUserSaysSo)
{
    tavrel::testing::FixtureProject project;
    writeLongRows(project, 150);
    goOn(project);
    const QString listed = window.windowTitle();
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("report.pdf"));
    printToA4Pdf(output);
    QStringList questions;
    bool stop = false;
    window.askQuestion = [&](const QString &question) {
        questions << question;
        return stop;
    };

    // What the window shows each time it handles events while printing.
    struct Seen
    {
        QString caption, sheet;
        int progress;
        bool controlsDisabled, panelShown;
    };
    std::vector<Seen> seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!window.isPrinting())
            return;
        seen.push_back({window.windowTitle(), named<QLabel>(window, "printSheetLabel")->text(),
                        named<QProgressBar>(window, "printProgressBar")->value(),
                        !named<QPushButton>(window, "goButton")->isEnabled()
                            && !named<QPushButton>(window, "printButton")->isEnabled()
                            && !named<UpDown>(window, "zoomUpDown")->isEnabled(),
                        named<QWidget>(window, "printPanel")->isVisible()});
        if (seen.size() == 2)
            QTest::keyClick(&window, Qt::Key_Escape);
    });
    watcher.start(0);
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    watcher.stop();

    EXPECT_EQ(questions, QStringList{QStringLiteral("Stop printing?")});
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].sheet.startsWith(QStringLiteral("printing  sheet  "))) << seen[i].sheet.toStdString();
        EXPECT_EQ(seen[i].caption, QStringLiteral("    Tavrel        ") + seen[i].sheet);
        EXPECT_TRUE(seen[i].controlsDisabled);
        EXPECT_TRUE(seen[i].panelShown);
        if (i > 0) {
            EXPECT_GE(seen[i].progress, seen[i - 1].progress);
        }
    }
    EXPECT_LT(seen.front().progress, seen.back().progress);
#ifdef _WIN32
    // pdftotext is a Linux program: here the sheets are only counted.
    ASSERT_GE(pdfSheetCount(output), 10);
#else
    const QStringList pages = pdfPageTexts(output);
    ASSERT_GE(pages.size(), 10);
    const QString printed = pages.join(u'\n');
    for (int topic = 1; topic <= 150; ++topic)
        EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("\\bLastOf%1\\b").arg(topic)))) << topic;
#endif
    EXPECT_FALSE(window.isPrinting());
    EXPECT_FALSE(named<QWidget>(window, "printPanel")->isVisible());
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray firstPrint = bytesOf(output);
    const auto filesInFolder = [&] { return QDir(folder.path()).entryList(QDir::Files); };

    // STOP, answered Yes.
    stop = true;
    seen.clear();
    QObject::disconnect(&watcher, nullptr, nullptr, nullptr);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (window.isPrinting() && seen.empty()) {
            seen.push_back({});
            QTest::mouseClick(named<QPushButton>(window, "stopPrintButton"), Qt::LeftButton);
        }
    });
    watcher.start(0);
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    watcher.stop();

    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(bytesOf(output), firstPrint);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("report.pdf")});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window.windowTitle(), listed);
    EXPECT_FALSE(window.isPrinting());
    EXPECT_FALSE(named<QWidget>(window, "printPanel")->isVisible());
    EXPECT_TRUE(named<QPushButton>(window, "goButton")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(window, "printButton")->isEnabled());
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Closing the window while a page prints ends the job first, asking
    // nothing, then closes the window.
    QObject::disconnect(&watcher, nullptr, nullptr, nullptr);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (window.isPrinting())
            window.close();
    });
    watcher.start(0);
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    watcher.stop();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(bytesOf(output), firstPrint);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("report.pdf")});
    EXPECT_FALSE(window.isVisible());
}

// Without a range a job prints every sheet the page needs, to its last line,
// with no cap on the sheet number: one line to a sheet here.
TEST(PagePrinter, PrintsEverySheetThePageNeeds)
{
    constexpr int lines = 400;
    QString html;
    for (int line = 1; line <= lines; ++line)
        html += QStringLiteral("<div>line %1</div>").arg(line);
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("lines.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    // 2 cm margins leave a strip 8 mm high, room for one line of 12-point text.
    printer.setPageSize(QPageSize(QSizeF(80, 48), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    int sheets = 0;
    PrintProgress progress;
    progress.sheetStarted = [&](int sheet, double) { sheets = sheet; };
    ASSERT_EQ(printPage(html, printer, 108, 1.25, progress), PrintOutcome::printed);

    EXPECT_GE(sheets, lines);
    EXPECT_LE(sheets, lines + 1);
#ifdef _WIN32
    // pdfinfo and pdftotext are Linux programs: here the sheets are only counted.
    EXPECT_EQ(pdfSheetCount(output), sheets);
#else
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {output});
    info.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(sheets))));
    QProcess lastSheet;
    lastSheet.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(sheets), QStringLiteral("-l"), QString::number(sheets), output, QStringLiteral("-")});
    lastSheet.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(lastSheet.readAllStandardOutput()).contains(QStringLiteral("line %1").arg(lines)));
#endif
}

TEST_F(ViewCommandsTest, PrintJobThatCannotStartSaysSoWithItsPrinter)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("missing folder/printed.pdf"));
    window.selectPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return true;
    };
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Printing failed.\r\r") + output
                                    + QStringLiteral("\r\rNo such file or directory")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ViewCommandsTest, PrintWithoutPrinterSaysSo)
{
    window.selectPrinter = [](QPrinter &) { return false; };
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("There is no default printer currently selected")});
    EXPECT_TRUE(window.isVisible());
}

} // namespace
