#pragma once
// The "Page Options" page of the settings sheet: the size of every
// destination page (a standard size, a custom size, or "Auto Size" where a
// page takes its image's size), the unit sizes are entered in, the page
// margins and crop sizes, and how many images share one page in the "All to
// One" build mode together with the order that fills the cells.
// Section "Settings\\PDFPageOptions", prefix "PDFPageOptions".
//
// Sizes are kept in the selected unit; the engine converts them to points.
// The page's size preview, its unit conversion and its checks are static
// functions so that the widget and the tests use the very same rules.
#include "settings/valuespage.h"

#include <QStringList>

#include <array>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace page_options {
enum Unit { Millimeters = 0, Points = 1, Inches = 2 };
enum SizeOption { StandardSize = 0, CustomSize = 1 };
}  // namespace page_options

// The values the page's controls are bound to (the page's WorkingValues).
struct PageOptionsValues {
    int sizeOption = page_options::StandardSize;
    int standardIndex = 9;  // Letter
    float customWidth = 2.0f;
    float customHeight = 2.0f;
    int unitIndex = page_options::Inches;
    float marginTop = 0, marginLeft = 0, marginBottom = 0, marginRight = 0;
    int cropMode = 0;
    float cropTop = 0, cropLeft = 0, cropBottom = 0, cropRight = 0;
    int imagesIndex = 0;
    int orderIndex = 0;
    friend bool operator==(const PageOptionsValues&, const PageOptionsValues&) = default;
};

class CPDFSettingsPageOptionsPropertyPage : public ValuesPage<PageOptionsValues> {
    Q_OBJECT
public:
    using Unit = page_options::Unit;
    using enum page_options::Unit;
    using SizeOption = page_options::SizeOption;
    using enum page_options::SizeOption;
    static constexpr int kAutoSizeIndex = 0;
    static constexpr int kStandardSizeCount = 17;
    static constexpr int kImagesPerSheetRows = 12;
    static constexpr int kOrderRows = 8;
    // Every length field accepts 0..5080 in any unit.
    static constexpr double kFieldMinimum = 0.0;
    static constexpr double kFieldMaximum = 5080.0;

    struct StandardPageSize {
        const char16_t* comboText;
        const char16_t* previewName;
        int width;  // points
        int height;
    };

    explicit CPDFSettingsPageOptionsPropertyPage(platform::ProfileStore& store);

    // ---- Getters of committed values (sizes in the selected unit) --------
    int GetPageSizeOption() const { return m_committed.sizeOption; }
    int GetStandardSizeIndex() const { return m_committed.standardIndex; }
    float GetCustomWidth() const { return m_committed.customWidth; }
    float GetCustomHeight() const { return m_committed.customHeight; }
    int GetUnitsIndex() const { return m_committed.unitIndex; }
    float GetMarginTop() const { return m_committed.marginTop; }
    float GetMarginLeft() const { return m_committed.marginLeft; }
    float GetMarginBottom() const { return m_committed.marginBottom; }
    float GetMarginRight() const { return m_committed.marginRight; }
    int GetCropMode() const { return m_committed.cropMode; }
    float GetCropBoxTop() const { return m_committed.cropTop; }
    float GetCropBoxLeft() const { return m_committed.cropLeft; }
    float GetCropBoxBottom() const { return m_committed.cropBottom; }
    float GetCropBoxRight() const { return m_committed.cropRight; }
    int GetImagesPerSheetIndex() const { return m_committed.imagesIndex; }
    int GetImagesPerSheetOrderIndex() const { return m_committed.orderIndex; }

    // ---- Working values -------------------------------------------------

    bool OnApply() override;

    // ---- Tables ---------------------------------------------------------
    static const std::array<StandardPageSize, kStandardSizeCount>& standardSizes();
    // The row of a standard index; an index outside 0..15 is row 16.
    static const StandardPageSize& standardSize(int index);
    static QStringList standardSizeComboTexts();
    static QStringList unitComboTexts();
    static QStringList imagesPerSheetComboTexts();
    static QStringList orderComboTexts();
    // Images of one sheet for an images index: 0..9 -> 1..10, 10 -> 16, else 32.
    static int imagesPerSheet(int imagesIndex);

    // ---- Rules shared with the widget -------------------------------------
    // The preview of the page size ("Letter: 8.500 x 11.000").
    static QString previewText(bool standard, int standardIndex, int unitIndex, double width,
                               double height);
    // The factor that turns a length in unit `from` into unit `to` (1 when equal).
    static float conversionFactor(int from, int to);
    // A length as a field shows it after a unit change or an arrow click:
    // "%.3f" for inches, "%.1f" otherwise (C locale).
    static QString unitFieldText(double value, int unitIndex);
    // A length as a field shows a stored value: shortest form, 6 digits.
    static QString fieldText(float value);
    // An arrow click on a length field: a negative delta adds 1; another
    // subtracts 1 when the result stays above 0 (page sizes, strictlyPositive)
    // or at or above 0 (margins and crop sizes).
    static double stepLength(double value, int delta, bool strictlyPositive);
    // "Auto Size" chosen: the layout controls (margins, crop sizes, unit,
    // images and order) are disabled.
    static bool isAutoSize(bool standardChecked, int standardIndex)
    {
        return standardChecked && standardIndex == kAutoSizeIndex;
    }
    static bool CheckPageFitsImagesPerSheet(bool standard, int unitIndex, int standardIndex,
                                            int imagesIndex, float customWidth,
                                            float customHeight, float marginTop,
                                            float marginLeft, float marginBottom,
                                            float marginRight);
    // The first refusal text of the working values, empty when they pass.
    static QString validationProblem(const WorkingValues& values);

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

};

}  // namespace tamvero::settings
