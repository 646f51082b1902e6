#include "controls/windowfit.h"

#include "controls/applicationfilter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace tamvero::controls {

namespace {

// The frame assumed for a window the window manager has not framed yet: a
// title bar and thin borders, in device-independent pixels.
constexpr QMargins kAssumedFrame(4, 30, 4, 4);
// Lists ask for room for all their columns, but make a window no wider than
// this share of the room: lists scroll sideways anyway, and a window as wide
// as the screen only for a list's last columns is in the way.
constexpr double kListShareOfRoom = 0.75;
// Growing stops after this many rounds even if some part still asks for
// more (parts whose wishes grow with the room they get).
constexpr int kGrowRounds = 4;
const char* const kFittedProperty = "tamveroWindowFitted";

QSize atLeastZero(QSize size) { return size.expandedTo(QSize(0, 0)); }

// The horizontal header of a list view, when it shows one.
const QHeaderView* columnHeader(const QAbstractItemView* view)
{
    if (const auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->isHeaderHidden() ? nullptr : tree->header();
    return nullptr;
}

// How much wider and taller the window must be before every part shows its
// contents in full: tab rows without scroll arrows, scrolled pages without
// scrolling, lists with all their columns (within listWidthLimit, the
// widest the window may become for its lists).
QSize contentShortfall(const QWidget* window, int listWidthLimit)
{
    QSize need(0, 0);
    const auto grow = [&need](int dx, int dy) {
        need = need.expandedTo(QSize(dx, dy));
    };
    for (const QTabBar* tabs : window->findChildren<QTabBar*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const bool horizontal = tabs->shape() == QTabBar::RoundedNorth || tabs->shape() == QTabBar::RoundedSouth
                                || tabs->shape() == QTabBar::TriangularNorth
                                || tabs->shape() == QTabBar::TriangularSouth;
        if (horizontal)
            grow(tabs->sizeHint().width() - tabs->width(), 0);
    }
    for (const QScrollArea* area : window->findChildren<QScrollArea*>()) {
        const QWidget* page = area->widget();
        if (!page || !area->widgetResizable() || !area->isVisibleTo(window))
            continue;
        const QSize wanted = page->sizeHint().expandedTo(page->minimumSizeHint());
        grow(wanted.width() - area->viewport()->width(), wanted.height() - area->viewport()->height());
    }
    for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        const QHeaderView* header = columnHeader(view);
        if (!header || !view->isVisibleTo(window) || !header->isVisibleTo(window))
            continue;
        int columns = 0;
        for (int i = 0; i < header->count(); ++i) {
            if (!header->isSectionHidden(i))
                columns += header->sectionSize(i);
        }
        grow(qMin(columns - view->viewport()->width(), listWidthLimit - window->width()), 0);
    }
    return need;
}

// Moves rect (a window's client rectangle) as little as needed to lie
// inside room; a rect larger than room keeps its top-left corner in it.
QRect keptInside(QRect rect, const QRect& room)
{
    if (rect.right() > room.right())
        rect.moveRight(room.right());
    if (rect.bottom() > room.bottom())
        rect.moveBottom(room.bottom());
    if (rect.left() < room.left())
        rect.moveLeft(room.left());
    if (rect.top() < room.top())
        rect.moveTop(room.top());
    return rect;
}

QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins real(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    // A frame thinner than a title bar has not been made by a window
    // manager yet (or is a platform's stand-in): assume one.
    return real.top() >= kAssumedFrame.top() ? real : kAssumedFrame;
}

// Places the window's client rectangle; move() takes the frame's corner.
void placeClient(QWidget* window, const QRect& client)
{
    const QMargins margins = frameMargins(window);
    window->resize(client.size());
    window->move(client.topLeft() - QPoint(margins.left(), margins.top()));
}

// Resizes the window round by round until its parts show their contents or
// the room is reached. The window must have been laid out (shown, or in its
// Show event) for its parts to tell what they lack.
QSize grownSize(QWidget* window, QSize size, const QSize& limit)
{
    size = size.boundedTo(limit);
    for (int round = 0; round < kGrowRounds; ++round) {
        window->resize(size);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize lack = contentShortfall(window, int(limit.width() * kListShareOfRoom));
        const QSize next = (size + atLeastZero(lack)).boundedTo(limit);
        if (next == size)
            break;
        size = next;
    }
    return size;
}

const QScreen* screenOf(const QWidget* window)
{
    if (const QWidget* parent = window->parentWidget(); parent && parent->window()->isVisible())
        return parent->window()->screen();
    if (const QScreen* own = window->screen())
        return own;
    return QGuiApplication::primaryScreen();
}

bool fitsOnFirstShow(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;  // menus, pop-ups, tool tips, splash screens
    if (qobject_cast<const QMainWindow*>(window) || qobject_cast<const QMessageBox*>(window))
        return false;
    return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// A file dialog's list reads its folder after the dialog is shown: each time
// a folder is read, the columns after the name are made as wide as their
// texts (sizes, types, dates) and the dialog grows to show them where the
// screen has room.
void fitFileDialogColumns(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    const auto fitColumns = [dialog, view] {
        for (int column = 1; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
        growWindowToContents(dialog);
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view, fitColumns] {
        QTimer::singleShot(0, view, fitColumns);  // after the view has taken the rows
    });
}

class WindowFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The Show event comes after the window and its children are laid
        // out at their first size and before the window is mapped.
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || window->property(kFittedProperty).toBool() || !fitsOnFirstShow(window))
            return false;
        window->setProperty(kFittedProperty, true);
        fitWindowToContents(window);
        if (auto* files = qobject_cast<QFileDialog*>(window))
            fitFileDialogColumns(files);
        return false;
    }
};

}  // namespace

QRect windowRoom(const QWidget* window, const QRect& available)
{
    return available.marginsRemoved(frameMargins(window));
}

void fitWindowToContents(QWidget* window, const QRect& available)
{
    const QRect room = windowRoom(window, available);
    QSize start = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    start = start.expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    const QSize size = grownSize(window, start, room.size().expandedTo(window->minimumSize()));

    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || !parent->isVisible()) {
        // A window of its own is placed by the window manager, which knows
        // its frame and what else is on the screen.
        window->resize(size);
        return;
    }
    QRect client(QPoint(), size);
    client.moveCenter(parent->frameGeometry().center());
    placeClient(window, keptInside(client, room));
}

void fitWindowToContents(QWidget* window)
{
    if (const QScreen* screen = screenOf(window))
        fitWindowToContents(window, screen->availableGeometry());
}

void growWindowToContents(QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen || !window->isVisible())
        return;
    const QRect room = windowRoom(window, screen->availableGeometry());
    const QRect before = window->geometry();
    const QSize limit = room.size().expandedTo(before.size());
    const QSize lack = contentShortfall(window, int(limit.width() * kListShareOfRoom));
    const QSize size = grownSize(window, before.size() + atLeastZero(lack), limit);
    if (size == before.size())
        return;
    placeClient(window, keptInside(QRect(before.topLeft(), size), room));
}

void installWindowFitter() { installApplicationFilterOnce<WindowFitter>(); }

// ---- ScrollingPageArea --------------------------------------------------------------------

ScrollingPageArea::ScrollingPageArea(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

QSize ScrollingPageArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    QSize page = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QSize(0, 0);
    return page + QSize(frame, frame);
}

QSize ScrollingPageArea::minimumSizeHint() const { return QAbstractScrollArea::minimumSizeHint(); }

}  // namespace tamvero::controls
