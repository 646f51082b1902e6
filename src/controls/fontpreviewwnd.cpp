/*
 * Lays out and paints the floating font sample window. The three setters and ShowAt mark the
 * layout stale only when a value really changes. ShowAt then rebuilds the rows through
 * layoutContent, which also sizes the window to fit them. paintEvent draws from the stored rows
 * and row height, and an empty row list hides the window instead of showing it.
 */
#include "controls/fontpreviewwnd.h"

#include "controls/fontregistry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace tamvero::controls {
namespace {

// Extra width beyond the widest row and extra height beyond the rows: the
// margins, the border and the separating line.
constexpr int kExtraWidth = 9;
// Without a separator the height loses kSeparatorRoom, so a window of rows alone carries 14 - 5 =
// 9 pixels beyond its rows.
constexpr int kExtraHeight = 14;
constexpr int kSeparatorRoom = 5;

}  // namespace

CFontPreviewWnd::CFontPreviewWnd(const platform::CFontRegistry& registry, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_registry(registry)
{
    // Shown without activation and passing mouse events through, so the list beneath keeps the
    // keyboard and the mouse while the window floats over it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    // The window's own font writes the row without a face (the "More selected fonts" row), so it
    // is set to normal weight here.
    QFont own = font();
    own.setWeight(QFont::Normal);
    setFont(own);
}

void CFontPreviewWnd::SetListStyle(quint32 listStyle)
{
    if (listStyle != m_listStyle)
        m_layoutValid = false;
    m_listStyle = listStyle;
}

void CFontPreviewWnd::SetMaxSelectedFonts(int maximum)
{
    // A negative maximum counts as 0, which lists no selected font and leaves only the "More
    // selected fonts" row.
    const int bounded = std::max(0, maximum);
    if (bounded != m_maxSelected)
        m_layoutValid = false;
    m_maxSelected = bounded;
}

void CFontPreviewWnd::SetSelectedFonts(const QStringList& faceNames)
{
    // std::unique removes only neighbouring equal names, hence the sort by platform::fontNameLess
    // first.
    QStringList sorted = faceNames;
    std::sort(sorted.begin(), sorted.end(), platform::fontNameLess);
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted != m_selected)
        m_layoutValid = false;
    m_selected = std::move(sorted);
}

void CFontPreviewWnd::ShowAt(const QPoint& globalTopLeft, const QString& faceName, bool force)
{
    // The rows are rebuilt only when forced, when stale or for another face; otherwise the window
    // is just moved and repainted.
    if (force || !m_layoutValid || faceName != m_faceName) {
        m_faceName = faceName;
        layoutContent();
    }
    // With follow-mouse off or the face not in the catalog, and no selected fonts listed, there is
    // no row and the window hides.
    if (m_rows.empty()) {
        hide();
        return;
    }
    move(globalTopLeft);
    if (!isVisible())
        show();
    update();
}

QFont CFontPreviewWnd::rowFont(const Row& row) const
{
    return row.faceName.isEmpty() ? font() : displayFont(row.faceName);
}

void CFontPreviewWnd::layoutContent()
{
    m_layoutValid = true;
    m_rows.clear();
    const bool names = (m_listStyle & kShowNames) != 0;
    auto fontRow = [&](const QString& face) { return Row{face, names ? face : sampleText()}; };

    bool hasShownRow = false;
    // The hovered face gets a row only when it is a catalog entry; an unknown name adds nothing.
    if ((m_listStyle & kFollowMouse) && m_registry.find(m_faceName)) {
        m_rows.push_back(fontRow(m_faceName));
        hasShownRow = true;
    }
    bool hasSelectedRows = false;
    if ((m_listStyle & kListSelected) && !m_selected.isEmpty()) {
        // Example: 12 selected fonts with a maximum of 10 give 10 font rows plus the "More
        // selected fonts" row.
        const qsizetype listed = std::min<qsizetype>(m_selected.size(), m_maxSelected);
        for (qsizetype i = 0; i < listed; ++i)
            m_rows.push_back(fontRow(m_selected[i]));
        if (m_selected.size() > listed)
            m_rows.push_back(Row{QString(), moreSelectedText()});
        hasSelectedRows = true;
    }
    // The line separates the hovered row from the selected rows, so it needs both kinds.
    m_separator = hasShownRow && hasSelectedRows;

    int widest = 0;
    m_rowHeight = 0;
    for (const Row& row : m_rows) {
        const QFontMetrics metrics(rowFont(row));
        widest = std::max(widest, metrics.horizontalAdvance(row.text));
        m_rowHeight = std::max(m_rowHeight, metrics.height());
    }
    // Every row takes the tallest row's height: 3 rows of 16 pixels with a separator give 16 * 3 +
    // 14 = 62 pixels, without one 57.
    const int height = m_rowHeight * int(m_rows.size()) + kExtraHeight - (m_separator ? 0 : kSeparatorRoom);
    setFixedSize(widest + kExtraWidth, std::max(height, 1));
}

void CFontPreviewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor text = palette().color(QPalette::ToolTipText);
    painter.setPen(text);
    // The -1 adjustment keeps the right and bottom border lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    int top = kMargin;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        painter.setFont(rowFont(row));
        painter.drawText(QRect(kMargin, top, width() - 2 * kMargin, m_rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.text);
        top += m_rowHeight;
        // The separator follows the first row, because the hovered face is always the first row
        // whenever m_separator is set.
        if (i == 0 && m_separator) {
            painter.drawLine(kMargin, top + 2, width() - kMargin - 1, top + 2);
            top += kSeparatorRoom;
        }
    }
}

}  // namespace tamvero::controls
