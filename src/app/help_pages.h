#pragma once

#include <QList>
#include <QString>

class QAction;
class QDialog;
class QMessageBox;
class QWidget;

// The built-in help: what the report shows, the commands and their keys. The
// keys of the actions are read from the actions themselves.
QString helpHtml(const QList<QAction *> &commands);
// A window with the help page, shown beside the main window.
QDialog *makeHelpDialog(const QList<QAction *> &commands, QWidget *parent);

// The program's name, version, licence and Qt version.
QString aboutText();
QMessageBox *makeAboutBox(QWidget *parent);
