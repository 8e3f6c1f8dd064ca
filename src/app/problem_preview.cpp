/*
 * Fills a pane with the passage around one finding, read afresh from disk by showFinding(), and
 * tells what came of opening its file elsewhere. showFinding() first clears what the previous
 * finding left, then sets the place, the path to copy and the suggestion before it tries the file,
 * so these stay usable when the text cannot be shown. An obstacle puts a message in the text view
 * and returns; otherwise the decoded context goes in piece by piece. showOpened() builds on the
 * strings stored by showFinding() and does nothing without them.
 */
#include "app/problem_preview.h"

#include "app/problems_model.h"

#include "check/checks.h"
#include "check/finding_context.h"
#include "report/page_fragments.h"
#include "scan/file_reading.h"
#include "scan/text_decoding.h"
#include "view/utf8_qstring.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <string>

namespace {

// A topic file is a few kilobytes; a file much larger than any topic is not
// read into the window to show one paragraph.
constexpr qint64 largest_file_shown = 32 * 1024 * 1024;

// Only the project's XML files are read as text: a finding may name an
// image file or a folder.
bool isShownAsText(const QString &file)
{
    // The ending alone decides, in either letter case: "Intro.XML" passes, "logo.png" does not.
    return file.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
        || file.endsWith(QStringLiteral(".hmxp"), Qt::CaseInsensitive);
}

QTextCharFormat markedFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setFontUnderline(true);
    // Text and background colours are set together, so their contrast does not depend on the
    // palette.
    format.setForeground(QColor(0xB0, 0x00, 0x00));
    format.setBackground(QColor(0xFF, 0xF0, 0xA8));
    return format;
}

} // namespace

ProblemPreview::ProblemPreview(QWidget *parent)
    : QWidget(parent)
    , m_place(new QLabel(this))
    , m_text(new QTextEdit(this))
    , m_suggestion(new QLabel(this))
    , m_outcome(new QLabel(this))
    , m_copyPlace(new QPushButton(QStringLiteral("Copy file:line"), this))
{
    // The labels show names and suggestions from the project. In QLabel's default AutoText format,
    // a text that looks like markup would be rendered instead of shown as it is.
    m_place->setTextFormat(Qt::PlainText);
    m_place->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setObjectName(QStringLiteral("problemPreviewText"));
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setAcceptRichText(false);
    m_text->setAccessibleName(QStringLiteral("Problem in its context"));
    for (QLabel *label : {m_suggestion, m_outcome}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_copyPlace->setToolTip(QStringLiteral("copy the file's path and the problem's line, for an editor"));
    m_copyPlace->hide();
    // The string is read at the click, so the button copies the finding shown then, not the one
    // present when the connection was made.
    connect(m_copyPlace, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_fileAndLine); });

    auto *outcomeRow = new QHBoxLayout;
    outcomeRow->setContentsMargins(0, 0, 0, 0);
    outcomeRow->addWidget(m_outcome, 1);
    outcomeRow->addWidget(m_copyPlace);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_place);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_suggestion);
    layout->addLayout(outcomeRow);
    // Puts the pane in its empty state; the call needs all the widgets above to exist.
    showFinding(nullptr, {});
}

void ProblemPreview::showText(const QString &text)
{
    m_text->clear();
    m_text->setPlainText(text);
}

void ProblemPreview::showFinding(const tavrel::Finding *finding, const tavrel::ProjectPaths &paths)
{
    m_outcome->clear();
    m_copyPlace->hide();
    m_suggestion->clear();
    m_fileAndLine.clear();
    // A missing finding, a finding without a file and a project without a root are treated alike.
    // m_fileAndLine stays empty, which makes showOpened() return at once.
    if (!finding || finding->file.empty() || paths.topics_root.empty()) {
        m_place->setText(QStringLiteral("Choose a problem to see it in its context."));
        showText({});
        return;
    }
    m_shownFile = fromUtf8(finding->file);
    const std::string path = tavrel::path_in_project(paths, finding->file);
    m_fileAndLine = QDir::toNativeSeparators(fromUtf8(path)) + u':' + QString::number(finding->position.line);
    m_place->setText(m_shownFile + QStringLiteral(", line ") + QString::number(finding->position.line));
    const QString suggestion = suggestionText(*finding, true);
    // The suggestion begins in lower case because it also stands in brackets after a message; here
    // it opens a line. The test for empty matters, since front() needs at least one character.
    if (!suggestion.isEmpty())
        m_suggestion->setText(suggestion.front().toUpper() + suggestion.mid(1));
    if (!isShownAsText(m_shownFile)) {
        showText(QStringLiteral("This file is not shown here: it is no XML file of the project."));
        return;
    }
    const QFileInfo file(fromUtf8(path));
    // size() is 0 for a file that does not exist, so a missing file passes this test and is
    // reported by the read below.
    if (file.size() > largest_file_shown) {
        showText(QStringLiteral("This file is too large to show here."));
        return;
    }
    std::string bytes;
    const tavrel::FileReadResult read = tavrel::read_whole_file(path, bytes);
    if (!read.ok) {
        showText(fromUtf8(tavrel::file_failure_message) + u'\n' + fromUtf8(path) + u'\n' + fromUtf8(read.error));
        return;
    }
    // Cuts the buffer to the size the read reported, so that nothing beyond it is decoded.
    bytes.resize(read.size);
    std::string scratch;
    const std::optional<tavrel::FindingContext> context =
        tavrel::finding_context(tavrel::decode_to_utf8(bytes, scratch), finding->position);
    if (!context) {
        showText(QStringLiteral("The file has changed since GO: it no longer reaches line ")
                 + QString::number(finding->position.line) + u'.');
        return;
    }
    if (context->first_line != context->line)
        m_place->setText(m_place->text() + QStringLiteral(" (the paragraph from line ")
                         + QString::number(context->first_line) + u')');
    m_text->clear();
    QTextCursor cursor(m_text->document());
    const QTextCharFormat plain;
    const QTextCharFormat marked = markedFormat();
    if (context->cut && context->first_line != context->line)
        cursor.insertText(QStringLiteral("… "), plain);
    // Where the first marked piece starts, or -1 while there is none. The position is taken before
    // the insertion and counts the opening ellipsis: its 2 characters and a plain piece of 10 give
    // 12.
    int markedAt = -1;
    for (const tavrel::ContextPiece &piece : context->pieces) {
        if (piece.marked && markedAt < 0)
            markedAt = cursor.position();
        cursor.insertText(fromUtf8(piece.text), piece.marked ? marked : plain);
    }
    if (context->cut)
        cursor.insertText(QStringLiteral(" …"), plain);
    // The marked element in view, however long the paragraph.
    QTextCursor shown(m_text->document());
    // Without a marked piece the view goes to the start of the text; -1 is no valid position.
    shown.setPosition(std::max(markedAt, 0));
    // ensureCursorVisible() scrolls to the text edit's own cursor, so that cursor has to be moved
    // first.
    m_text->setTextCursor(shown);
    m_text->ensureCursorVisible();
}

void ProblemPreview::showOpened(bool opened)
{
    if (m_fileAndLine.isEmpty())
        return;
    // The last colon is the one before the line number. The path may hold others:
    // "C:\docs\intro.xml:12" gives "12".
    const QString line = m_fileAndLine.mid(m_fileAndLine.lastIndexOf(u':') + 1);
    if (opened) {
        m_outcome->setText(QStringLiteral("Opened with the system's program for the file: the problem is at line ")
                           + line + u'.');
        // An earlier failed attempt at the same problem may have left the button showing.
        m_copyPlace->hide();
    } else {
        m_outcome->setText(QStringLiteral("Nothing could open ") + m_shownFile
                           + QStringLiteral(": no program of this system opens it. Copy its path and line for an "
                                            "editor."));
        m_copyPlace->show();
    }
}
