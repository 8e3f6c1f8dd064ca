// Screenshots of the window showing the report of a project: at 100 %, 40 %
// and 200 %, at the top and at the end of the page. For comparing views by eye.
#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/up_down.h"
#include "view/html_viewer.h"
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

void waitForReport(TForm1 &form)
{
    QElapsedTimer clock;
    clock.start();
    while (!form.windowTitle().contains(QStringLiteral("listed")) && clock.elapsed() < 600000)
        QTest::qWait(20);
    QTest::qWait(200);
}

void zoomTo(TForm1 &form, int percent)
{
    const int position = 200 - percent;
    while (form.text_updown->position() > position)
        QTest::mouseClick(form.text_updown->downArrow(), Qt::LeftButton);
    while (form.text_updown->position() < position)
        QTest::mouseClick(form.text_updown->upArrow(), Qt::LeftButton);
    QTest::qWait(200);
}

void shoot(TForm1 &form, const QString &path)
{
    form.grab().save(path);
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
    TForm1 form;
    form.showMessage = [](const QString &) {};
    form.show();
    QTest::qWaitForWindowExposed(&form);
    form.activateWindow();
    form.Edit1->setFocus();
    form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
    QTest::mouseClick(form.go_button, Qt::LeftButton);
    waitForReport(form);
    for (const int percent : {100, 40, 200}) {
        zoomTo(form, percent);
        QWidget *view = form.focusWidget(); // the view takes the focus after GO and zoom
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::qWait(100);
        shoot(form, prefix + QStringLiteral("-%1-top.png").arg(percent));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(100);
        shoot(form, prefix + QStringLiteral("-%1-end.png").arg(percent));

        // The end of the page in the view that lays out the whole page, beside the report view's.
        THTMLViewer whole;
        whole.resize(form.report_view->size());
        whole.setFontPixelsPerInch(form.report_view->fontPixelsPerInch());
        whole.loadHtml(QString::fromStdString(form.reportHtml()));
        whole.show();
        QTest::qWait(100);
        whole.verticalScrollBar()->setValue(whole.verticalScrollBar()->maximum());
        whole.grab().save(prefix + QStringLiteral("-%1-end-whole-page-view.png").arg(percent));
        form.report_view->grab().save(prefix + QStringLiteral("-%1-end-report-view.png").arg(percent));
    }
    return 0;
}
