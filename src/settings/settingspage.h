#pragma once
// The pattern every page of the settings sheet follows, as a QtCore model.
//
// A page holds committed values (what the rest of the program reads through
// the page's getters and what is written to the profile) and working values
// (what the page's widget edits while the sheet is shown):
// - LoadSettings(section, prefix) remembers both and reads every value with
//   its default into the committed and the working copy alike; nothing is
//   read from the profile at any other time.
// - SaveSettings() writes every committed value; it writes nothing while the
//   page has never been loaded.
// - OnInitDialog() runs when the sheet shows the page for the first time in
//   a showing, before its widget takes the working values.
// - OnApply() checks the working values; on a refusal the page makes itself
//   the sheet's active page (activationRequested), shows its warning box,
//   asks its widget to focus the offending field (focusRequested) and
//   answers false. Otherwise it commits and answers true.
// - OnCancel() copies the committed values back into the working values.
//
// Pages live on the GUI thread. The engine reads committed values through
// the getters on the GUI thread while it fills a job's record.
#include "platform/profilestore.h"
#include "settings/pageprofile.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace tamvero::settings {

class SettingsPage : public QObject {
    Q_OBJECT
public:
    // tabCaption: the text of the page's tab (with "&&" for an ampersand);
    // warningCaption: the caption of the page's warning boxes.
    SettingsPage(QString tabCaption, QString warningCaption, platform::ProfileStore& store);
    ~SettingsPage() override;

    const QString& tabCaption() const { return m_tabCaption; }
    const QString& warningCaption() const { return m_warningCaption; }
    // Empty until the page has been loaded.
    const QString& section() const { return m_section; }
    const QString& prefix() const { return m_prefix; }
    bool isLoaded() const { return !m_section.isEmpty(); }

    // Does nothing when section or prefix is empty.
    void LoadSettings(const QString& section, const QString& prefix);
    // Does nothing while the page was never loaded.
    void SaveSettings();

    virtual void OnInitDialog();
    virtual bool OnApply();
    virtual void OnCancel();

    // The window that owns the page's boxes while the sheet is shown (the
    // sheet sets it; null otherwise).
    void setDialogOwner(QObject* owner) { m_owner = owner; }
    QObject* dialogOwner() const { return m_owner; }

    // Makes this page the active one, then shows a box captioned with the
    // page's warning caption; answers the pressed button. For page checks
    // and for the field checks of the page's widget.
    int showRefusal(const QString& text, unsigned type);

Q_SIGNALS:
    // The sheet makes the page active (without a leave check of the page it
    // leaves: that page's controls were already taken).
    void activationRequested(tamvero::settings::SettingsPage* page);
    // The page's widget moves the keyboard focus into the field and selects
    // its text; fieldId names the field as the page defines it.
    void focusRequested(int fieldId);
    // The working values changed from the model side; the widget shows them.
    void workingValuesChanged();

protected:
    // Reads every value with its default into committed and working values.
    virtual void readValues(const PageProfile& profile);
    // Writes every committed value.
    virtual void writeValues(PageProfile& profile) const;

    platform::ProfileStore& store() const { return m_store; }

private:
    QString m_tabCaption;
    QString m_warningCaption;
    platform::ProfileStore& m_store;
    QString m_section;
    QString m_prefix;
    QPointer<QObject> m_owner;
};

}  // namespace tamvero::settings
