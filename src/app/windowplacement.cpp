/*
 * Stores a window's placement in a profile as nine named integers, reads it back, and moves a
 * restored rectangle onto a screen when too little of it would be visible. Each value's name is
 * the prefix, an underscore and a field name. The normal rectangle is kept as four edges with
 * exclusive right and bottom. normalRect turns those edges into a QRect, clamping them because
 * they come from a file. fitOntoScreens keeps a rectangle that is reachable on any screen as it
 * is; otherwise it picks the screen nearest the rectangle's centre, then shrinks the rectangle and
 * shifts it inside that screen.
 */
#include "app/windowplacement.h"

#include <cstdint>
#include <limits>

namespace tamvero::app {
namespace {

// Stored values come from a file; beyond this they cannot be a real window.
constexpr std::int64_t kMaxCoordinate = std::numeric_limits<int>::max() / 4;

QString name(const QString& prefix, const char* field)
{
    // With prefix "Main" and field "showCmd" the name is "Main_showCmd".
    return prefix + u'_' + QLatin1StringView(field);
}

// Squared distance between a rectangle's centre and the nearest point of
// a screen; 64-bit so that far-away stored values cannot overflow.
std::int64_t distanceToScreen(const QRect& rect, const QRect& screen)
{
    // Left plus right is summed in 64 bits because two coordinates near the int limit would
    // overflow in int.
    const std::int64_t cx = (std::int64_t(rect.left()) + rect.right()) / 2;
    const std::int64_t cy = (std::int64_t(rect.top()) + rect.bottom()) / 2;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    // Along an axis where the centre lies within the screen, dx or dy stays 0, so a centre inside
    // the screen gives distance 0.
    if (cx < screen.left())
        dx = screen.left() - cx;
    else if (cx > screen.right())
        dx = cx - screen.right();
    if (cy < screen.top())
        dy = screen.top() - cy;
    else if (cy > screen.bottom())
        dy = cy - screen.bottom();
    // Left squared because fitOntoScreens only compares distances and never needs the root.
    return dx * dx + dy * dy;
}

bool reachableOn(const QRect& rect, const QRect& screen)
{
    const QRect visible = rect.intersected(screen);
    if (visible.isEmpty())
        return false;
    // A window smaller than the minimum must be wholly visible along that axis: a 60-wide window
    // needs all 60 columns on the screen, while a 300-wide one needs 100.
    return visible.width() >= qMin(rect.width(), kMinVisibleWidth)
           && visible.height() >= qMin(rect.height(), kMinVisibleHeight);
}

}  // namespace

QRect WindowPlacement::normalRect() const
{
    if (!hasNormalRect())
        return {};
    // The stored edges can be any ints. With left -2000000000 and right 2000000000, the width of
    // 4000000000 only fits in 64 bits, and bounded then clamps it to a quarter of the int range.
    const std::int64_t width = std::int64_t(normalRight) - normalLeft;
    const std::int64_t height = std::int64_t(normalBottom) - normalTop;
    const auto bounded = [](std::int64_t v) {
        return int(qBound(-kMaxCoordinate, v, kMaxCoordinate));
    };
    return QRect(bounded(normalLeft), bounded(normalTop), bounded(width), bounded(height));
}

void WindowPlacement::setNormalRect(const QRect& rect)
{
    normalLeft = rect.left();
    normalTop = rect.top();
    // Edges are stored exclusive. A QRect at 10,20 of size 100 x 50 gives right 110 and bottom 70,
    // where QRect::right() would answer 109.
    normalRight = rect.left() + rect.width();
    normalBottom = rect.top() + rect.height();
}

WindowPlacement readWindowPlacement(const platform::ProfileStore& profile, const QString& section,
                                    const QString& prefix)
{
    WindowPlacement wp;
    // Missing values take the defaults, so an empty profile reads as a normal show command with an
    // all-zero rectangle, which hasNormalRect rejects.
    wp.showCmd = profile.getProfileInt(section, name(prefix, "showCmd"), kShowNormal);
    wp.ptMinPosition = QPoint(profile.getProfileInt(section, name(prefix, "ptMinPosition.x"), 0),
                              profile.getProfileInt(section, name(prefix, "ptMinPosition.y"), 0));
    wp.ptMaxPosition = QPoint(profile.getProfileInt(section, name(prefix, "ptMaxPosition.x"), 0),
                              profile.getProfileInt(section, name(prefix, "ptMaxPosition.y"), 0));
    wp.normalTop = profile.getProfileInt(section, name(prefix, "rcNormalPosition.top"), 0);
    wp.normalLeft = profile.getProfileInt(section, name(prefix, "rcNormalPosition.left"), 0);
    wp.normalRight = profile.getProfileInt(section, name(prefix, "rcNormalPosition.right"), 0);
    wp.normalBottom = profile.getProfileInt(section, name(prefix, "rcNormalPosition.bottom"), 0);
    return wp;
}

void writeWindowPlacement(platform::ProfileStore& profile, const QString& section,
                          const QString& prefix, const WindowPlacement& wp)
{
    profile.writeProfileInt(section, name(prefix, "showCmd"), wp.showCmd);
    profile.writeProfileInt(section, name(prefix, "ptMinPosition.x"), wp.ptMinPosition.x());
    profile.writeProfileInt(section, name(prefix, "ptMinPosition.y"), wp.ptMinPosition.y());
    profile.writeProfileInt(section, name(prefix, "ptMaxPosition.x"), wp.ptMaxPosition.x());
    profile.writeProfileInt(section, name(prefix, "ptMaxPosition.y"), wp.ptMaxPosition.y());
    profile.writeProfileInt(section, name(prefix, "rcNormalPosition.top"), wp.normalTop);
    profile.writeProfileInt(section, name(prefix, "rcNormalPosition.left"), wp.normalLeft);
    profile.writeProfileInt(section, name(prefix, "rcNormalPosition.right"), wp.normalRight);
    profile.writeProfileInt(section, name(prefix, "rcNormalPosition.bottom"), wp.normalBottom);
}

QRect fitOntoScreens(const QRect& rect, const QList<QRect>& screens)
{
    // With no screens there is nothing to fit against, and an empty rectangle has nothing to
    // place; both are returned unchanged.
    if (screens.isEmpty() || rect.isEmpty())
        return rect;
    for (const QRect& screen : screens) {
        if (reachableOn(rect, screen))
            return rect;
    }
    // The search starts at the first screen and replaces it only on a strictly smaller distance,
    // so on a tie the earlier screen wins.
    const QRect* nearest = &screens.front();
    std::int64_t best = distanceToScreen(rect, *nearest);
    for (const QRect& screen : screens) {
        const std::int64_t distance = distanceToScreen(rect, screen);
        if (distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    // The top-left is kept and the size is clipped to the screen's. The far edges are pulled in
    // first and the near edges last, so the left and top always end on the screen. For a 1920 x
    // 1080 screen at 0,0 and an 800 x 600 rectangle at 2500,100, the rectangle moves so its right
    // edge is at 1919, leaving its left at 1120.
    QRect fitted(rect.topLeft(), rect.size().boundedTo(nearest->size()));
    if (fitted.right() > nearest->right())
        fitted.moveRight(nearest->right());
    if (fitted.bottom() > nearest->bottom())
        fitted.moveBottom(nearest->bottom());
    if (fitted.left() < nearest->left())
        fitted.moveLeft(nearest->left());
    if (fitted.top() < nearest->top())
        fitted.moveTop(nearest->top());
    return fitted;
}

}  // namespace tamvero::app
