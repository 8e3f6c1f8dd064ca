// Screenshots of the window showing the report of a project: at 100 %, 40 %
// and 200 %, at the top and at the end of the page. For comparing views by eye.
#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/up_down.h"
#include "view/status_page_view.h"
#include "view/report_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cstdio>

namespace {

// The word in the window title is the sign that the report is there. qWait keeps the event loop
// going meanwhile, without which GO could not finish. After ten minutes the wait ends and the
// caller goes on all the same.
void waitForReport(MainWindow &window)
{
    QElapsedTimer clock;
    clock.start();
    while (!window.windowTitle().contains(QStringLiteral("listed")) && clock.elapsed() < 600000)
        QTest::qWait(20);
    // Leaves time for the finished report to be painted.
    QTest::qWait(200);
}

void zoomTo(MainWindow &window, int percent)
{
    // The control counts the other way round from the zoom: 100 % is position 100, 40 % is 160 and
    // 200 % is 0.
    const int position = 200 - percent;
    // One of the two loops does the work, depending on the side the position starts from. The
    // position must lie within the control's range, or the clicking would not end.
    while (window.findChild<UpDown *>(QStringLiteral("zoomUpDown"))->position() > position)
        QTest::mouseClick(window.findChild<UpDown *>(QStringLiteral("zoomUpDown"))->downArrow(), Qt::LeftButton);
    while (window.findChild<UpDown *>(QStringLiteral("zoomUpDown"))->position() < position)
        QTest::mouseClick(window.findChild<UpDown *>(QStringLiteral("zoomUpDown"))->upArrow(), Qt::LeftButton);
    QTest::qWait(200);
}

void shoot(MainWindow &window, const QString &path)
{
    // grab() renders the window into a pixmap, so other windows lying over it do not show. The
    // .png ending sets the format.
    window.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavrel-view-screenshots PROJECT_FOLDER OUTPUT_PREFIX\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    MainWindow window;
    window.showMessage = [](const QString &) {};
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "tavrel-view-screenshots: the window did not show\n");
        return 1;
    }
    window.activateWindow();
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setFocus();
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setText(QString::fromLocal8Bit(argv[1]));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("goButton")), Qt::LeftButton);
    waitForReport(window);
    for (const int percent : {100, 40, 200}) {
        zoomTo(window, percent);
        QWidget *view = window.focusWidget(); // the view takes the focus after GO and zoom
        // Ctrl+Home and Ctrl+End go to the widget with the focus, so the view must hold it by now.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::qWait(100);
        shoot(window, prefix + QStringLiteral("-%1-top.png").arg(percent));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(100);
        shoot(window, prefix + QStringLiteral("-%1-end.png").arg(percent));

        // The end of the page in the view that lays out the whole page, beside the report view's.
        StatusPageView whole;
        whole.resize(window.findChild<ReportView *>(QStringLiteral("reportView"))->size());
        // Size and font scale are taken from the report view, so that lines can break at the same
        // places and the two pictures can be compared.
        whole.setFontPixelsPerInch(window.findChild<ReportView *>(QStringLiteral("reportView"))->fontPixelsPerInch());
        whole.loadHtml(QString::fromStdString(window.reportHtml()));
        whole.show();
        // The page has to be laid out before the scroll bar's maximum is its real end.
        QTest::qWait(100);
        whole.verticalScrollBar()->setValue(whole.verticalScrollBar()->maximum());
        whole.grab().save(prefix + QStringLiteral("-%1-end-whole-page-view.png").arg(percent));
        // The report view still stands at the end from Ctrl+End. It is grabbed without the window
        // around it, to match the picture above.
        window.findChild<ReportView *>(QStringLiteral("reportView"))
            ->grab()
            .save(prefix + QStringLiteral("-%1-end-report-view.png").arg(percent));
    }
    return 0;
}
