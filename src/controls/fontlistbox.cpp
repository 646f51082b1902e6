/*
 * Implements a font list as a QListView over a flat model, painted by a delegate. For each row the
 * delegate draws a font-type glyph from a two-row strip, then the face name, in the face itself
 * when asked, and a double line under the recent-font section. That section is the run of rows at
 * the top marked by kRecentItem and rebuilt from the registry's recent fonts. In the
 * added-fonts-only style, AddFonts keeps the main rows below it sorted. List style bits choose the
 * recent-list registration, row height and sample window, and window style bits choose the
 * selection mode. Selection, mouse, wheel, focus and visibility events drive a preview window,
 * made on first use, beside the hovered or current row.
 */
#include "controls/fontlistbox.h"

#include "controls/fontpreviewwnd.h"
#include "controls/fontregistry.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace tamvero::controls {

// ---------------------------------------------------------------- the rows

// The rows of one list: a text and its item data each. Plain storage; the
// list box decides what goes where.
class FontListModel : public QAbstractListModel {
public:
    struct Item {
        QString text;
        quint32 data = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the end give an empty QVariant instead of reading outside m_items.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Item& item = m_items[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return item.text;
        case Qt::UserRole:
            // The item data as stored: the glyph index in the kGlyphMask bits, plus kRecentItem
            // for rows of the recent-font section.
            return item.data;
        default:
            return {};
        }
    }

    const Item& at(int row) const { return m_items[std::size_t(row)]; }

    void setItems(std::vector<Item> items)
    {
        // A reset rather than row signals, since every row may change; the selection model drops
        // its selection and current index with it.
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }

    void insert(int row, Item item)
    {
        // row may equal the row count, which appends.
        beginInsertRows(QModelIndex(), row, row);
        m_items.insert(m_items.begin() + row, std::move(item));
        endInsertRows();
    }

    void remove(int row, int count = 1)
    {
        // A zero count returns before beginRemoveRows, which would otherwise get the range row to
        // row - 1.
        if (count <= 0)
            return;
        beginRemoveRows(QModelIndex(), row, row + count - 1);
        m_items.erase(m_items.begin() + row, m_items.begin() + row + count);
        endRemoveRows();
    }

    // The first row at or after `from` whose text is not less than `text`
    // in character codes; rows from `from` on are kept in that order.
    int lowerBound(int from, const QString& text) const
    {
        // A binary search, so it is right only while the rows from `from` on are sorted, as
        // AddFonts keeps them.
        const auto it = std::lower_bound(m_items.begin() + from, m_items.end(), text,
                                         [](const Item& item, const QString& t) {
                                             return QString::compare(item.text, t, Qt::CaseSensitive) < 0;
                                         });
        return int(it - m_items.begin());
    }

    // The first row at or after `from` with exactly this text, or -1.
    int findExact(int from, const QString& text) const
    {
        // A linear scan; called with the section size as `from`, it finds the main-list copy of a
        // recent font rather than the section's row.
        for (std::size_t i = std::size_t(from); i < m_items.size(); ++i)
            if (m_items[i].text == text)
                return int(i);
        return -1;
    }

private:
    std::vector<Item> m_items;
};

// ---------------------------------------------------------------- drawing

namespace {

// Counts renders that missed the pixmap cache; ownFaceRenderCount reports it.
int g_ownFaceRenders = 0;

// A row's name written in its own face, rendered once per face, height,
// colour and pixel ratio and then taken from the pixmap cache.
QPixmap ownFaceText(const QString& name, int height, const QColor& color, qreal ratio)
{
    // One multi-argument pass: chained arg() calls would also replace a
    // "%2" inside the face name, so two faces could share a key.
    const QString key = QStringLiteral("tamvero-fontrow\x1f%1\x1f%2\x1f%3\x1f%4")
                            .arg(name, QString::number(height), QString::number(color.rgba()),
                                 QString::number(ratio, 'g', QLocale::FloatingPointShortest));
    QPixmap pixmap;
    // A cache hit skips displayFont and the render.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    ++g_ownFaceRenders;
    const QFont face = displayFont(name, height);
    const QFontMetrics metrics(face);
    // The width is the name's advance plus two pixels and the height is the row height, each at
    // least 1 so the pixmap is never empty.
    const QSize size(std::max(1, metrics.horizontalAdvance(name) + 2), std::max(1, height));
    // Made in device pixels and tagged with the ratio: at 1.5, a 100 x 20 text gives a 150 x 30
    // pixmap that draws at 100 x 20.
    pixmap = QPixmap((QSizeF(size) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(face);
    painter.setPen(color);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// A 100 x 24 strip: five 20 x 12 cells per row, the normal row above the
// selected one; TrueType in cell 0, OpenType in cell 3; the key colour fills
// the rest and the top-left pixel of each row.
QImage paintStrip(const QColor& trueTypeBack, const QColor& trueTypeFront, const QColor& openType,
                  const QColor& selectedGlyph)
{
    const QColor key(255, 0, 255);
    QImage strip(CFontListBox::kStripWidth, CFontListBox::kStripHeight, QImage::Format_RGB32);
    // The key colour fills everything first; SetFontTypeBitmap later makes each pixel of a row's
    // top-left colour transparent.
    strip.fill(key);
    QPainter painter(&strip);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);  // no key-coloured fringes
    painter.setFont(font);
    const int cw = CFontListBox::kCellWidth;
    const int ch = CFontListBox::kCellHeight;
    // Row 0 uses the normal colours and row 1 uses selectedGlyph throughout. The two T's at x 3
    // and 7 overlap in cell 0, and the O lands in cell 3, starting at 3 * 20 + 4 = 64 with
    // 20-pixel cells.
    for (int row = 0; row < 2; ++row) {
        const int top = row * ch;
        const bool selected = row == 1;
        painter.setPen(selected ? selectedGlyph : trueTypeBack);
        painter.drawText(QRect(3, top, 10, ch), Qt::AlignCenter, QStringLiteral("T"));
        painter.setPen(selected ? selectedGlyph : trueTypeFront);
        painter.drawText(QRect(7, top + 1, 10, ch), Qt::AlignCenter, QStringLiteral("T"));
        painter.setPen(selected ? selectedGlyph : openType);
        painter.drawText(QRect(3 * cw + 4, top, 12, ch), Qt::AlignCenter, QStringLiteral("O"));
    }
    painter.end();
    // The top-left pixels are set to the key again after drawing, because SetFontTypeBitmap takes
    // each row's transparent colour from its pixel (0, 0).
    strip.setPixel(0, 0, key.rgb());
    strip.setPixel(0, ch, key.rgb());
    return strip;
}

}  // namespace

class FontItemDelegate : public QStyledItemDelegate {
public:
    explicit FontItemDelegate(CFontListBox& list) : QStyledItemDelegate(&list), m_list(list) {}

    // The width is the glyph cell when a strip is set, plus the text's advance and 4 pixels. The
    // height is m_itemHeight for every row, as uniform item sizes expect.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics metrics(option.font);
        const int glyph = m_list.m_hasStrip ? CFontListBox::kCellWidth : 0;
        return {glyph + metrics.horizontalAdvance(index.data().toString()) + 4, m_list.m_itemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect rect = option.rect;
        const QPalette& palette = option.palette;
        const bool enabled = m_list.isEnabled();
        // With kNoSel no row is painted as selected, even when the selection model holds one.
        const bool selected = (m_list.m_windowStyle & CFontListBox::kNoSel) == 0
                              && (option.state & QStyle::State_Selected);
        // The colour group is Disabled, else Active only while the list has the focus, so the
        // selection colours change when focus leaves.
        const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
                                           : m_list.hasFocus() ? QPalette::Active
                                                               : QPalette::Inactive;
        painter->save();
        painter->fillRect(rect, palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
        const QColor textColor = selected ? palette.color(group, QPalette::HighlightedText)
                                 : !enabled ? palette.color(QPalette::Disabled, QPalette::Text)
                                            : palette.color(group, QPalette::Text);

        const quint32 data = index.data(Qt::UserRole).toUInt();
        QRect textRect = rect;
        if (m_list.m_hasStrip) {
            const quint32 glyph = data & CFontListBox::kGlyphMask;
            // kNoGlyph and values past the strip's five cells draw no glyph, yet the text still
            // starts one cell in, so names stay aligned.
            if (glyph != CFontListBox::kNoGlyph && glyph < 5) {
                const QPoint at(rect.left(), rect.top() + (rect.height() - CFontListBox::kCellHeight) / 2);
                // A selected row takes its glyph from the strip's second row, the one drawn for
                // the highlight.
                painter->drawPixmap(at, m_list.m_glyphRows[selected ? 1 : 0],
                                    QRect(int(glyph) * CFontListBox::kCellWidth, 0, CFontListBox::kCellWidth,
                                          CFontListBox::kCellHeight));
            }
            textRect.setLeft(rect.left() + CFontListBox::kCellWidth);
        }

        const QString name = index.data().toString();
        if (m_list.m_listStyle & CFontListBox::kDrawInOwnFace) {
            // Rendered at the row's full height and this device's pixel ratio, so a screen with
            // another ratio gets its own cache entry.
            const QPixmap text = ownFaceText(name, rect.height(), textColor, painter->device()->devicePixelRatioF());
            // Clipped to textRect because the pixmap's width follows the name, not the row.
            painter->setClipRect(textRect);
            painter->drawPixmap(textRect.left(), textRect.top(), text);
            painter->setClipping(false);
        } else {
            int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
            // With tab stops, tabs are expanded and the text is not clipped to textRect.
            if (m_list.m_windowStyle & CFontListBox::kUseTabStops)
                flags |= Qt::TextExpandTabs | Qt::TextDontClip;
            painter->setFont(option.font);
            painter->setPen(textColor);
            painter->drawText(textRect, flags, name);
        }

        // Two lines below the last row of the recent-font section.
        if (data & CFontListBox::kRecentItem) {
            const int next = index.row() + 1;
            // Drawn only on the last recent row: the next row is past the end or is not marked
            // recent.
            if (next >= m_list.count() || !(m_list.itemData(next) & CFontListBox::kRecentItem)) {
                // The lines sit from the font height: with a height of 16 they are 13 and 15
                // pixels below the row top.
                const int y = rect.top() + QFontMetrics(option.font).height() - 3;
                painter->setPen(palette.color(group, QPalette::Text));
                painter->drawLine(rect.left(), y, rect.right(), y);
                painter->drawLine(rect.left(), y + 2, rect.right(), y + 2);
            }
        }

        // The focus frame is drawn over the row's own background colour, highlight or base.
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.initFrom(&m_list);
            focus.rect = rect;
            focus.backgroundColor = palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            m_list.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, &m_list);
        }
        painter->restore();
    }

private:
    CFontListBox& m_list;
};

// ---------------------------------------------------------------- the list

CFontListBox::CFontListBox(QWidget* parent, platform::CFontRegistry* registry)
    : QListView(parent),
      m_registry(registry ? *registry : fontRegistry()),
      m_model(new FontListModel(this))
{
    setModel(m_model);
    setItemDelegate(new FontItemDelegate(*this));
    setUniformItemSizes(true);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Mouse tracking on the viewport delivers moves with no button pressed, which the sample
    // window follows.
    viewport()->setMouseTracking(true);
    // The selection mode and row height follow the style fields' initial values.
    applySelectionMode();
    updateItemHeight();
    // A double-click emits fontsActivated, as Return and Enter do in keyPressEvent.
    connect(this, &QAbstractItemView::doubleClicked, this, &CFontListBox::fontsActivated);
}

CFontListBox::CFontListBox(quint32 listStyle, const QString& listName, QWidget* parent,
                           platform::CFontRegistry* registry)
    : CFontListBox(parent, registry)
{
    // The recent-list kind comes from the name: empty for the list's own, the registry's global
    // name for the shared list, any other for a named list. Whatever recent bits listStyle held
    // are replaced.
    quint32 recent = kRecentNamedList;
    if (listName.isEmpty())
        recent = kRecentOwnList;
    else if (listName == platform::CFontRegistry::kGlobalListName)
        recent = kRecentGlobalList;
    m_listName = listName;
    m_listStyle = (listStyle & ~kRecentBits) | recent;
    // Registered at once, so the first rebuildRecentSection can read this list's recent fonts.
    registerRecentList();
    updateItemHeight();
}

CFontListBox::~CFontListBox()
{
    // The registry is told the list is gone; this runs even for a list that was never registered.
    m_registry.unregisterList(this);
}

QImage CFontListBox::GetDefaultFontTypeBitmap()
{
    // Painted on the first call and kept; each call returns that same image.
    static const QImage strip =
        paintStrip(QColor(0x80, 0x80, 0x80), QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00), Qt::white);
    return strip;
}

QImage CFontListBox::programFontTypeBitmap()
{
    static const QImage strip =
        paintStrip(QColor(0x90, 0x90, 0x90), QColor(0x10, 0x40, 0xA0), QColor(0x10, 0x80, 0x30), Qt::white);
    return strip;
}

int CFontListBox::ownFaceRenderCount()
{
    return g_ownFaceRenders;
}

// Every font passes these filters here.
bool CFontListBox::acceptFontForFill(const platform::FontEntry&) const { return true; }
bool CFontListBox::acceptFontForRecentSection(const platform::FontEntry&) const { return true; }
bool CFontListBox::acceptFontForRemoval(const platform::FontEntry&) const { return true; }
bool CFontListBox::acceptFontForRecentRemoval(const platform::FontEntry&) const { return true; }

void CFontListBox::InitFontList()
{
    // The strip is set first, so the fill and the row height already count the glyph cell.
    SetFontTypeBitmap(GetDefaultFontTypeBitmap());
    FillFontList();
    if (m_preview)
        m_preview->SetMaxSelectedFonts(CFontPreviewWnd::kDefaultMaxSelected);
}

void CFontListBox::FillFontList()
{
    // An added-fonts-only list is left as it is; AddFonts fills it instead.
    if (m_listStyle & kAddedFontsOnly)
        return;
    std::vector<FontListModel::Item> items;
    items.reserve(std::size_t(m_registry.count()));
    for (const platform::FontEntry& entry : m_registry.entries()) {
        if (acceptFontForFill(entry))
            items.push_back({entry.faceName, quint32(entry.glyphIndex) & kGlyphMask});
    }
    m_model->setItems(std::move(items));
    // setItems removed the old section, so it is rebuilt; only names that are also in the new main
    // rows get into it.
    rebuildRecentSection();
    updateItemHeight();
}

bool CFontListBox::SetFontTypeBitmap(const QImage& strip)
{
    // Only an image of exactly kStripWidth by kStripHeight is taken; anything else leaves the
    // current strip and returns false.
    if (strip.isNull() || strip.width() != kStripWidth || strip.height() != kStripHeight)
        return false;
    for (int row = 0; row < 2; ++row) {
        QImage cells = strip.copy(0, row * kCellHeight, kStripWidth, kCellHeight)
                           .convertToFormat(QImage::Format_ARGB32);
        // Each row's colour key is its own top-left pixel, and every pixel of exactly that colour
        // becomes fully transparent.
        const QRgb transparent = cells.pixel(0, 0);
        for (int y = 0; y < cells.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(cells.scanLine(y));
            for (int x = 0; x < cells.width(); ++x)
                if (line[x] == transparent)
                    line[x] = qRgba(0, 0, 0, 0);
        }
        // Index 0 holds the normal row and index 1 the selected one, as the delegate picks them.
        m_glyphRows[std::size_t(row)] = QPixmap::fromImage(cells);
    }
    m_hasStrip = true;
    updateItemHeight();
    viewport()->update();
    return true;
}

bool CFontListBox::SetFontTypeBitmap(const QString& imagePath)
{
    return SetFontTypeBitmap(QImage(imagePath));
}

QString CFontListBox::recentListKey() const
{
    // The registry key of this list's recent fonts: the global name, this list's own name, or an
    // empty text for its own list and for any other bits.
    switch (m_listStyle & kRecentBits) {
    case kRecentGlobalList:
        return platform::CFontRegistry::kGlobalListName;
    case kRecentNamedList:
        return m_listName;
    default:
        return QString();
    }
}

void CFontListBox::registerRecentList()
{
    const quint32 bits = m_listStyle & kRecentBits;
    // Any other value of the bits leaves the list unregistered, and m_registered gates every read
    // of recent fonts.
    if (bits == kRecentOwnList || bits == kRecentGlobalList || bits == kRecentNamedList) {
        m_registry.registerList(this, recentListKey());
        m_registered = true;
    } else {
        m_registry.unregisterList(this);
        m_registered = false;
    }
}

quint32 CFontListBox::SetListStyle(quint32 listStyle)
{
    const quint32 previous = m_listStyle;
    m_listStyle = listStyle;
    if (m_preview)
        m_preview->SetListStyle(listStyle);
    const quint32 oldRecent = previous & kRecentBits;
    const quint32 newRecent = listStyle & kRecentBits;
    // A named list registers again too: its registration may carry another
    // name or be missing.
    if (oldRecent != newRecent || newRecent == kRecentNamedList)
        registerRecentList();
    // Rebuilt even when the recent bits did not change, since the registration may now give
    // another set of names.
    rebuildRecentSection();
    updateItemHeight();
    const bool addedOnlyBefore = (previous & kAddedFontsOnly) != 0;
    const bool addedOnlyNow = (listStyle & kAddedFontsOnly) != 0;
    // Leaving the added-only style fills the list from the registry; entering it clears every row,
    // recent section included, for AddFonts to fill.
    if (addedOnlyBefore && !addedOnlyNow)
        FillFontList();
    else if (!addedOnlyBefore && addedOnlyNow)
        ResetContent();
    viewport()->update();
    // A sample already on screen is shown again at its place with its font, so it follows the new
    // style.
    if (m_preview && m_previewPlaced && hasFocus() && m_preview->isVisible())
        m_preview->ShowAt(m_previewPos, m_preview->shownFont(), true);
    return previous;
}

void CFontListBox::applySelectionMode()
{
    // kNoSel wins over kExtendedSel, which wins over kMultipleSel; with none of them set, the mode
    // is single.
    SelectionMode mode = SingleSelection;
    if (m_windowStyle & kNoSel)
        mode = NoSelection;
    else if (m_windowStyle & kExtendedSel)
        mode = ExtendedSelection;
    else if (m_windowStyle & kMultipleSel)
        mode = MultiSelection;
    // An unchanged mode returns early and keeps the selection.
    if (mode == selectionMode())
        return;
    // The current index is read before setSelectionMode, so single mode can select it again
    // afterwards.
    const QModelIndex current = currentIndex();
    setSelectionMode(mode);
    if (!selectionModel())
        return;
    if (mode == NoSelection) {
        selectionModel()->clearSelection();
    } else if (mode == SingleSelection) {
        // One selected row at most: the current one.
        selectionModel()->clearSelection();
        if (current.isValid())
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    }
}

bool CFontListBox::ModifyListStyle(quint32 removeStyles, quint32 addStyles)
{
    // Bits in both masks end up set, since adding comes after removing.
    const quint32 next = (m_windowStyle & ~removeStyles) | addStyles;
    if (next == m_windowStyle)
        return false;
    m_windowStyle = next;
    applySelectionMode();
    // The preview is given m_listStyle again, not the window style.
    if (m_preview)
        m_preview->SetListStyle(m_listStyle);
    viewport()->update();
    return true;
}

int CFontListBox::recentSectionSize() const
{
    int rows = 0;
    // The section ends at the first row without kRecentItem, so the marked rows must stay together
    // at the top.
    while (rows < count() && (m_model->at(rows).data & kRecentItem))
        ++rows;
    return rows;
}

void CFontListBox::rebuildRecentSection()
{
    const int oldSize = recentSectionSize();
    QStringList wanted;
    if (m_registered) {
        for (const QString& name : m_registry.recentFonts(this)) {
            const platform::FontEntry* entry = m_registry.find(name);
            // A recent font stays only when the registry knows it, the hook accepts it and a copy
            // exists in the main rows. Of 3 recent names, one missing from the list leaves a
            // section of 2 rows.
            if (entry && acceptFontForRecentSection(*entry) && m_model->findExact(oldSize, name) >= 0)
                wanted.append(name);
        }
    }
    // No section before and none wanted: the rows and the selection stay untouched.
    if (oldSize == 0 && wanted.isEmpty())
        return;
    // The selection and the current row are read by name first, because removing and inserting at
    // the top moves every row index.
    const QStringList selected = selectedTexts();
    const QString current = currentIndex().isValid() ? text(currentIndex().row()) : QString();
    m_model->remove(0, oldSize);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const platform::FontEntry* entry = m_registry.find(wanted[i]);
        // entry is not null, since each wanted name was found in the registry just above.
        m_model->insert(int(i), {wanted[i], (quint32(entry->glyphIndex) & kGlyphMask) | kRecentItem});
    }
    // The selection is kept by name: the first row of each name.
    for (const QString& name : selected)
        if (const int row = m_model->findExact(0, name); row >= 0)
            selectionModel()->select(m_model->index(row), QItemSelectionModel::Select);
    // The current index is set without touching the selection just restored.
    if (const int row = current.isEmpty() ? -1 : m_model->findExact(0, current); row >= 0)
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
}

void CFontListBox::updateItemHeight()
{
    const QFontMetrics metrics(font());
    int height = metrics.height();
    if (!(m_listStyle & (kDrawInOwnFace | kRecentBits | kFullItemHeight))) {
        // Without the full height the row leaves out the font's internal leading.
        const int internalLeading = std::max(0, metrics.height() - QFontInfo(font()).pixelSize());
        height -= internalLeading;
    }
    // Never shorter than a glyph cell, so the strip's cells fit.
    height = std::max(height, kCellHeight);
    if (height == m_itemHeight)
        return;
    m_itemHeight = height;
    // Only a real change schedules a relayout.
    scheduleDelayedItemsLayout();
}

bool CFontListBox::AddFontByName(const QString& faceName)
{
    // True when the name was accepted, even when it was already listed.
    return AddFonts({faceName}) > 0;
}

int CFontListBox::AddFonts(const QStringList& faceNames)
{
    // Only an added-fonts-only list takes added fonts; otherwise 0.
    if (!(m_listStyle & kAddedFontsOnly))
        return 0;
    const QStringList recent = m_registered ? m_registry.recentFonts(this) : QStringList();
    int handled = 0;
    bool recentTouched = false;
    for (const QString& name : faceNames) {
        const platform::FontEntry* entry = m_registry.find(name);
        if (!entry || !acceptFontForFill(*entry))
            continue;
        // handled counts accepted names, duplicates included: with A, A and an unknown X it
        // returns 2 and inserts A once.
        ++handled;
        // Searched only below the recent section, where rows are ordered by character code, so
        // "Zeta" comes before "alpha".
        const int row = m_model->lowerBound(recentSectionSize(), name);
        if (row < count() && text(row) == name)
            continue;
        m_model->insert(row, {name, quint32(entry->glyphIndex) & kGlyphMask});
        // An added name in this list's recent fonts may now qualify for the section, so the
        // section is rebuilt once after the loop.
        recentTouched = recentTouched || recent.contains(name);
    }
    if (recentTouched)
        rebuildRecentSection();
    viewport()->update();
    return handled;
}

int CFontListBox::RemoveSelectedFonts()
{
    if (!(m_listStyle & kAddedFontsOnly) || !selectionModel())
        return 0;
    const int sectionEnd = recentSectionSize();
    const QStringList recent = m_registered ? m_registry.recentFonts(this) : QStringList();
    // Rows to delete: each selected row below the recent-font section; a
    // selected copy in the section stands for its row below.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        int row = index.row();
        // A selected row in the section stands for its main copy; one without a copy is skipped.
        if (row < sectionEnd)
            row = m_model->findExact(sectionEnd, text(row));
        if (row < 0)
            continue;
        const platform::FontEntry* entry = m_registry.find(text(row));
        if (entry && acceptFontForRemoval(*entry))
            rows.insert(row);
    }
    bool recentTouched = false;
    // Repaints are held back during the removals and allowed again after them.
    setUpdatesEnabled(false);
    // Removing from the highest row down leaves the lower rows still to remove at their indexes.
    for (const int row : rows) {
        recentTouched = recentTouched || recent.contains(text(row));
        m_model->remove(row);
    }
    setUpdatesEnabled(true);
    if (recentTouched)
        rebuildRecentSection();
    // The count is of distinct rows: a font selected both in the section and below it counts once.
    return int(rows.size());
}

void CFontListBox::ResetContent()
{
    m_model->setItems({});
}

int CFontListBox::HasSelection() const
{
    if (!selectionModel())
        return 0;
    const int selected = int(selectionModel()->selectedRows().size());
    // Multiple, extended and no-selection styles return the count; the single style returns 0 or
    // 1.
    if (m_windowStyle & (kMultipleSel | kExtendedSel | kNoSel))
        return selected;
    return selected > 0 ? 1 : 0;
}

int CFontListBox::count() const
{
    return m_model->rowCount();
}

QString CFontListBox::text(int row) const
{
    return row >= 0 && row < count() ? m_model->at(row).text : QString();
}

quint32 CFontListBox::itemData(int row) const
{
    return row >= 0 && row < count() ? m_model->at(row).data : 0;
}

QStringList CFontListBox::texts() const
{
    QStringList all;
    all.reserve(count());
    for (int row = 0; row < count(); ++row)
        all.append(m_model->at(row).text);
    return all;
}

QStringList CFontListBox::selectedTexts() const
{
    QStringList texts;
    if (!selectionModel())
        return texts;
    QModelIndexList rows = selectionModel()->selectedRows();
    // Sorted by row, since selectedRows() follows the selection's ranges, not row order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        texts.append(text(index.row()));
    return texts;
}

void CFontListBox::selectRow(int row, bool extend)
{
    if (row < 0 || row >= count() || selectionMode() == NoSelection)
        return;
    const QModelIndex index = m_model->index(row);
    const bool single = selectionMode() == SingleSelection;
    // extend adds to the selection only in multiple or extended mode; single mode always replaces
    // it.
    selectionModel()->setCurrentIndex(index, extend && !single ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::ClearAndSelect);
}

// ---------------------------------------------------------------- the sample window

CFontPreviewWnd& CFontListBox::preview()
{
    // Made on first use as a child of the list, and given the current style and selection when
    // made.
    if (!m_preview) {
        m_preview = new CFontPreviewWnd(m_registry, this);
        m_preview->SetListStyle(m_listStyle);
        collectSelectedFonts();
    }
    return *m_preview;
}

void CFontListBox::hidePreview()
{
    if (m_preview)
        m_preview->hide();
}

void CFontListBox::collectSelectedFonts()
{
    if (m_preview)
        m_preview->SetSelectedFonts(selectedTexts());
}

int CFontListBox::firstVisibleRow() const
{
    const QModelIndex top = indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

void CFontListBox::updateSampleWindow(const QPoint& viewportPos)
{
    if (!(m_listStyle & kUseSampleWindow) || !isVisible()) {
        hidePreview();
        return;
    }
    // An inactive window leaves the sample as it is; ActivationChange hides it.
    if (!isActiveWindow())
        return;
    const bool follow = (m_listStyle & kSampleFollowsMouse) != 0;
    // Outside the viewport, or with kNoSel unless the sample follows the mouse, the sample is
    // hidden.
    if (!viewport()->rect().contains(viewportPos) || ((m_windowStyle & kNoSel) && !follow)) {
        hidePreview();
        return;
    }
    // Following the mouse takes the row under the cursor; otherwise the current row is used.
    const int row = follow ? indexAt(viewportPos).row() : currentIndex().row();
    if (row < 0)
        return;
    const int first = firstVisibleRow();
    // fitting counts whole rows after the first: a 200-pixel viewport with 20-pixel rows gives 9,
    // so rows first to first + 9 can show a sample.
    const int fitting = (viewport()->height() - m_itemHeight) / m_itemHeight;
    if (row < first || row > first + fitting)
        return;
    // Placed 5 pixels right of the list, at the row's lower edge: with first 4 and row 6, that is
    // 3 row heights down.
    m_previewPos = mapToGlobal(QPoint(width() + 5, m_itemHeight * (row - first + 1)));
    m_previewPlaced = true;
    preview().ShowAt(m_previewPos, text(row));
}

void CFontListBox::updateFromCursor()
{
    // The cursor position is turned into viewport coordinates, since the mouse may not have moved
    // while rows scrolled under it.
    if (m_listStyle & kUseSampleWindow)
        updateSampleWindow(viewport()->mapFromGlobal(QCursor::pos()));
}

void CFontListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    // The preview's font set follows the selection first; then the sample moves to the row under
    // the cursor or to the current row.
    collectSelectedFonts();
    updateFromCursor();
    Q_EMIT fontSelectionChanged();
}

void CFontListBox::keyPressEvent(QKeyEvent* event)
{
    // Only Return, Enter and Delete with no modifier are taken here; every other key goes to
    // QListView.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        Q_EMIT fontsActivated();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        Q_EMIT deleteRequested();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CFontListBox::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    if (m_listStyle & kUseSampleWindow)
        updateSampleWindow(event->position().toPoint());
}

void CFontListBox::wheelEvent(QWheelEvent* event)
{
    QListView::wheelEvent(event);
    updateFromCursor();
}

bool CFontListBox::viewportEvent(QEvent* event)
{
    // Leaving the viewport hides the sample, and the event still goes on to QListView.
    if (event->type() == QEvent::Leave)
        hidePreview();
    return QListView::viewportEvent(event);
}

void CFontListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Showing the list again brings back a sample placed earlier, only while the list has the
    // focus.
    if (m_preview && m_previewPlaced && hasFocus() && (m_listStyle & kUseSampleWindow))
        m_preview->ShowAt(m_previewPos, m_preview->shownFont());
}

void CFontListBox::hideEvent(QHideEvent* event)
{
    // The sample is hidden before the base class hides the list.
    hidePreview();
    QListView::hideEvent(event);
}

void CFontListBox::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // A new font changes the metrics that the row height comes from.
        updateItemHeight();
        break;
    case QEvent::ActivationChange:
        // A floating sample must not stay behind when another window is activated.
        if (!isActiveWindow())
            hidePreview();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled())
            hidePreview();
        viewport()->update();
        break;
    default:
        break;
    }
}

}  // namespace tamvero::controls
