#pragma once
// The saved state of a top-level window: its show command, the positions
// it had minimised and maximised, and its restored ("normal") rectangle,
// kept as nine integer values under "<section>\<prefix>_...". Rectangles
// are in the coordinates of the virtual desktop; right and bottom are
// exclusive (right = left + width).
#include "platform/profilestore.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace tamvero::app {

// Show commands as they are stored.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

struct WindowPlacement {
    int showCmd = kShowNormal;
    QPoint ptMinPosition;
    QPoint ptMaxPosition;
    int normalLeft = 0;
    int normalTop = 0;
    int normalRight = 0;
    int normalBottom = 0;

    // The restored rectangle; empty (not applied) when the stored width or
    // height is zero or negative.
    QRect normalRect() const;
    void setNormalRect(const QRect& rect);
    bool hasNormalRect() const { return normalRight > normalLeft && normalBottom > normalTop; }
};

// Reads the nine values (defaults: show command 1, all else 0).
WindowPlacement readWindowPlacement(const platform::ProfileStore& profile, const QString& section,
                                    const QString& prefix);
// Writes the nine values in their fixed order: show command; minimised
// x, y; maximised x, y; normal top, left, right, bottom.
void writeWindowPlacement(platform::ProfileStore& profile, const QString& section,
                          const QString& prefix, const WindowPlacement& placement);

// A window rectangle that can be reached on the given screens (their
// available areas): unchanged when enough of it lies on one of them;
// otherwise moved onto the nearest screen, and shrunk to fit it when it is
// larger. An empty list of screens leaves the rectangle unchanged.
QRect fitOntoScreens(const QRect& rect, const QList<QRect>& screens);

// How much of a window must be visible on one screen to count as reachable
// (or all of it when it is smaller).
inline constexpr int kMinVisibleWidth = 100;
inline constexpr int kMinVisibleHeight = 50;

}  // namespace tamvero::app
