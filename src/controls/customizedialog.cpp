#include "controls/customizedialog.h"

#include "controls/toolbarex.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tamvero::controls {
namespace {

constexpr int kIdRole = Qt::UserRole + 1;

QListWidgetItem* makeItem(const CToolBarEx& bar, int id)
{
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
    for (const int option : {ShowTextLabels, SelectiveTextOnRight, NoTextLabels})
        m_textOptions->addItem(textOptionName(option), option);
    optionsRow->addWidget(label);
    optionsRow->addWidget(m_textOptions);
    optionsRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(optionsRow);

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
    m_available->addItem(makeItem(m_toolBar, 0));
    for (const ToolBarButtonEntry& entry : m_toolBar.buttonTable()) {
        if (entry.isSeparator())
            continue;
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
    const int at = m_current->currentRow() < 0 ? m_current->count() : m_current->currentRow();
    m_current->insertItem(at, makeItem(m_toolBar, id));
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
    if (id != 0)
        m_available->addItem(makeItem(m_toolBar, id));
    applyLayout();
}

void CCustomizeDialog::moveSelected(int delta)
{
    const int row = m_current->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= m_current->count())
        return;
    QListWidgetItem* item = m_current->takeItem(row);
    m_current->insertItem(to, item);
    m_current->setCurrentRow(to);
    applyLayout();
}

void CCustomizeDialog::reset()
{
    m_toolBar.ResetLayout();
    fillLists();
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
    if (index < 0)
        return false;
    m_textOptions->setCurrentIndex(index);
    return true;
}

}  // namespace tamvero::controls
