#pragma once

#include <QString>

#include <functional>

class QPrinter;

namespace tavrel {
struct ReportPage;
}

// Called as a sheet begins, with its number counted from 1.
using SheetStarted = std::function<void(int sheet)>;

// Both print sheets first to last (counted from 1) of a page on the
// printer, laid out in copies of their own: 2 cm margins,
// round(font_pixels_per_inch * print_scale) layout pixels to the inch, no
// page or cell backgrounds, no header or footer, no job name. Waiting
// events other than user input are handled as the sheets fill, so that the
// window keeps painting. False when the job could not start or finish.

// A page laid out whole; for the short status pages.
bool print_page(const QString &html, QPrinter &printer, int fontPixelsPerInch, double printScale, int first = 1,
                int last = 9999, const SheetStarted &onSheet = {});

// A report page laid out one piece at a time, as the report view cuts it; a
// row that fits on a sheet is not split across two.
bool print_report(const tavrel::ReportPage &page, QPrinter &printer, int fontPixelsPerInch, double printScale,
                  int first = 1, int last = 9999, const SheetStarted &onSheet = {});

// What the window says when a print job fails: the printer's name, or the
// file that the job was to be written to.
QString printing_failed_message(const QPrinter &printer);
