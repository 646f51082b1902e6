#pragma once
// Sizing and placing top-level windows from their filled contents.
//
// A window gets the size its contents ask for: its size hint (or the size
// the program gave it), grown until every tab row shows all its tabs, every
// scrolled page shows without scrolling and every list shows all its
// columns (lists widen a window to three quarters of the room at most; past
// that they scroll sideways). File dialogs also widen their size, type and
// date columns to their texts once their folder is read. That size is
// bounded to the room of the screen (its available geometry less the window
// manager's frame), and a window with a parent window is centred on it,
// wholly inside that room; a window of its own is placed by the window
// manager.
//
// The window's minimum size is not changed: a window whose minimum is
// larger than the room still overflows it. Pages that can be taller than a
// small screen therefore sit in a ScrollingPageArea, which keeps the
// window's minimum small and scrolls the page instead.
//
// installWindowFitter() applies this to every top-level window and dialog
// of the program when it is first shown; the main window (which restores
// its own placement), message boxes (which size themselves to their text),
// menus, pop-ups and tool tips are left alone.
#include <QRect>
#include <QScrollArea>

class QWidget;

namespace tamvero::controls {

// Gives window the size of its contents bounded to the room that
// `available` (a screen's available geometry) leaves, and centres it on its
// parent window inside that room (a window without one is only sized).
void fitWindowToContents(QWidget* window, const QRect& available);
// The same on the available geometry of the screen the window belongs to
// (its parent window's, else its own, else the primary screen's).
void fitWindowToContents(QWidget* window);

// Grows a shown window as far as its contents ask and the room allows,
// moving it only as far as it must to stay inside the room; never shrinks
// it. For windows whose contents grow after they are shown (a property
// sheet making a page on its first showing).
void growWindowToContents(QWidget* window);

// The room a screen's available geometry leaves a window of this program:
// the geometry less the frame the window manager puts around the window
// (its real frame once it has one, else a title bar and thin borders).
QRect windowRoom(const QWidget* window, const QRect& available);

// Fits every top-level window and dialog of the application on its first
// showing (see above). Installed once at start-up; later calls do nothing.
void installWindowFitter();

// A scroll area for pages of a window: its size hint is its page's whole
// size hint (a plain QScrollArea caps it), its minimum is small, so the
// window is as large as the page asks where the screen has room and scrolls
// the page where it has not. The page follows the area's width and height
// (widget-resizable) and is never squeezed below its own minimum size.
class ScrollingPageArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollingPageArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace tamvero::controls
