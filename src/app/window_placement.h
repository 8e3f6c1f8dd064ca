#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

// Where the window was when it last closed, kept in the user's settings
// beside the remembered folder.
struct WindowPlace
{
    QRect geometry; // the normal (not maximised) geometry, without the frame
    bool maximized = false;
};

std::optional<WindowPlace> rememberedWindowPlace();
void rememberWindowPlace(const WindowPlace &place);
// The zoom's position; the fallback when none is remembered.
int rememberedZoomPosition(int fallback);
void rememberZoomPosition(int position);

// The geometry (without the frame) the window opens with. A remembered place
// is taken when it could be a screen's (not damaged beyond any) and its frame overlaps a screen's available area well enough to
// be grabbed; it is then moved and shrunk to lie wholly on that area.
// Otherwise the window takes the wanted size, shrunk to fit the primary
// area with its frame, and is centred there. Never below the minimum size.
QRect openingGeometry(QSize wanted, QSize minimum, const QMargins &frame, const std::optional<QRect> &remembered,
                      const QList<QRect> &availableAreas, const QRect &primaryArea);
