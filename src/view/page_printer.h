#pragma once

#include <QString>

class QPrinter;

// Prints pages first to last (counted from 1) of the page source on the
// printer, laid out in a copy of its own: 2 cm margins,
// round(font_pixels_per_inch * print_scale) layout pixels to the inch, no
// page or cell backgrounds, no header or footer. Waiting events are handled
// between sheets. False when the job could not start or finish.
bool print_page(const QString &html, QPrinter &printer, int fontPixelsPerInch, double printScale, int first = 1,
                int last = 9999);

// What the window says when a print job fails: the printer's name, or the
// file that the job was to be written to.
QString printing_failed_message(const QPrinter &printer);
