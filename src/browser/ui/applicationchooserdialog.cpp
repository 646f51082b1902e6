/*
 * Shows a filterable list of desktop applications and reports the one chosen. Each row keeps its
 * position in m_applications under ApplicationIndexRole, so hiding rows while filtering never
 * breaks the link between a row and its application. The "No applications" row has no such data
 * and is never chosen. applySearch hides rows that do not match and selects the first match,
 * updateButtons enables OK only for a visible selection, and chosenApplication reads the selected
 * row's index once the dialog was accepted.
 */
#include "browser/ui/applicationchooserdialog.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvero::browser {

namespace {
// The row's index into the dialog's applications.
constexpr int ApplicationIndexRole = Qt::UserRole;
}  // namespace

QIcon applicationIcon(const QString& iconName)
{
    // An empty Icon value gives a null icon, so the row shows only its name.
    if (iconName.isEmpty())
        return {};
    // A value starting with "/" is loaded as a file; anything else, such as a bare name, is looked
    // up in the current icon theme.
    return iconName.startsWith(u'/') ? QIcon(iconName) : QIcon::fromTheme(iconName);
}

CApplicationChooserDialog::CApplicationChooserDialog(std::vector<DesktopApplication> applications,
                                                     const QString& fileName, QWidget* parent)
    : QDialog(parent), m_applications(std::move(applications))
{
    setWindowTitle(QStringLiteral("Open With"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Choose the application to open \"%1\" with:").arg(fileName), this);
    prompt->setWordWrap(true);
    // Plain text keeps a file name holding markup characters from being rendered as rich text.
    prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(prompt);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(24, 24));
    m_list->setUniformItemSizes(true);
    for (std::size_t i = 0; i < m_applications.size(); ++i) {
        auto* row = new QListWidgetItem(applicationIcon(m_applications[i].iconName), m_applications[i].name, m_list);
        row->setData(ApplicationIndexRole, int(i));
    }
    if (m_applications.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No applications"), m_list);
        // With no flags the row can be neither selected nor activated.
        none->setFlags(Qt::NoItemFlags);
    }
    layout->addWidget(m_list, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);

    connect(m_search, &QLineEdit::textChanged, this, &CApplicationChooserDialog::applySearch);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CApplicationChooserDialog::updateButtons);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* row) {
        // Only rows that carry an index accept on activation, so the placeholder row can never
        // close the dialog as accepted.
        if (row && row->data(ApplicationIndexRole).isValid())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateButtons();
    m_search->setFocus();
    resize(420, 480);
}

std::optional<DesktopApplication> CApplicationChooserDialog::chosenApplication() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // A hidden selection is one the search filtered out, and it must not count as chosen.
    if (selected.isEmpty() || selected.front()->isHidden())
        return std::nullopt;
    const QVariant index = selected.front()->data(ApplicationIndexRole);
    if (!index.isValid())
        return std::nullopt;
    return m_applications[std::size_t(index.toInt())];
}

void CApplicationChooserDialog::applySearch(const QString& text)
{
    // Rows whose name contains the text stay; the first of them is selected,
    // so that typing and Enter choose it.
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* row = m_list->item(i);
        const bool matches = row->data(ApplicationIndexRole).isValid() &&
                             row->text().contains(text.trimmed(), Qt::CaseInsensitive);
        row->setHidden(!matches);
        if (matches && !first)
            first = row;
    }
    m_list->clearSelection();
    // A blank search matches every application row, because contains() of an empty string is true,
    // but it selects none of them.
    if (first && !text.trimmed().isEmpty()) {
        first->setSelected(true);
        m_list->scrollToItem(first);
    }
    updateButtons();
}

void CApplicationChooserDialog::updateButtons()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!selected.isEmpty() && !selected.front()->isHidden());
}

}  // namespace tamvero::browser
