/*
 * Edits a CToolBarEx's button layout in two lists: the left holds a separator row and each table
 * button not in the layout, the right the layout in order. Every row stores its command number
 * under kIdRole, 0 for a separator, and ButtonRowDelegate paints rows from the toolbar's own
 * images. Each add, remove or move edits the lists and then at once pushes the right list's
 * numbers to the toolbar through applyLayout(), so closing has nothing left to apply. Reset
 * restores the toolbar's default layout and rebuilds both lists, and the text-option combo writes
 * to the toolbar when the user picks an entry.
 */
#include "controls/customizedialog.h"

#include "controls/toolbarex.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace tamvero::controls {
namespace {

// The item role that holds a row's command number.
constexpr int kIdRole = Qt::UserRole + 1;

// The lists' rows: a column with the toolbar's own image (its hot form on
// the selected row, framed as a raised button), then the button text; a
// drop-down button has a small arrow at the right end of its text, and a
// separator an etched line in place of the image.
class ButtonRowDelegate : public QStyledItemDelegate {
public:
    ButtonRowDelegate(const CToolBarEx& toolBar, QObject* parent) : QStyledItemDelegate(parent), m_toolBar(toolBar) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // Width is the image cell, a 5-pixel gap, the text, room for the arrow and a 2-pixel
        // margin, e.g. text 60 wide gives kButtonCell + 80; every row is one cell tall.
        return {CCustomizeDialog::kButtonCell + 5 + textWidth + kArrowWidth + 2, CCustomizeDialog::kButtonCell};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int cell = CCustomizeDialog::kButtonCell;
        const QRect row = option.rect;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& palette = option.palette;
        const QRect imageColumn(row.left(), row.top(), cell, row.height());
        // The selection fill starts one pixel right of the image column; the text starts 5 pixels
        // in and stops 2 short of the right edge.
        const QRect selectionArea = row.adjusted(cell + 1, 0, 0, 0);
        QRect textArea = row.adjusted(cell + 5, 0, -2, 0);
        const QColor textColour = palette.color(selected ? QPalette::HighlightedText : QPalette::ButtonText);
        const QColor selectionColour = palette.color(selected ? QPalette::Highlight : QPalette::Button);

        painter->save();
        painter->fillRect(imageColumn, palette.color(QPalette::Button));
        painter->fillRect(selectionArea, selectionColour);
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            // The focus frame takes the complement of the fill, e.g. (0, 120, 215) gives (255,
            // 135, 40), so it shows on any fill.
            const QColor complement(255 - selectionColour.red(), 255 - selectionColour.green(),
                                    255 - selectionColour.blue());
            painter->setPen(complement);
            painter->drawRect(selectionArea.adjusted(2, 2, -3, -3));
        }

        const int id = index.data(kIdRole).toInt();
        // Number 0, and any number the toolbar has no entry for, is drawn as a separator.
        const ToolBarButtonEntry* entry = id == 0 ? nullptr : m_toolBar.GetButtonEntry(id);
        if (!entry) {
            // An etched line across the image column's middle.
            const QRect inner = imageColumn.adjusted(3, 3, -3, -3);
            const int middle = inner.center().y();
            painter->setPen(palette.color(QPalette::Dark));
            // A dark line with a light line just below gives the etched look.
            painter->drawLine(inner.left(), middle - 1, inner.right(), middle - 1);
            painter->setPen(palette.color(QPalette::Light));
            painter->drawLine(inner.left(), middle, inner.right(), middle);
        } else {
            const QPixmap image = m_toolBar.GetButtonImage(
                entry->image, selected ? ToolBarImageKind::Hot : ToolBarImageKind::Normal, 16,
                painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
            if (selected) {
                // Light top and left edges with dark bottom and right edges make the selected
                // image look like a raised button.
                const QRect frame = imageColumn.adjusted(0, 0, -1, -1);
                painter->setPen(palette.color(QPalette::Light));
                painter->drawLine(frame.topLeft(), frame.topRight());
                painter->drawLine(frame.topLeft(), frame.bottomLeft());
                painter->setPen(palette.color(QPalette::Dark));
                painter->drawLine(frame.bottomLeft(), frame.bottomRight());
                painter->drawLine(frame.topRight(), frame.bottomRight());
            }
            if (!image.isNull())
                painter->drawPixmap(imageColumn.topLeft() + QPoint(3, 3), image);
            if (entry->style == ToolBarButtonStyle::Split || entry->style == ToolBarButtonStyle::DropDown) {
                // The arrow takes the last kArrowWidth pixels of the text area, and the text is
                // narrowed so that the elided text stops before it.
                const QRect arrowArea(textArea.right() - kArrowWidth + 1, textArea.top(), kArrowWidth,
                                      textArea.height());
                textArea.setRight(arrowArea.left() - 1);
                drawArrow(*painter, arrowArea, textColour);
            }
        }

        painter->setPen(textColour);
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           textArea.width());
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        // Restoring undoes the pen, brush and render-hint changes, including those made in
        // drawArrow().
        painter->restore();
    }

private:
    static constexpr int kArrowWidth = 13;

    // A small right-pointing triangle in the text's colour.
    static void drawArrow(QPainter& painter, const QRect& area, const QColor& colour)
    {
        const QPoint centre = area.center();
        // A triangle 4 pixels wide and 8 tall, pointing right, centred in the area.
        const QPoint points[] = {centre + QPoint(-2, -4), centre + QPoint(2, 0), centre + QPoint(-2, 4)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawPolygon(points, 3);
    }

    const CToolBarEx& m_toolBar;
};

QListWidgetItem* makeItem(const CToolBarEx& bar, int id)
{
    // Row 0 is labelled "Separator"; other rows take the toolbar's button text.
    auto* item = new QListWidgetItem(id == 0 ? QStringLiteral("Separator") : bar.GetButtonText(id));
    item->setData(kIdRole, id);
    return item;
}

}  // namespace

CCustomizeDialog::CCustomizeDialog(CToolBarEx& toolBar, QWidget* parent)
    : QDialog(parent), m_toolBar(toolBar), m_available(new QListWidget(this)), m_current(new QListWidget(this)),
      m_textOptions(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    setObjectName(QStringLiteral("CustomizeDialog"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("A&vailable toolbar buttons:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("&Current toolbar buttons:"), this), 0, 2);
    for (QListWidget* list : {m_available, m_current}) {
        // Each delegate is parented to its list and so deleted with it.
        list->setItemDelegate(new ButtonRowDelegate(m_toolBar, list));
        // Every row has the same height, so the list can skip asking each row for its size.
        list->setUniformItemSizes(true);
    }
    grid->addWidget(m_available, 1, 0);
    grid->addWidget(m_current, 1, 2);
    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add ->"), this);
    auto* remove = new QPushButton(QStringLiteral("<- &Remove"), this);
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    auto* side = new QVBoxLayout;
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    auto* resetButton = new QPushButton(QStringLiteral("R&eset"), this);
    auto* up = new QPushButton(QStringLiteral("Move &Up"), this);
    auto* down = new QPushButton(QStringLiteral("Move &Down"), this);
    for (QPushButton* b : {close, resetButton, up, down})
        side->addWidget(b);
    side->addStretch();
    grid->addLayout(side, 1, 3);

    // The text-option row below the lists.
    auto* optionsRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Te&xt options:"), this);
    label->setBuddy(m_textOptions);
    m_textOptions->setObjectName(QStringLiteral("TextOptionsCombo"));
    // Each combo entry carries its option value as item data, which SelectTextOption() and the
    // activated handler read back.
    for (const int option : {ShowTextLabels, SelectiveTextOnRight, NoTextLabels})
        m_textOptions->addItem(textOptionName(option), option);
    optionsRow->addWidget(label);
    optionsRow->addWidget(m_textOptions);
    optionsRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(optionsRow);

    // setCurrentIndex does not emit activated, so selecting the toolbar's option here does not
    // write it back.
    SelectTextOption(m_toolBar.GetTextOptions());
    fillLists();

    connect(add, &QPushButton::clicked, this, &CCustomizeDialog::addSelected);
    connect(remove, &QPushButton::clicked, this, &CCustomizeDialog::removeSelected);
    connect(up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(resetButton, &QPushButton::clicked, this, &CCustomizeDialog::reset);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_textOptions, &QComboBox::activated, this,
            [this](int index) { SetTextOptions(m_textOptions->itemData(index).toInt(), false); });
}

void CCustomizeDialog::fillLists()
{
    m_available->clear();
    m_current->clear();
    const std::vector<int> layout = m_toolBar.currentLayout();
    // The separator row always heads the available list and is never taken out of it, so any
    // number of separators can be added.
    m_available->addItem(makeItem(m_toolBar, 0));
    for (const ToolBarButtonEntry& entry : m_toolBar.buttonTable()) {
        if (entry.isSeparator())
            continue;
        // Buttons already in the layout are left out; separators in the button table are skipped.
        if (std::find(layout.begin(), layout.end(), entry.commandId) == layout.end())
            m_available->addItem(makeItem(m_toolBar, entry.commandId));
    }
    for (const int id : layout)
        m_current->addItem(makeItem(m_toolBar, id));
}

void CCustomizeDialog::applyLayout()
{
    std::vector<int> ids;
    for (int i = 0; i < m_current->count(); ++i)
        ids.push_back(m_current->item(i)->data(kIdRole).toInt());
    m_toolBar.SetLayout(ids);
}

void CCustomizeDialog::addSelected()
{
    QListWidgetItem* item = m_available->currentItem();
    if (!item)
        return;
    const int id = item->data(kIdRole).toInt();
    // The new row goes before the selected row of the current list, or at the end when none is
    // selected.
    const int at = m_current->currentRow() < 0 ? m_current->count() : m_current->currentRow();
    m_current->insertItem(at, makeItem(m_toolBar, id));
    // Only a button row leaves the available list; the separator row stays.
    if (id != 0)
        delete m_available->takeItem(m_available->row(item));
    m_current->setCurrentRow(at);
    applyLayout();
}

void CCustomizeDialog::removeSelected()
{
    const int row = m_current->currentRow();
    if (row < 0)
        return;
    const int id = m_current->item(row)->data(kIdRole).toInt();
    delete m_current->takeItem(row);
    // A removed separator simply disappears; a removed button is appended to the end of the
    // available list rather than put back in table order.
    if (id != 0)
        m_available->addItem(makeItem(m_toolBar, id));
    applyLayout();
}

void CCustomizeDialog::moveSelected(int delta)
{
    const int row = m_current->currentRow();
    const int to = row + delta;
    // Out-of-range moves do nothing, e.g. moving up from row 0 gives -1.
    if (row < 0 || to < 0 || to >= m_current->count())
        return;
    QListWidgetItem* item = m_current->takeItem(row);
    // The same item is taken out and put back, so its data and text are kept.
    m_current->insertItem(to, item);
    m_current->setCurrentRow(to);
    applyLayout();
}

void CCustomizeDialog::reset()
{
    m_toolBar.ResetLayout();
    fillLists();
    // With inDialog true this only sets the combo to the option the reset toolbar now has, without
    // writing it back.
    SetTextOptions(m_toolBar.GetTextOptions(), true);
}

void CCustomizeDialog::SetTextOptions(int option, bool inDialog)
{
    if (inDialog)
        SelectTextOption(option);
    else
        m_toolBar.SetTextOptions(option, true);
}

bool CCustomizeDialog::SelectTextOption(int option)
{
    const int index = m_textOptions->findData(option);
    // An option the combo does not list leaves the selection unchanged and answers false.
    if (index < 0)
        return false;
    m_textOptions->setCurrentIndex(index);
    return true;
}

}  // namespace tamvero::controls
