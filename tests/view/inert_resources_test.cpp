// A page can carry markup from topic files: no view and no printout may load
// anything that markup names.

#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/up_down.h"
#include "app/window_test.h"
#include "fixture_project.h"
#include "report/html_text.h"
#include "view/status_page_view.h"
#include "view/report_view.h"
#include "view/inert_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
// Platform place: FIFOs are POSIX-only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using tavrel::testing::FixtureProject;

#ifndef _WIN32
// A FIFO that counts how often something opens it for reading. Such a reader
// would wait for a writer for good; a watcher thread plays the writer and
// closes at once, so that a faulty reader sees an empty file and the test
// fails instead of hanging.
class WatchedFifo
{
public:
    explicit WatchedFifo(std::filesystem::path path)
        : path_(std::move(path))
    {
        if (mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO");
        watcher_ = std::thread([this] {
            while (!stopping_) {
                const int writer = ::open(path_.c_str(), O_WRONLY); // waits for a reader
                if (writer < 0)
                    return;
                ::close(writer);
                if (!stopping_)
                    ++opens_;
                // Gives the reader time to see the end of the file and close.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    ~WatchedFifo()
    {
        stopping_ = true;
        // A reader of our own releases the watcher if it waits in open.
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        watcher_.join();
        if (reader >= 0)
            ::close(reader);
        std::filesystem::remove(path_);
    }

    WatchedFifo(const WatchedFifo &) = delete;
    WatchedFifo &operator=(const WatchedFifo &) = delete;

    std::string path() const { return path_.string(); }
    int opens() const { return opens_; }

private:
    std::filesystem::path path_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> opens_{0};
    std::thread watcher_;
};
#endif

// The ways a page can name a resource, with %1 for its address.
const char *const naming_markup[] = {
    "<p>before<img src=\"%1\">after</p>",
    "<p>before<img src=\"%1\" width=\"20\" height=\"20\">after</p>",
    "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body>text</body></html>",
    "<style>@import url(\"%1\");</style><p>text</p>",
    "<p style=\"background-image:url(%1)\">text</p>",
    "<table background=\"%1\"><tr><td background=\"%1\">text</td></tr></table>",
    "<body background=\"%1\">text</body>",
};

#ifndef _WIN32
// Lays the document out and paints it, as a view or a printout would.
void layOutAndPaint(QTextDocument &document)
{
    document.setTextWidth(400);
    QImage canvas(400, 400, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    document.documentLayout()->draw(&painter, {});
}
#endif

TEST(InertTextDocument, LoadsNothingThatMarkupNames)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX-only";
#else
    FixtureProject folder;
    for (const char *markup : naming_markup) {
        const WatchedFifo fifo(folder.root() / "fifo");
        const QString html = QString::fromLatin1(markup).arg(QString::fromStdString(fifo.path()));
        InertTextDocument document;
        document.setHtml(html);
        layOutAndPaint(document);
        const QUrl address(QString::fromStdString(fifo.path()));
        EXPECT_TRUE(document.resource(QTextDocument::ImageResource, address).isNull()) << markup;
        EXPECT_TRUE(document.resource(QTextDocument::StyleSheetResource, address).isNull()) << markup;

        StatusPageView viewer;
        viewer.resize(400, 300);
        viewer.show();
        viewer.loadHtml(html);
        layOutAndPaint(*viewer.document());
        viewer.repaint();
        EXPECT_EQ(fifo.opens(), 0) << markup;
    }
#endif
}

class InertWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.showMessage = [this](const QString &text) { messages << text; };
        window.selectPrinter = [this](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString((project.root() / "printed.pdf").string()));
            return true;
        };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // GO on the project, whose topic Marked has the title given and which
    // one more topic links to. The title's markup reaches the page as text.
    void goWithTitle(const std::string &title)
    {
        project.write_file("Topics/Marked.xml", tavrel::testing::topic_xml(title, {}));
        project.write_file("Topics/Plain.xml", tavrel::testing::topic_xml("Plain topic", {"Marked"}));
        named<EntryEdit>(window, "folderEdit")->setFocus();
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.goRunning(); }, 20000));
        ASSERT_EQ(window.shownHtml(), window.reportHtml());
        ASSERT_NE(window.reportHtml().find(tavrel::html_text(title)), std::string::npos);
        named<ReportView>(window, "reportView")->repaint(); // lays out the rows on screen
        named<ReportView>(window, "reportView")->selectAll();
        EXPECT_TRUE(named<ReportView>(window, "reportView")->selectedText().contains(QStringLiteral("Plain topic")));
    }

    FixtureProject project;
    MainWindow window;
    QStringList messages;
};

TEST_F(InertWindowTest, GoZoomCopyAndPrintFinishWithAnImageNamingAFifo)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX-only";
#else
    const WatchedFifo fifo(project.root() / "fifo");
    goWithTitle("Piped <img src=\"" + fifo.path() + "\"> title");
    QTest::mouseClick(named<UpDown>(window, "zoomUpDown")->downArrow(), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(window, "copyAllButton"), Qt::LeftButton);
    EXPECT_EQ(messages.size(), 1); // the copy's message only
    EXPECT_GT(std::filesystem::file_size(project.root() / "printed.pdf"), 0u);
    EXPECT_EQ(fifo.opens(), 0);
#endif
}

TEST_F(InertWindowTest, ImageNamingAReadableFileIsNeitherOpenedNorSized)
{
    const std::filesystem::path png = project.root() / "big.png";
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string()), "PNG"));
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(png.string()));
    goWithTitle("Pictured <img src=\"" + png.string() + "\"><img src=\"" + address.toString().toStdString()
                + "\"> title");

    // Row 1, Marked with the pictures in its title, keeps the height of its
    // text, less than one picture.
    const auto first = named<ReportView>(window, "reportView")->anchorLineRect(QStringLiteral("#1"));
    const auto second = named<ReportView>(window, "reportView")->anchorLineRect(QStringLiteral("#2"));
    ASSERT_TRUE(first && second);
    EXPECT_LT(second->top() - first->top(), picture.height());
}

} // namespace
