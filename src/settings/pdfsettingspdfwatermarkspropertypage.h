#pragma once
// The "Watermarks" page: one watermark on every destination page, either a
// text (effect, web link, rotation, font, colour, render mode) or an image
// (fit option, web link, rotation), at one of nine places.
// Section "Settings\\Watermarks", prefix "Watermarks".
//
// Built like the header and footer page: the widget moves its boxes, font
// choice and colour into the working values (rotations with the field check
// 0 to 360) before OnApply; OnApply refuses an image watermark whose file is
// not an existing regular file, commits otherwise and emits valuesCommitted().
#include "settings/valuespage.h"
#include "settings/watermarkvalues.h"

#include <QStringList>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace watermarks {
inline constexpr int kTextType = 0;
inline constexpr int kImageType = 1;
}  // namespace watermarks

// The values the page's controls are bound to (the page's WorkingValues):
// the values a build takes, and the position of the face in the font list
// when it was stored (the face is found by name first).
struct WatermarksValues : WatermarkValues {
    int FontIndex = 0;
    friend bool operator==(const WatermarksValues&, const WatermarksValues&) = default;
};

class CPDFSettingsPDFWatermarksPropertyPage : public ValuesPage<WatermarksValues> {
    Q_OBJECT
public:
    static constexpr int kTextType = watermarks::kTextType;
    static constexpr int kImageType = watermarks::kImageType;
    static constexpr int kRotationMinimum = 0;
    static constexpr int kRotationMaximum = 360;

    explicit CPDFSettingsPDFWatermarksPropertyPage(platform::ProfileStore& store);

    int GetWatermarkType() const { return m_committed.Type; }
    QString GetTextWatermarkContent() const { return m_committed.TextContent; }
    QString GetImageWatermarkFile() const { return m_committed.ImageContent; }
    int GetHorizontalPosition() const { return m_committed.HorizontalPosition; }
    int GetVerticalPosition() const { return m_committed.VerticalPosition; }
    int GetTextEffect() const { return m_committed.Effect; }
    QString GetTextWebLink() const { return m_committed.TextWebLink; }
    int GetTextRotation() const { return m_committed.TextRotation; }
    int GetTextColorRed() const { return int(redOf(m_committed.Color)); }
    int GetTextColorGreen() const { return int(greenOf(m_committed.Color)); }
    int GetTextColorBlue() const { return int(blueOf(m_committed.Color)); }
    int GetTextFontIndex() const { return m_committed.FontIndex; }
    QString GetTextFontName() const { return m_committed.FontName; }
    int GetTextRenderMode() const { return m_committed.RenderMode; }
    int GetImageFitOption() const { return m_committed.ImageFitOptions; }
    QString GetImageWebLink() const { return m_committed.ImageWebLink; }
    int GetImageRotation() const { return m_committed.ImageRotation; }

    const WorkingValues& committedValues() const { return m_committed; }

    QString contentForType(int type) const;
    // The type list changed: the box's text is kept in the value of the type
    // it belonged to; answers the content of the new type.
    QString switchType(int newType, const QString& boxText);

    bool OnApply() override;
    QString validationProblem() const;

    static QStringList typeTexts();
    static QStringList horizontalTexts();
    static QStringList verticalTexts();
    static QStringList fitOptionTexts();
    static QString historySection();
    static QString contentHistoryPrefix();
    static QString textWebLinkHistoryPrefix();
    static QString imageWebLinkHistoryPrefix();

Q_SIGNALS:
    void valuesCommitted();

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;
};

}  // namespace tamvero::settings
