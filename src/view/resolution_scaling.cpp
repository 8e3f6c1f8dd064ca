/*
 * Turns a zoom position into font pixels per inch, and derives font sizes, the zoom percentage,
 * the print scale and the lengths in inline styles from that resolution. Style lengths must be
 * scaled from the original HTML each time, since the output is again in px and a second pass would
 * compound the factor.
 */
#include "view/resolution_scaling.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>

int font_pixels_for_points(double points, int font_pixels_per_inch)
{
    return int(std::lround(font_pixels_per_inch * points / 72.0));
}

// The position runs against the zoom: 100 gives the base resolution, 0 twice that, and 200 gives
// 0, which print_scale_at cannot divide by.
int font_pixels_per_inch_at_zoom(int position)
{
    constexpr int zoom_range_end = 200;
    return int(std::lround((zoom_range_end - position) * base_font_pixels_per_inch / 100.0));
}

int zoom_percent(int font_pixels_per_inch)
{
    return int(std::lround(100.0 * font_pixels_per_inch / base_font_pixels_per_inch));
}

// Falls as the resolution rises, so their product stays constant and zoom cancels out.
double print_scale_at(int font_pixels_per_inch)
{
    return base_print_scale * base_font_pixels_per_inch / font_pixels_per_inch;
}

// Call before setting the HTML, because QTextDocument applies a default style sheet only to
// content set afterwards.
void prepareForResolution(QTextDocument &document, int font_pixels_per_inch)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(font_pixels_for_points(default_font_points, font_pixels_per_inch));
    document.setDefaultFont(font);
    // Links are not underlined.
    document.setDefaultStyleSheet(QStringLiteral("a { text-decoration: none; }"));
}

namespace {

// Inches per unit.
double inches_per(const QString &unit)
{
    const QString u = unit.toLower();
    if (u == u"px")
        return 1.0 / base_font_pixels_per_inch;
    if (u == u"pt")
        return 1.0 / 72.0;
    if (u == u"pc")
        return 12.0 / 72.0;
    if (u == u"in")
        return 1.0;
    if (u == u"cm")
        return 1.0 / 2.54;
    // The pattern in scale_lengths_in_style admits just six units, so a new one needs its own
    // branch above.
    return 1.0 / 25.4; // mm
}

QString scale_lengths_in_style(const QString &style, int font_pixels_per_inch)
{
    // The lookbehind keeps digits inside names and hex colours from matching; percentages and
    // unitless numbers pass through unchanged.
    static const QRegularExpression length(QStringLiteral(R"((?<![\w.#-])(-?\d*\.?\d+)\s*(px|pt|pc|in|cm|mm)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype done = 0;
    for (auto it = length.globalMatch(style); it.hasNext();) {
        const auto match = it.next();
        const double inches = match.captured(1).toDouble() * inches_per(match.captured(2));
        result += QStringView(style).mid(done, match.capturedStart() - done);
        // For example, 12pt at 144 pixels per inch is 1/6 inch, written as 24px.
        result += QString::number(std::lround(inches * font_pixels_per_inch)) + QStringLiteral("px");
        done = match.capturedEnd();
    }
    result += QStringView(style).mid(done);
    return result;
}

} // namespace

QString scale_style_lengths(const QString &html, int font_pixels_per_inch)
{
    static const QRegularExpression style_attribute(QStringLiteral(R"((\bstyle\s*=\s*)("[^"]*"|'[^']*'))"),
                                                    QRegularExpression::CaseInsensitiveOption);
    QString result;
    result.reserve(html.size() + html.size() / 16);
    qsizetype done = 0;
    for (auto it = style_attribute.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        result += QStringView(html).mid(done, match.capturedStart(2) - done);
        // Group 2 includes the quotes, which are copied through with the value.
        result += scale_lengths_in_style(match.captured(2), font_pixels_per_inch);
        done = match.capturedEnd(2);
    }
    result += QStringView(html).mid(done);
    return result;
}
