#pragma once

#include <QString>

// The report view turns point sizes and absolute lengths into pixels with its
// own resolution, font_pixels_per_inch, instead of the screen's: a px counts
// 1/108 inch, so 108 is 100 %.
inline constexpr int base_font_pixels_per_inch = 108;
inline constexpr int default_font_points = 12;
// Printing at 100 % scales the page by this much.
inline constexpr double base_print_scale = 1.25;

// The zoom control's position P (0 to 160, 100 at start) as a resolution:
// round((200 - P) * 108 / 100), from 216 (200 %) down to 43 (40 %).
int font_pixels_per_inch_at_zoom(int position);
// The zoom in percent that a resolution shows.
int zoom_percent(int font_pixels_per_inch);
// The print scale that goes with a resolution: printed output follows the zoom.
double print_scale_at(int font_pixels_per_inch);

// round(fppi * points / 72): the pixel height of an s-point font.
int font_pixels_for_points(double points, int font_pixels_per_inch);

class QTextDocument;

// Gives the document the view's default text (Arial, 12 points at the
// resolution) and link style, for a page to be set into it next.
void prepareForResolution(QTextDocument &document, int font_pixels_per_inch);

// The page with every absolute length in its style attributes (px, pt, pc,
// in, cm, mm) rewritten in device pixels for the given resolution.
// Percentages and font-relative lengths stay as they are.
QString scale_style_lengths(const QString &html, int font_pixels_per_inch);
