#pragma once
// The "PDF Viewer Options" page: how a viewer presents a built PDF (hidden
// viewer parts, title display, page fit, page mode and layout, and the
// page transition of full-screen mode). Only field-level checks.
// Section "Settings\\PDFViewerOptions", prefix "PDFViewerOptions".
#include "settings/valuespage.h"

#include <QStringList>

namespace tamvero::settings {

// The values the page's controls are bound to (the page's WorkingValues).
struct ViewerOptionsValues {
    int hideToolBar = 0;
    int hideMenuBar = 0;
    int hideWindowControls = 0;
    int displayDocumentTitle = 0;
    int pageFit = 1;
    int pageMode = 0;
    int pageLayout = 0;
    int transitionEffect = 8;
    int transitionDuration = 0;
    int customDuration = 1;
    friend bool operator==(const ViewerOptionsValues&, const ViewerOptionsValues&) = default;
};

class CPDFSettingsPDFViewerOptionsPropertyPage : public ValuesPage<ViewerOptionsValues> {
    Q_OBJECT
public:
    static constexpr int kFullScreenPageMode = 3;
    static constexpr int kCustomDurationIndex = 8;
    static constexpr int kCustomDurationMinimum = 1;
    static constexpr int kCustomDurationMaximum = 500;

    explicit CPDFSettingsPDFViewerOptionsPropertyPage(platform::ProfileStore& store);

    int GetHideToolBar() const { return m_committed.hideToolBar; }
    int GetHideMenuBar() const { return m_committed.hideMenuBar; }
    int GetHideWindowControls() const { return m_committed.hideWindowControls; }
    int GetDisplayDocumentTitle() const { return m_committed.displayDocumentTitle; }
    int GetPageFitOption() const { return m_committed.pageFit; }
    int GetPageModeIndex() const { return m_committed.pageMode; }
    int GetPageLayoutIndex() const { return m_committed.pageLayout; }
    int GetTransitionEffectIndex() const { return m_committed.transitionEffect; }
    int GetTransitionDurationIndex() const { return m_committed.transitionDuration; }
    int GetTransitionCustomDuration() const { return m_committed.customDuration; }
    // The 13 transition names, index = the stored effect ("Blinds" ... "Random").
    static QStringList GetTransitionEffectNames();

    // Radio texts of the page fit, in value order.
    static QStringList pageFitTexts();
    static QStringList pageModeComboTexts();
    static QStringList pageLayoutComboTexts();
    static QStringList durationComboTexts();

    // Enabling rules from the page mode and duration as the combos hold them.
    static bool isLayoutEnabled(int pageMode) { return pageMode != kFullScreenPageMode; }
    static bool isTransitionEnabled(int pageMode) { return pageMode == kFullScreenPageMode; }
    static bool isCustomDurationEnabled(int pageMode, int duration)
    {
        return pageMode == kFullScreenPageMode && duration == kCustomDurationIndex;
    }

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;
};

}  // namespace tamvero::settings
