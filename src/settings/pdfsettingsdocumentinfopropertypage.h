#pragma once
// The "PDF Document Info" page: title, author, subject, keywords and the
// base link that every built PDF receives. No checks: whatever is typed is
// committed. The creator is shown only (disabled, never stored).
// Section "Settings\\DocumentInfo", prefix "DocumentInfo".
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsDocumentInfoPropertyPage : public SettingsPage {
    Q_OBJECT
public:
    struct WorkingValues {
        QString title;
        QString author;
        QString subject;
        QString keywords;
        QString creator;
        QString baseLink;
        friend bool operator==(const WorkingValues&, const WorkingValues&) = default;
    };

    explicit CPDFSettingsDocumentInfoPropertyPage(platform::ProfileStore& store);

    // The creator text the page shows.
    static QString creatorText();  // "Tamvero PDF Manager Professional 5.0"

    QString GetTitle() const { return m_committed.title; }
    QString GetAuthor() const { return m_committed.author; }
    QString GetSubject() const { return m_committed.subject; }
    QString GetKeywords() const { return m_committed.keywords; }
    QString GetBaseLink() const { return m_committed.baseLink; }

    const WorkingValues& working() const { return m_working; }
    void setWorking(const WorkingValues& values) { m_working = values; }

    void OnInitDialog() override;
    bool OnApply() override;
    void OnCancel() override;

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

private:
    WorkingValues m_committed;
    WorkingValues m_working;
};

}  // namespace tamvero::settings
