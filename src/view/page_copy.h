#pragma once

#include <string>

class QMimeData;
class THTMLViewer;

// Selects the whole page in the view and returns what COPY ALL puts on the
// clipboard: the plain text with CR LF line ends and the page's own source
// as HTML ("text/html" everywhere; on Windows also the raw "HTML Format").
// Nothing when the page has no text.
QMimeData *copy_whole_page(THTMLViewer &viewer, const std::string &pageSource);

// The message COPY ALL shows afterwards; each line break is one CR.
extern const char *const copied_message;
