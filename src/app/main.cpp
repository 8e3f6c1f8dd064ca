#include "app/application.h"
#include "app/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    setUpApplication();
    MainWindow window;
    window.show();
    // "Open with" on a project folder or .hmxp file starts the program with it.
    window.openFromCommandLine(QApplication::arguments().mid(1));
    return application.exec();
}
