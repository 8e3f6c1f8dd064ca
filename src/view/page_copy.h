#pragma once

#include <string>

class QMimeData;
class QString;
class StatusPageView;

// What COPY ALL puts on the clipboard for a page: the plain text as given and
// the page's own source as HTML (on Windows as the raw "HTML Format", else
// as "text/html"). Nothing when the page has no text.
QMimeData *pageMimeData(const std::string &pageSource, const QString &plainText);

// Selects the whole page in the view and returns what COPY ALL puts on the
// clipboard: the page's plain text as the view shows it, with CR LF line
// ends, beside the page source as HTML. Nothing when the page has no text.
QMimeData *copyWholePage(StatusPageView &view, const std::string &pageSource);

// The message COPY ALL shows afterwards; each line break is one CR.
extern const char *const copied_message;
