/*
 * Reads and writes the window's geometry, its maximised flag and the zoom position through
 * UserSettings, and works out the geometry a window opens with. That work is done on the frame's
 * rectangle: the margins are added first, the frame is fitted or centred on a screen area, and the
 * margins come off again at the end. openingGeometry() reads no settings or screens itself,
 * everything comes in as arguments.
 */
#include "app/window_placement.h"

#include "app/user_settings.h"

#include <algorithm>

namespace {

const QString geometry_key = QStringLiteral("window/geometry");
const QString maximized_key = QStringLiteral("window/maximized");
const QString zoom_key = QStringLiteral("window/zoom");

// A frame that overlaps an area less than this is out of reach.
constexpr int graspable_width = 100;
constexpr int graspable_height = 40;
// No screen is this far out or this large: a remembered place beyond it is
// damaged, and its sums would overflow.
constexpr int farthest_coordinate = 1 << 20;

bool plausible(const QRect &geometry)
{
    const auto within = [](int value) { return value > -farthest_coordinate && value < farthest_coordinate; };
    return geometry.isValid() && within(geometry.left()) && within(geometry.top()) && within(geometry.width())
           && within(geometry.height());
}

// The frame rectangle of the geometry, shrunk and moved to lie within the
// area where it can.
QRect fitFrameInto(QRect frame, const QRect &area)
{
    // Size before place: with a frame larger than the area the upper bounds below would fall under
    // the lower ones, which std::clamp does not allow.
    frame.setSize(frame.size().boundedTo(area.size()));
    // QRect's right() is left + width - 1, hence the + 1: an area from 0, 1920 wide, lets a frame
    // 800 wide start at 1120 at most.
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    return frame;
}

QRect withoutFrame(const QRect &frame, const QMargins &margins, QSize minimum)
{
    QRect geometry = frame.marginsRemoved(margins);
    // Growing keeps the top left corner, so a large minimum extends the window right and down,
    // even past the area.
    geometry.setSize(geometry.size().expandedTo(minimum));
    return geometry;
}

} // namespace

std::optional<WindowPlace> rememberedWindowPlace()
{
    const UserSettings settings;
    const QRect geometry = settings.value(geometry_key).toRect();
    if (!geometry.isValid())
        return std::nullopt;
    return WindowPlace{geometry, settings.value(maximized_key).toBool()};
}

void rememberWindowPlace(const WindowPlace &place)
{
    UserSettings settings;
    settings.setValue(geometry_key, place.geometry);
    settings.setValue(maximized_key, place.maximized);
}

int rememberedZoomPosition(int fallback)
{
    bool valid = false;
    // The flag tells a stored 0 from nothing stored, as toInt() gives 0 for both.
    const int position = UserSettings().value(zoom_key).toInt(&valid);
    return valid ? position : fallback;
}

void rememberZoomPosition(int position)
{
    UserSettings().setValue(zoom_key, position);
}

QRect openingGeometry(QSize wanted, QSize minimum, const QMargins &frame, const std::optional<QRect> &remembered,
                      const QList<QRect> &availableAreas, const QRect &primaryArea)
{
    if (remembered && plausible(*remembered)) {
        const QRect rememberedFrame = remembered->marginsAdded(frame);
        const QRect *best = nullptr;
        qint64 bestOverlap = 0;
        for (const QRect &area : availableAreas) {
            const QRect overlap = area.intersected(rememberedFrame);
            // A frame smaller than the limits has to overlap by its whole size: one 80 wide needs
            // all 80.
            if (overlap.width() < std::min(graspable_width, rememberedFrame.width())
                || overlap.height() < std::min(graspable_height, rememberedFrame.height()))
                continue;
            // In 64 bits, as two sides below 2^20 can multiply to more than an int holds. On a tie
            // the earlier area stays.
            const qint64 overlapArea = qint64(overlap.width()) * overlap.height();
            if (overlapArea > bestOverlap) {
                bestOverlap = overlapArea;
                best = &area;
            }
        }
        if (best)
            return withoutFrame(fitFrameInto(rememberedFrame, *best), frame, minimum);
        // The place is lost but its size still counts; an implausible rectangle leaves the
        // caller's size.
        wanted = remembered->size();
    }
    const QSize frameSize = wanted.grownBy(frame).boundedTo(primaryArea.size());
    const QRect centred(primaryArea.left() + std::max(0, (primaryArea.width() - frameSize.width()) / 2),
                        primaryArea.top() + std::max(0, (primaryArea.height() - frameSize.height()) / 2),
                        frameSize.width(), frameSize.height());
    return withoutFrame(centred, frame, minimum);
}
