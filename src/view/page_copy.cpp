#include "view/page_copy.h"

#include "report/clipboard_html.h"
#include "view/status_page_view.h"

#include <QMimeData>
#include <QTextDocumentFragment>

const char *const copied_message =
    "The list contents have been copied.\r\r"
    "They can now be pasted into any text editor or HTML editor, for searching or printing.\r\r"
    "Or if pasted into a scratch topic in the HM7 project, the links will become clickable\r"
    "to access the topics (Ctrl+click).";

namespace {

QString plainTextWithCrLf(const QTextDocumentFragment &selection)
{
    QString text = selection.toPlainText();
    text.replace(QChar::Nbsp, u' ');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

} // namespace

QMimeData *pageMimeData(const std::string &pageSource, const QString &plainText)
{
    const auto html = tavrel::clipboard_html_for_page(pageSource);
    if (!html)
        return nullptr;

    auto *data = new QMimeData;
    data->setText(plainText);
#ifdef Q_OS_WIN
    // Platform-specific: the bytes of "HTML Format" exactly as built here.
    // Without text/html beside them: Qt's own conversion of text/html would
    // answer for "HTML Format" in their place. It remains for a page too
    // large for the format's eight-digit offsets.
    const std::string windowsFormat = tavrel::windows_html_format(*html);
    if (!windowsFormat.empty()) {
        data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\""),
                      QByteArray(windowsFormat.data(), qsizetype(windowsFormat.size())));
        return data;
    }
#endif
    data->setData(QStringLiteral("text/html"), QByteArray(html->html.data(), qsizetype(html->html.size())));
    return data;
}

QMimeData *copyWholePage(StatusPageView &view, const std::string &pageSource)
{
    view.selectAll();
    if (!view.textCursor().hasSelection())
        return nullptr;
    return pageMimeData(pageSource, plainTextWithCrLf(view.textCursor().selection()));
}
