#pragma once
// The recent-entry history that CHistoryCombo and CHistoryComboWithToolTip
// share: a most-recently-used list of at most 20 texts in a combo box, kept
// in the profile as "<prefix>0", "<prefix>1", ... with the current item under
// its own name, and auto-completion of typed text from the list.
//
// - addString(): blanks trimmed, the text goes to the top, an equal entry
//   (case ignored) below it is removed, the list is cut to the maximum.
// - load(): reads "<prefix>n" until the first empty value or the maximum;
//   then, when asked, selects the stored current item (or types it into an
//   editable combo when no entry equals it).
// - writeEntries(): writes the given entries without gaps, removes stored
//   entries numbered after them (up to 999) and writes the current item.
// - Typing completes from the first entry that begins with the text, the
//   completed rest selected; after Delete or Backspace it does not complete.
#include "platform/profilestore.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;

namespace tamvero::controls {

class ComboHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaximum = 20;
    static constexpr int kLastStaleNumber = 999;

    // Installs itself on combo (not owned; it becomes the parent).
    explicit ComboHistory(QComboBox* combo);

    // The profile the history is kept in (default: the application's).
    void setStore(platform::ProfileStore* store) { m_store = store; }
    platform::ProfileStore& store() const;

    int maximumEntries() const { return m_maximum; }
    void setMaximumEntries(int maximum) { m_maximum = std::max(1, maximum); }
    void setAutoComplete(bool enabled) { m_autoComplete = enabled; }
    bool autoComplete() const { return m_autoComplete; }

    const QString& section() const { return m_section; }
    const QString& prefix() const { return m_prefix; }
    bool savesCurrentItem() const { return m_restoreCurrent; }
    // The current item's value name: the given name, else "Last" with an
    // empty prefix, else the prefix itself.
    QString currentItemName() const;

    int addString(const QString& text);
    QString load(const QString& section, const QString& prefix, bool restoreCurrent,
                 const QString& currentName = {});
    // The entries in list order, at most maximum + 1 of them.
    QStringList entriesToSave() const;
    void writeEntries(const QStringList& entries, const QString& currentItem);
    // Adds the edit text unless it is empty and ignoreEmpty is set.
    void storeCurrentText(bool ignoreEmpty);

Q_SIGNALS:
    // addString() changed the list (not emitted by load()).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void complete(const QString& typed);

    QComboBox* m_combo;
    platform::ProfileStore* m_store = nullptr;
    QString m_section;
    QString m_prefix;
    QString m_currentName;
    bool m_restoreCurrent = true;
    bool m_autoComplete = true;
    bool m_completionAllowed = true;
    int m_maximum = kDefaultMaximum;
};

}  // namespace tamvero::controls
