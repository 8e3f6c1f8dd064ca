// PRINT of the report in the real window (offscreen), to a PDF file: the
// time from the click to the end of the job, the number of sheets, and how
// long the window went without painting meanwhile (a timer asks for a
// repaint every 50 ms; the longest gap between two paints is reported).
//   tavrel-print-bench PROJECT_FOLDER OUTPUT_PDF
#include "app/entry_edit.h"
#include "app/main_window.h"
#include "view/report_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Counts the paints of a widget and keeps the longest time between two.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *watched)
    {
        watched->installEventFilter(this);
        m_clock.start();
    }

    void restart()
    {
        m_paints = 0;
        m_longestGapMs = 0;
        m_clock.restart();
    }
    int paints() const { return m_paints; }
    double longestGapMs() const { return std::max(m_longestGapMs, double(m_clock.nsecsElapsed()) / 1e6); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
            m_longestGapMs = std::max(m_longestGapMs, double(m_clock.nsecsElapsed()) / 1e6);
            m_clock.restart();
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    int m_paints = 0;
    double m_longestGapMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavrel-print-bench PROJECT_FOLDER OUTPUT_PDF\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);

    MainWindow window;
    window.showMessage = [](const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    window.selectPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(output);
        return true;
    };
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setFocus();
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setText(QString::fromLocal8Bit(argv[1]));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("goButton")), Qt::LeftButton);
    while (window.goRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QWidget *viewport = window.findChild<ReportView *>(QStringLiteral("reportView"))->viewport();
    PaintWatch watch(viewport);
    QStringList captions;
    QTimer repaintAsker;
    QObject::connect(&repaintAsker, &QTimer::timeout, [&] {
        viewport->update();
        if (captions.isEmpty() || captions.back() != window.windowTitle())
            captions << window.windowTitle();
    });
    repaintAsker.start(50);
    QCoreApplication::processEvents();

    watch.restart();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("printButton")), Qt::LeftButton);
    const double printMs = double(clock.nsecsElapsed()) / 1e6;
    const double gapMs = watch.longestGapMs();
    repaintAsker.stop();

    std::printf("print_ms %.0f  paints_during_print %d  longest_gap_without_paint_ms %.0f  captions %lld\n", printMs,
                watch.paints(), gapMs, qlonglong(captions.size()));
    if (captions.size() > 1)
        std::printf("a caption during print: %s\n", qPrintable(captions.at(captions.size() / 2)));
    return 0;
}
