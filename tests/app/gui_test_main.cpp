#include "app/application.h"
#include "app/user_settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test starts with nothing remembered.
class ForgetRememberedEntries : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override { QSettings().clear(); }
};

} // namespace

// The window tests drive real widgets; without a display they run on Qt's
// offscreen platform. What the window remembers goes to a temporary folder,
// never into the user's own settings.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen is as large as a desktop's, so that the window
    // opens at its full size; its own is 800 x 600.
    // Platform arguments are separated by colons, so on Windows the file is
    // named from the current folder, without a drive letter.
#ifdef Q_OS_WIN
    QTemporaryFile screens(QStringLiteral("tavrel-screens-XXXXXX.json"));
#else
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/tavrel-screens-XXXXXX.json"));
#endif
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
                                       "logicalDpi": 96}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" + QFile::encodeName(QDir::current().relativeFilePath(screens.fileName())));
    }
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    setUpApplication();

    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid())
        return 1;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    setUserSettingsFolder(settingsFolder.path());

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetRememberedEntries);
    return RUN_ALL_TESTS();
}
