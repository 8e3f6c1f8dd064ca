#pragma once

#include "app/main_window.h"
#include "fixture_project.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// A control, action or part of the window found by its object name; null
// when there is none (a dialog not made yet).
template<typename Part>
Part *named(const QObject &window, const char *name)
{
    return window.findChild<Part *>(QLatin1String(name));
}

// The grey sample the folder box shows until the first entry.
inline QString sampleFolderText()
{
#ifdef _WIN32
    return QStringLiteral(" C:\\...........\\my_hm7_project\\");
#else
    return QStringLiteral(" /home/.../my_hm7_project/");
#endif
}

// Types the text as key presses, letter by letter; unlike QTest::keyClicks,
// for letters beyond ASCII too.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// How many pixels of the image have a colour the test picks.
inline int countPixels(const QImage &image, const std::function<bool(const QColor &)> &picked)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += picked(image.pixelColor(x, y));
    return count;
}

// "P01" to "P60": the topic IDs of writeSixtyTopics.
inline std::string sixtyTopicsId(int number)
{
    return (number < 10 ? "P0" : "P") + std::to_string(number);
}

// Topics P01 to P60: P01 links to every other topic but P45, and each links
// back. Problems on topics: P30's broken link to "Gone" (an error), P35's
// empty title (a warning), the orphan P45 (a warning and a note).
inline void writeSixtyTopics(const tavrel::testing::FixtureProject &project)
{
    std::vector<std::string> fromFirst;
    for (int number = 2; number <= 60; ++number)
        if (number != 45)
            fromFirst.push_back(sixtyTopicsId(number));
    for (int number = 1; number <= 60; ++number) {
        std::vector<std::string> targets = number == 1 ? fromFirst : std::vector<std::string>{"P01"};
        if (number == 30)
            targets.push_back("Gone");
        const std::string title = number == 35 ? "" : "Topic " + sixtyTopicsId(number);
        project.write_file("Topics/" + sixtyTopicsId(number) + ".xml", tavrel::testing::topic_xml(title, targets));
    }
}

// The real window, shown offscreen and active, with its message boxes
// recorded instead of shown.
class ShownWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        realShowMessage = window.showMessage;
        window.showMessage = [this](const QString &text) { messages << text; };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Until the GO run started last has ended.
    void waitForGo()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window.goRunning(); }, 20000));
    }

    MainWindow window;
    std::function<void(const QString &)> realShowMessage; // shows the box
    QStringList messages;
};

// Records every caption a window shows while the recorder is installed on it.
struct CaptionRecorder : QObject
{
    QStringList &captions;
    QWidget *window;
    CaptionRecorder(QStringList &c, QWidget *w) : captions(c), window(w) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::WindowTitleChange)
            captions << window->windowTitle();
        return false;
    }
};
