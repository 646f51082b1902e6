#pragma once
// The "PDF Document Info" page: title, author, subject, keywords and the
// base link that every built PDF receives. No checks: whatever is typed is
// committed. The creator is shown only (disabled, never stored).
// Section "Settings\\DocumentInfo", prefix "DocumentInfo".
#include "settings/valuespage.h"

namespace tamvero::settings {

// The values the page's controls are bound to (the page's WorkingValues).
struct DocumentInfoValues {
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString creator;
    QString baseLink;
    friend bool operator==(const DocumentInfoValues&, const DocumentInfoValues&) = default;
};

class CPDFSettingsDocumentInfoPropertyPage : public ValuesPage<DocumentInfoValues> {
    Q_OBJECT
public:

    explicit CPDFSettingsDocumentInfoPropertyPage(platform::ProfileStore& store);

    // The creator text the page shows.
    static QString creatorText();  // "Tamvero PDF Manager Professional 5.0"

    QString GetTitle() const { return m_committed.title; }
    QString GetAuthor() const { return m_committed.author; }
    QString GetSubject() const { return m_committed.subject; }
    QString GetKeywords() const { return m_committed.keywords; }
    QString GetBaseLink() const { return m_committed.baseLink; }

    void OnInitDialog() override;

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;
};

}  // namespace tamvero::settings
