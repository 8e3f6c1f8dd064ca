/*
 * Names the program before building the window, whose constructor already restores the remembered
 * folder.
 */
#include "app/application.h"
#include "app/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    setUpApplication();
    MainWindow window;
    window.show();
    return application.exec();
}
