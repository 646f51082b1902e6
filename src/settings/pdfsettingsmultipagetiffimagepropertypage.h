#pragma once
// The "TIFF Options" page of the settings sheet: which pages of a multipage
// TIFF source a build converts (a from-to range, a fixed choice such as the
// odd pages, or a typed page-number list) and whether every converted page
// becomes a PDF file of its own or all pages of the TIFF go into one file.
// Section "Settings\\MultipageTiffImageOptions", prefix
// "MultipageTiffImageOptions".
//
// The parsed page-number list (GetPageRangeTable) always holds the entries
// of the committed page-number text: it is parsed when the page is loaded
// and whenever the page is applied, so a job started right after start-up
// or after a settings file was loaded sees the list the text describes.
#include "settings/pagerangetext.h"
#include "settings/valuespage.h"

#include <functional>
#include <vector>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace multipage_tiff {
// Range options (radio group): pages from-to, a page range choice, a
// page-number list.
enum RangeOption { kRangeFromTo = 0, kRangeChoice = 1, kRangeNumbers = 2 };
// Range choices: all pages, first, last, odd, even.
enum RangeChoice { kAllPages = 0, kFirstPage = 1, kLastPage = 2, kOddPages = 3, kEvenPages = 4 };
// Convert modes: one PDF file per TIFF page, all pages into one PDF file.
enum ConvertMode { kOnePagePerFile = 0, kAllPagesToOneFile = 1 };
}  // namespace multipage_tiff

// The values the page's controls are bound to (the page's WorkingValues).
struct MultipageTiffValues {
    int rangeOption = multipage_tiff::kRangeChoice;
    int fromPage = 1;
    int toPage = 1;
    int rangeIndex = multipage_tiff::kFirstPage;
    QString pageNumbers;
    int convertMode = multipage_tiff::kAllPagesToOneFile;
};

class CPDFSettingsMultipageTIFFImagePropertyPage : public ValuesPage<MultipageTiffValues> {
    Q_OBJECT
public:
    using RangeOption = multipage_tiff::RangeOption;
    using enum multipage_tiff::RangeOption;
    using RangeChoice = multipage_tiff::RangeChoice;
    using enum multipage_tiff::RangeChoice;
    using ConvertMode = multipage_tiff::ConvertMode;
    using enum multipage_tiff::ConvertMode;
    // The field a refusal focuses.
    enum Field { PageNumbersField = 1015 };

    static constexpr int kMinPage = 1;
    static constexpr int kMaxPage = 65535;

    explicit CPDFSettingsMultipageTIFFImagePropertyPage(platform::ProfileStore& store);

    // Where the page asks for the build mode the General page's controls
    // show (0 one to one, 1 all to one). Without it one to one is assumed.
    void setBuildModeSource(std::function<int()> source) { m_buildMode = std::move(source); }

    // ---- Getters of committed values -------------------------------------
    int GetConvertRangeOption() const { return m_committed.rangeOption; }
    int GetFromPage() const { return m_committed.fromPage; }
    int GetToPage() const { return m_committed.toPage; }
    int GetPageRangeIndex() const { return m_committed.rangeIndex; }
    QString GetPageNumbers() const { return m_committed.pageNumbers; }
    int GetConvertModeOption() const { return m_committed.convertMode; }
    const std::vector<PAGERANGETEXT>& GetPageRangeTable() const { return m_ranges; }
    int GetPageRangeCount() const { return int(m_ranges.size()); }

    // Enabled states, from the working range option and the build mode.
    bool isFromToEnabled() const { return m_working.rangeOption == kRangeFromTo; }
    bool isChoiceEnabled() const { return m_working.rangeOption == kRangeChoice; }
    bool isPageNumbersEnabled() const { return m_working.rangeOption == kRangeNumbers; }
    // "One TIFF page to One PDF File" is offered only in the one-to-one
    // build mode (as last seen by the convert-mode rule).
    bool isOnePagePerFileEnabled() const { return !m_allToOneBuild; }

    // Checks the working page-number text; on a refusal shows the warning
    // and answers false.
    bool ValidatePageNumbers();

    // The convert-mode rule: in the all-to-one build mode the working
    // convert mode becomes "All TIFF pages to One PDF File".
    void applyConvertModeRule();

    void OnInitDialog() override;
    // Runs each time the page becomes the sheet's active page.
    void OnSetActive();
    bool OnApply() override;

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

private:
    std::function<int()> m_buildMode;
    bool m_allToOneBuild = false;
    // Parsed from m_committed.pageNumbers.
    std::vector<PAGERANGETEXT> m_ranges;
};

}  // namespace tamvero::settings
