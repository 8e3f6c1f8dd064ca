// Following a project in the real window (offscreen): after a GO and a jump
// to the middle of the report, one topic file is saved from outside, again
// and again, a broken link put in and taken out by turns; each time from
// the write to the re-run's status bar text and the view repainted, the
// gathering moment of the watch included.
//   tavrel-follow-bench PROJECT_FOLDER [ROUNDS]
#include "statistics.h"

#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/project_watch.h"
#include "links/link_model.h"
#include "view/report_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using tavrel::bench::median;

// Waits, taking the window's events, until the condition holds; false after 20 s.
template<typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tavrel-follow-bench PROJECT_FOLDER [ROUNDS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 10;
    const QStringList topicFiles = QDir(folder + QStringLiteral("/Topics")).entryList({QStringLiteral("*.xml")});
    if (topicFiles.isEmpty()) {
        std::fprintf(stderr, "tavrel-follow-bench: no topic files in %s/Topics\n", argv[1]);
        return 1;
    }
    // A file from the middle of the folder; its text as it was is put back at the end.
    const QString changed = folder + QStringLiteral("/Topics/") + topicFiles[topicFiles.size() / 2];
    QFile original(changed);
    if (!original.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray before = original.readAll();
    original.close();
    const qsizetype paragraphEnd = before.indexOf("</para>");
    if (paragraphEnd < 0) {
        std::fprintf(stderr, "tavrel-follow-bench: no paragraph to put a link into\n");
        return 1;
    }
    QByteArray broken = before;
    broken.insert(paragraphEnd, R"(<link displaytype="text" type="topiclink" href="Nowhere_at_all">see</link>)");

    MainWindow window;
    window.showMessage = [](const QString &) {};
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    ReportView &view = *window.findChild<ReportView *>(QStringLiteral("reportView"));
    auto *following = window.findChild<QLabel *>(QStringLiteral("followingLabel"));
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setText(folder);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("goButton")), Qt::LeftButton);
    if (!waitFor([&] { return !window.goRunning(); }) || !window.linkModel())
        return 1;
    const std::size_t topics = window.linkModel()->size();
    window.showTopicRow(topics / 2);

    std::vector<double> updates;
    QString said;
    bool lastUpdated = false;
    double lastPaintMs = 0;
    QElapsedTimer clock;
    QObject::connect(&window, &MainWindow::goFinished, &window, [&] {
        view.viewport()->repaint();
        lastPaintMs = double(clock.nsecsElapsed()) / 1e6;
        lastUpdated = following->text().startsWith(QStringLiteral("updated"));
    });
    for (int round = 0; round < rounds; ++round) {
        lastUpdated = false;
        clock.start();
        if (!write(changed, round % 2 == 0 ? broken : before))
            return 1;
        if (!waitFor([&] { return lastUpdated; }))
            return 1;
        updates.push_back(lastPaintMs);
        said = following->text();
        QTest::qWait(200);
    }
    write(changed, before);

    std::printf("topics %zu  write_to_status_bar_and_view_painted_ms median %.0f min %.0f max %.0f  (%d rounds,"
                " %lld ms of them gathering)\n",
                topics, median(updates), *std::min_element(updates.begin(), updates.end()),
                *std::max_element(updates.begin(), updates.end()), rounds,
                static_cast<long long>(ProjectWatch::changesGathered.count()));
    std::printf("last said: %s\n", said.toUtf8().constData());
    return 0;
}
