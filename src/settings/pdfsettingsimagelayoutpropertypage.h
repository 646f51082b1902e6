#pragma once
// The "PDF / Image Layout" page: how each source image or PDF page sits on
// its destination page (rotation per file or for all, horizontal and
// vertical position, automatic scaling, no scaling, or a factor with an
// optional resolution). Only field-level ranges; OnApply always commits.
// Section "Settings\\ImageLayout", prefix "ImageLayout".
#include "settings/valuespage.h"

#include <QStringList>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace image_layout {
enum RotationOption { RotationPerFile = 0, RotationForAll = 1 };
enum FitOption { ScalingAutomatically = 0, FitWithoutScaling = 1, SetScalingFactor = 2 };
}  // namespace image_layout

// The values the page's controls are bound to (the page's WorkingValues).
struct ImageLayoutValues {
    int rotationOption = image_layout::RotationPerFile;
    int rotationIndex = 0;
    int horizontalPosition = 1;
    int verticalPosition = 1;
    int fitOption = image_layout::ScalingAutomatically;
    int scalingAutoIndex = 0;
    int withoutScalingIndex = 0;
    int scalingFactor = 100;
    int resolutionIndex = 0;
    int customResolution = 72;
    friend bool operator==(const ImageLayoutValues&, const ImageLayoutValues&) = default;
};

class CPDFSettingsImageLayoutPropertyPage : public ValuesPage<ImageLayoutValues> {
    Q_OBJECT
public:
    using RotationOption = image_layout::RotationOption;
    using enum image_layout::RotationOption;
    using FitOption = image_layout::FitOption;
    using enum image_layout::FitOption;
    static constexpr int kCustomResolutionIndex = 14;
    static constexpr int kScalingFactorMinimum = 1;
    static constexpr int kScalingFactorMaximum = 6400;
    static constexpr int kCustomResolutionMinimum = 72;
    static constexpr int kCustomResolutionMaximum = 6400;

    explicit CPDFSettingsImageLayoutPropertyPage(platform::ProfileStore& store);

    int GetRotationOption() const { return m_committed.rotationOption; }
    int GetRotationForAllIndex() const { return m_committed.rotationIndex; }
    int GetHorizontalPositionIndex() const { return m_committed.horizontalPosition; }
    int GetVerticalPositionIndex() const { return m_committed.verticalPosition; }
    int GetFitOption() const { return m_committed.fitOption; }
    int GetScalingAutoIndex() const { return m_committed.scalingAutoIndex; }
    int GetWithoutScalingIndex() const { return m_committed.withoutScalingIndex; }
    int GetResolutionIndex() const { return m_committed.resolutionIndex; }
    int GetCustomResolution() const { return m_committed.customResolution; }
    int GetScalingFactor() const { return m_committed.scalingFactor; }

    static QStringList rotationComboTexts();
    static QStringList horizontalComboTexts();
    static QStringList verticalComboTexts();
    static QStringList scalingAutoComboTexts();
    static QStringList withoutScalingComboTexts();
    static QStringList resolutionComboTexts();

    // Enabling rules from the checked radios and the resolution combo.
    static bool isRotationComboEnabled(int rotationOption) { return rotationOption == RotationForAll; }
    static bool isScalingAutoEnabled(int fitOption) { return fitOption == ScalingAutomatically; }
    static bool isWithoutScalingEnabled(int fitOption) { return fitOption == FitWithoutScaling; }
    static bool isFactorEnabled(int fitOption) { return fitOption == SetScalingFactor; }
    static bool isCustomResolutionEnabled(int fitOption, int resolutionIndex)
    {
        return fitOption == SetScalingFactor && resolutionIndex == kCustomResolutionIndex;
    }

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

};

}  // namespace tamvero::settings
