#pragma once

#include "scan/project_paths.h"

#include <QWidget>

namespace tavrel {
struct Finding;
}

class QLabel;
class QPushButton;
class QTextEdit;

// One problem in its context: the paragraph of its file around it, as text
// with the link, image or anchor marked, its line and its likely fix. The
// file is read when a problem is shown, never at GO, and only as text:
// nothing it names (images, links) is loaded.
class ProblemPreview : public QWidget
{
    Q_OBJECT

public:
    explicit ProblemPreview(QWidget *parent = nullptr);

    // Shows the finding of a GO on the project at paths; null shows nothing.
    void showFinding(const tavrel::Finding *finding, const tavrel::ProjectPaths &paths);
    // What came of handing the shown problem's file to the system: opened,
    // the line to go to is said; not, that nothing could open it, with a
    // button that copies "file:line".
    void showOpened(bool opened);

    QLabel *placeLabel() const { return m_place; }
    QTextEdit *textView() const { return m_text; }
    QLabel *suggestionLabel() const { return m_suggestion; }
    QLabel *outcomeLabel() const { return m_outcome; }
    QPushButton *copyPlaceButton() const { return m_copyPlace; }
    // The shown problem's file on this machine and its line: "PATH:LINE".
    QString fileAndLine() const { return m_fileAndLine; }

private:
    void showText(const QString &text);

    QLabel *m_place;
    QTextEdit *m_text;
    QLabel *m_suggestion;
    QLabel *m_outcome;
    QPushButton *m_copyPlace;
    QString m_shownFile; // relative to the project, as the finding names it
    QString m_fileAndLine;
};
