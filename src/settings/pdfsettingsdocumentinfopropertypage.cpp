/*
 * Stores the document info page's five texts under the prefix "DocumentInfo", for example
 * "DocumentInfo_Title". The creator comes from creatorText() when the page is shown and is never
 * read from or written to the profile.
 */
#include "settings/pdfsettingsdocumentinfopropertypage.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kTitle = u"Title";
constexpr auto kAuthor = u"Author";
constexpr auto kSubject = u"Subject";
constexpr auto kKeywords = u"Keywords";
constexpr auto kBaseLink = u"BaseLink";

}  // namespace

using DocumentInfoPage = CPDFSettingsDocumentInfoPropertyPage;

DocumentInfoPage::CPDFSettingsDocumentInfoPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"PDF Document Info"_s, u"PDF Document Info"_s, store)
{
}

QString DocumentInfoPage::creatorText()
{
    return u"Tamvero PDF Manager Professional 5.0"_s;
}

void DocumentInfoPage::OnInitDialog()
{
    m_working.creator = creatorText();
}

void DocumentInfoPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    v.title = profile.readText(kTitle);
    v.author = profile.readText(kAuthor);
    v.subject = profile.readText(kSubject);
    v.keywords = profile.readText(kKeywords);
    // The creator is carried over from the committed values, so reading the profile never changes
    // it.
    v.creator = m_committed.creator;
    v.baseLink = profile.readText(kBaseLink);
    takeReadValues(v);
}

void DocumentInfoPage::writeValues(PageProfile& profile) const
{
    // Missing texts read back as empty, so an empty title and no stored title are the same.
    profile.writeText(kTitle, m_committed.title);
    profile.writeText(kAuthor, m_committed.author);
    profile.writeText(kSubject, m_committed.subject);
    profile.writeText(kKeywords, m_committed.keywords);
    profile.writeText(kBaseLink, m_committed.baseLink);
}

}  // namespace tamvero::settings
