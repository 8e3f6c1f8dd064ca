/*
 * Builds the help page and the about text as HTML and puts each into a window of its own. The help
 * page is fixed text followed by a table made from the actions handed in, so a command's name and
 * shortcuts are those it has at the moment of the call. Both windows are returned without being
 * shown; the caller shows them, and a parent, where given, owns them.
 */
#include "app/help_pages.h"

#include "view/inert_text_document.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Held as UTF-8, which helpHtml decodes. In the raw string a backslash, as in the folder names,
// stands for itself. The keys in this table are typed by hand: a change of one in the code that
// handles it must be repeated here.
const char *const report_help = R"(
<h2>Tavrel</h2>
<p>Tavrel shows how the topics of an HM7 help project saved in the hmxp format
link to each other. Enter the project folder in the folder box, or choose its
<code>.hmxp</code> file with CHOOSE ... or drop the folder or the file on the
window, then press GO.</p>
<h3>The report</h3>
<p>GO reads every <code>.xml</code> topic file of the five topic folders of
<code>Topics</code> (<code>Topics</code>, <code>Snippets</code>,
<code>Invisible</code>, <code>Invisible\Multitopics</code>, <code>Dummy</code>)
and of the topic folders the project file declares. The report lists one row
per topic: its number, title and ID, the topics it links to, and the topics
that link to it. Link targets that name no topic of the project are shown in
red and listed again at the end, after the totals.</p>
<p>Clicking a blue link shows the row of its topic. A right click on a link
offers to copy the topic's ID, open its file or show its folder. While GO runs,
the status bar shows how far it has come; Stop (Esc) ends the run and leaves the
page shown before it.</p>
<p>Tavrel only reads the project; it never writes into it.</p>
<h3>Other keys</h3>
<table cellpadding="3">
<tr><td>Enter in the folder box</td><td>GO</td></tr>
<tr><td>Enter in the number box</td><td>JUMP TO TOPIC</td></tr>
<tr><td>Enter, F3, Shift+F3 in the find bar</td><td>next and previous match</td></tr>
<tr><td>Esc in the find bar</td><td>closes it</td></tr>
<tr><td>Esc while GO runs</td><td>Stop</td></tr>
<tr><td>Esc while a page prints</td><td>asks whether to stop printing</td></tr>
<tr><td>Backspace in the report</td><td>Back</td></tr>
<tr><td>Menu key, Shift+F10 on the focused link</td><td>the link's menu</td></tr>
<tr><td>Ctrl+wheel</td><td>zoom in or out</td></tr>
<tr><td>Ctrl+C in the problems panel</td><td>copies the selected problems whole</td></tr>
</table>
)";

// The action's text as a menu shows it.
QString commandName(const QAction *action)
{
    // Escaping comes last, since it writes ampersands of its own that the removal would strip. For
    // example "&Print :" becomes "Print :" and then, less its last two characters, "Print".
    QString name = action->text();
    name.remove(u'&');
    if (name.endsWith(QStringLiteral(" :")))
        name.chop(2);
    return name.toHtmlEscaped();
}

} // namespace

QString helpHtml(const QList<QAction *> &commands)
{
    QString html = QString::fromUtf8(report_help);
    html += QStringLiteral("<h3>Commands</h3><table cellpadding=\"3\">");
    // An action without shortcuts still gets its row, with an empty cell for the keys. Each
    // pointer is used unchecked, so the list must hold no null.
    for (const QAction *command : commands) {
        QStringList keys;
        // Escaped as well, since a key can be a character that HTML reads as markup: Ctrl+< would
        // otherwise open a tag.
        for (const QKeySequence &key : command->shortcuts())
            keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
        html += QStringLiteral("<tr><td>") + commandName(command) + QStringLiteral("</td><td>")
                + keys.join(QStringLiteral(", ")) + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

QDialog *makeHelpDialog(const QList<QAction *> &commands, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("helpDialog"));
    dialog->setWindowTitle(QStringLiteral("Tavrel Help"));
    auto *browser = new QTextBrowser(dialog);
    // Nothing the page names is loaded, and links do not navigate.
    browser->setDocument(new InertTextDocument(browser));
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    // Set only after the inert document is in place, because setHtml fills the document the
    // browser has at that moment.
    browser->setHtml(helpHtml(commands));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The Close button has the reject role, so its click arrives as rejected. Closing only hides
    // the dialog, which can be shown again until its owner deletes it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    dialog->resize(620, 560);
    return dialog;
}

QString aboutText()
{
    // TAVREL_VERSION must be a string literal, as it is joined to its neighbours when compiled.
    // qVersion() is asked at run time and names the Qt library then loaded.
    return QStringLiteral("<b>Tavrel</b> " TAVREL_VERSION
                          "<p>Shows how the topics of an HM7 help project link to each other.</p>"
                          "<p>\u00A9 2026 the Tavrel authors. Free software under the MIT License; "
                          "supplied without warranty of any kind.</p>"
                          "<p>Built with Qt ")
           + QString::fromLatin1(qVersion())
           + QStringLiteral(", used under the GNU Lesser General Public License version 3, and with pugixml "
                            "and JSON for Modern C++, both under the MIT License.</p>");
}

QMessageBox *makeAboutBox(QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Tavrel"), aboutText(),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::RichText);
    // Takes the place of the Information icon set above; without a parent the pixmap is null and
    // the box has no picture.
    box->setIconPixmap(parent ? parent->windowIcon().pixmap(32, 32) : QPixmap());
    return box;
}
