#include "app/application.h"
#include "app/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    set_up_application();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
