#pragma once

#include <QString>

#include <climits>
#include <functional>

class QPrinter;

namespace tavrel {
struct ReportPage;
}

// What a print job tells as it goes, and how it learns that it should stop.
struct PrintProgress
{
    // A sheet begins: its number counted from 1, and the share of the page
    // printed before it, from 0 to 1.
    std::function<void(int sheet, double printedShare)> sheetStarted;
    // Asked as the sheets fill, after waiting events have been handled;
    // true ends the job.
    std::function<bool()> stopRequested;
};

enum class PrintOutcome {
    printed,
    stopped, // asked to stop: the job was cancelled, or its file removed
    failed,  // the job could not start or finish
};

// Sheet numbers without an upper end: every sheet the page needs.
inline constexpr int last_sheet_of_page = INT_MAX;

// Both print sheets first to last (counted from 1) of a page on the
// printer, laid out in copies of their own: 2 cm margins,
// round(font_pixels_per_inch * print_scale) layout pixels to the inch, no
// page or cell backgrounds, no header or footer, no job name. Waiting
// events, user input included, are handled as the sheets fill, so that the
// window keeps painting and can stop the job; the caller keeps input from
// starting another job meanwhile.

// A page laid out whole; for the short status pages.
PrintOutcome printPage(const QString &html, QPrinter &printer, int fontPixelsPerInch, double printScale,
                        const PrintProgress &progress = {}, int first = 1, int last = last_sheet_of_page);

// A report page laid out one piece at a time, as the report view cuts it; a
// row that fits on a sheet is not split across two.
PrintOutcome printReport(const tavrel::ReportPage &page, QPrinter &printer, int fontPixelsPerInch,
                          double printScale, const PrintProgress &progress = {}, int first = 1,
                          int last = last_sheet_of_page);

// What the window says when a print job fails: the printer's name, or the
// file that the job was to be written to.
QString printingFailedMessage(const QPrinter &printer);
