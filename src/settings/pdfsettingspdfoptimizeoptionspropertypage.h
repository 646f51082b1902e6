#pragma once
// The "PDF Optimizing" page: whether built PDFs are optimised for fast web
// viewing (linearised). Section "Settings\\PDFOptimizeOptions", prefix
// "PDFOptimizeOptions". The page's values are the one switch (0 or 1).
#include "settings/valuespage.h"

namespace tamvero::settings {

class CPDFSettingsPDFOptimizeOptionsPropertyPage : public ValuesPage<int> {
    Q_OBJECT
public:
    explicit CPDFSettingsPDFOptimizeOptionsPropertyPage(platform::ProfileStore& store);

    int GetFastWebViewEnabled() const { return m_committed; }

    int workingFastWebView() const { return m_working; }
    void setWorkingFastWebView(int enabled) { m_working = enabled != 0 ? 1 : 0; }

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;
};

}  // namespace tamvero::settings
