/*
 * Keeps a combo box's recent-entry list in step with the profile: addString() puts trimmed text at
 * the top, load() fills the list from numbered profile values and writeEntries() writes them back,
 * clearing stale higher numbers. The object filters key presses on both the combo and its line
 * edit, so that complete(), driven by textEdited, can tell deleting from typing. load() must run
 * before writeEntries(), since the section and prefix it records decide where writes go; with no
 * section set, writeEntries() does nothing.
 */
#include "controls/combohistory.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace tamvero::controls {
namespace {

using namespace Qt::StringLiterals;

// Only the space character counts as a blank.
QString trimSpaces(const QString& text)
{
    // Only ' ' is trimmed, from both ends; tabs and other whitespace stay. For "  ab " first stops
    // at 2 and last at 4, giving "ab".
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// Case-insensitive search starting at index from; -1 when nothing matches or from is past the end.
int findExact(const QComboBox* combo, const QString& text, int from)
{
    for (int i = from; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

ComboHistory::ComboHistory(QComboBox* combo) : QObject(combo), m_combo(combo)
{
    // Enter must not add items by itself; the list changes only through addString().
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->installEventFilter(this);
    if (QLineEdit* edit = combo->lineEdit()) {
        // Qt's own completer is removed so that complete() is the only completion on the edit.
        combo->setCompleter(nullptr);
        // Key presses go to the line edit rather than the combo, so the edit is filtered too.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, &ComboHistory::complete);
    }
}

platform::ProfileStore& ComboHistory::store() const
{
    return m_store ? *m_store : platform::ProfileStore::application();
}

QString ComboHistory::currentItemName() const
{
    if (!m_currentName.isEmpty())
        return m_currentName;
    return m_prefix.isEmpty() ? u"Last"_s : m_prefix;
}

int ComboHistory::addString(const QString& text)
{
    const QString entry = trimSpaces(text);
    // A text of only spaces trims to empty and is rejected with -1.
    if (entry.isEmpty())
        return -1;
    // Inserting first and then searching from 1 finds an older equal entry below the new one, so
    // the new casing wins; only the first such entry is removed.
    m_combo->insertItem(0, entry);
    if (const int twin = findExact(m_combo, entry, 1); twin > 0)
        m_combo->removeItem(twin);
    // The oldest entries are cut from the end, e.g. 21 items with maximum 20 lose the last.
    while (m_combo->count() > m_maximum)
        m_combo->removeItem(m_combo->count() - 1);
    m_combo->setCurrentIndex(0);
    Q_EMIT changed();
    return 0;
}

QString ComboHistory::load(const QString& section, const QString& prefix, bool restoreCurrent,
                           const QString& currentName)
{
    if (section.isEmpty() || prefix.isEmpty())
        return {};
    m_combo->clear();
    m_section = section;
    m_prefix = prefix;
    m_currentName = currentName;
    m_restoreCurrent = restoreCurrent;

    platform::ProfileStore& profile = store();
    QString lastRead;
    for (int n = 0; n < m_maximum; ++n) {
        lastRead = profile.getProfileString(section, prefix + QString::number(n));
        // A gap ends the list, even if higher numbers are stored.
        if (lastRead.isEmpty())
            break;
        m_combo->addItem(lastRead);
    }
    // Without restoreCurrent the returned value is the last history entry read: empty when the
    // loop stopped at a gap, the final entry when the maximum was reached.
    if (restoreCurrent) {
        lastRead = profile.getProfileString(section, currentItemName());
        if (!lastRead.isEmpty()) {
            if (const int index = findExact(m_combo, lastRead, 0); index >= 0)
                m_combo->setCurrentIndex(index);
            else if (m_combo->isEditable())
                m_combo->setEditText(lastRead);
        }
    }
    return lastRead;
}

QStringList ComboHistory::entriesToSave() const
{
    QStringList entries;
    // Up to maximum + 1 entries, e.g. 21 with the default 20.
    const int count = std::min(m_combo->count(), m_maximum + 1);
    for (int i = 0; i < count; ++i)
        entries.append(m_combo->itemText(i));
    return entries;
}

void ComboHistory::writeEntries(const QStringList& entries, const QString& currentItem)
{
    if (m_section.isEmpty())
        return;
    platform::ProfileStore& profile = store();
    for (qsizetype i = 0; i < entries.size(); ++i)
        profile.writeProfileString(m_section, m_prefix + QString::number(i), entries.at(i));
    // Entries of a longer earlier list would otherwise come back at the next start.
    for (auto n = int(entries.size()); n <= kLastStaleNumber; ++n) {
        const QString name = m_prefix + QString::number(n);
        // Deletion stops at the first missing number, so stale values after a gap stay.
        if (!profile.value(m_section, name))
            break;
        profile.deleteValue(m_section, name);
    }
    if (m_restoreCurrent)
        profile.writeProfileString(m_section, currentItemName(), currentItem);
}

void ComboHistory::storeCurrentText(bool ignoreEmpty)
{
    const QString text = m_combo->currentText();
    if (text.isEmpty() && ignoreEmpty)
        return;
    // Even with ignoreEmpty false, addString() rejects text that trims to empty.
    addString(text);
}

bool ComboHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Each key press resets the flag, so only the edit that directly follows Delete or
        // Backspace goes without completion; the event itself is passed on.
        m_completionAllowed = key != Qt::Key_Delete && key != Qt::Key_Backspace;
    }
    return QObject::eventFilter(watched, event);
}

void ComboHistory::complete(const QString& typed)
{
    QLineEdit* edit = m_combo->lineEdit();
    if (!edit || !m_autoComplete || !m_completionAllowed || typed.isEmpty())
        return;
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString entry = m_combo->itemText(i);
        // Entries are tried in list order, so the most recent matching entry wins.
        if (!entry.startsWith(typed, Qt::CaseInsensitive))
            continue;
        const QSignalBlocker blocker(edit);
        // The typed part stays as typed; the completed rest is selected so
        // that the next keystroke replaces it.
        edit->setText(typed + entry.mid(typed.size()));
        // Typed "ab" with entry "Abc" gives text "abc" with the selection starting at 2, one
        // character long.
        edit->setSelection(int(typed.size()), int(entry.size() - typed.size()));
        return;
    }
}

}  // namespace tamvero::controls
