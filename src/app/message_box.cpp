/*
 * Puts up the program's two modal boxes, each run with exec() so that the caller waits for the
 * user: a plain dialog for messages and a QMessageBox for yes-or-no questions.
 */
#include "app/message_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

void showMessageBox(QWidget *parent, const QString &text)
{
    // QMessageBox wraps every line longer than about 500 pixels, on top of
    // the text's own line breaks; this box keeps the lines as written.
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Tavrel"));
    box.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto *label = new QLabel(QString(text).replace(u'\r', u'\n'), &box);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (const QScreen *screen = box.screen()) {
        // The limit is nine tenths of the usable width: of 1920 pixels, 1728. Just a text wider
        // than that gets word wrap, with a fixed width to wrap at.
        const int widest = screen->availableGeometry().width() * 9 / 10;
        if (label->sizeHint().width() > widest) {
            label->setWordWrap(true);
            label->setFixedWidth(widest);
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addWidget(buttons);
    // The dialog takes the size its contents ask for, and the user can't change it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}

bool askYesNo(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tavrel"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box by its frame counts as Escape, so it also answers No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
