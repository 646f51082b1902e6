/*
 * Builds a form of property rows for a file, folder or volume; a folder also gets live Size and
 * Contains rows fed by a FolderCounter. A 100 ms timer calls showCount, which copies the counter's
 * snapshot into those labels with a trailing "..." until the counter reports done, then stops the
 * timer. done stops the timer and cancels the counter before closing, and valueOf searches the
 * form by label text.
 */
#include "browser/ui/entrypropertiesdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tamvero::browser {

CEntryPropertiesDialog::CEntryPropertiesDialog(const filelists::FileListItem& item,
                                               const platform::VolumeInfo* volume, QWidget* parent)
    : QDialog(parent), m_form(new QFormLayout)
{
    setObjectName(QStringLiteral("EntryPropertiesDialog"));
    setWindowTitle(QStringLiteral("%1 Properties").arg(volume ? volume->displayName : entryName(item)));
    const std::vector<PropertyRow> rows = volume ? volumeProperties(*volume) : entryProperties(item);
    for (const PropertyRow& row : rows)
        addRow(row.label, row.value);
    if (!volume && item.isFolder()) {
        m_size = new QLabel(QStringLiteral("Counting..."));
        m_contains = new QLabel(QStringLiteral("Counting..."));
        for (QLabel* label : {m_size, m_contains})
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // These are inserted at form rows 3 and 4, so the counted rows sit among the rows added
        // above and push the later ones down.
        m_form->insertRow(3, QStringLiteral("Size:"), m_size);
        m_form->insertRow(4, QStringLiteral("Contains:"), m_contains);
        m_counter = std::make_unique<FolderCounter>(item.pszFullPath);
        m_poll.setInterval(100);
        connect(&m_poll, &QTimer::timeout, this, &CEntryPropertiesDialog::showCount);
        m_poll.start();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(buttons);
}

CEntryPropertiesDialog::~CEntryPropertiesDialog() = default;  // the counter cancels and joins

void CEntryPropertiesDialog::addRow(const QString& label, const QString& value)
{
    auto* text = new QLabel(value);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_form->addRow(label, text);
}

QString CEntryPropertiesDialog::valueOf(const QString& label) const
{
    auto labelAt = [this](int row, QFormLayout::ItemRole role) {
        const QLayoutItem* item = m_form->itemAt(row, role);
        return item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
    };
    // Rows whose label or field is not a QLabel give null and are skipped; the first row whose
    // label text matches exactly, colon included, wins.
    for (int row = 0; row < m_form->rowCount(); ++row) {
        const QLabel* name = labelAt(row, QFormLayout::LabelRole);
        const QLabel* value = labelAt(row, QFormLayout::FieldRole);
        if (name && value && name->text() == label)
            return value->text();
    }
    return {};
}

bool CEntryPropertiesDialog::isCounting() const { return m_counter && !m_counter->isDone(); }

void CEntryPropertiesDialog::showCount()
{
    // Files and volumes have no counter, so a direct call then does nothing.
    if (!m_counter)
        return;
    // done is read before the snapshot, so a count that finishes between the two calls still gets
    // one more poll that shows its final figures.
    const bool done = m_counter->isDone();
    const FolderCount count = m_counter->snapshot();
    const QString more = done ? QString() : QStringLiteral("...");
    m_size->setText(sizeWithBytesText(count.bytes) + more);
    m_contains->setText(folderContentsText(count) + more);
    if (done)
        m_poll.stop();
}

void CEntryPropertiesDialog::done(int result)
{
    // Closing stops a count that is still running; what it found stays shown.
    m_poll.stop();
    if (m_counter)
        m_counter->cancel();
    QDialog::done(result);
}

}  // namespace tamvero::browser
