#pragma once

class QString;
class QWidget;

// A modal box captioned "Tavrel" with the text and one OK button. Lines
// break where the text has a line break (CR or LF) and nowhere else, unless
// a line is wider than the screen.
void showMessageBox(QWidget *parent, const QString &text);

// A modal box captioned "Tavrel" with the question and Yes and No; Enter
// answers Yes, Escape No. True for Yes.
bool askYesNo(QWidget *parent, const QString &question);
