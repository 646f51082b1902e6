/*
 * Keeps the watermark page's values: it reads and writes them between the profile and the
 * committed copy. When the type changes, it swaps the shared content box between the text value
 * and the image value. It refuses to commit an image watermark without an existing file. The
 * widget calls switchType as the type list changes and OnApply on apply. OnApply checks the
 * working copy, commits through commitUnless, and only then emits valuesCommitted.
 */
#include "settings/pdfsettingspdfwatermarkspropertypage.h"

#include "platform/messagebox.h"
#include "settings/fieldcheck.h"
#include "settings/storedindex.h"


namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kType = u"WatermarkType";
constexpr auto kText = u"TextWatermarkContent";
constexpr auto kImage = u"ImageWatermarkContent";
constexpr auto kHorizontal = u"WatermarkHorizontalPosition";
constexpr auto kVertical = u"WatermarkVerticalPosition";
constexpr auto kEffect = u"TextWatermarkEffect";
constexpr auto kTextLink = u"TextWatermarkWebLink";
constexpr auto kTextRotation = u"TextWatermarkRotationDegree";
constexpr auto kColor = u"TextWatermarkColor";
constexpr auto kFontIndex = u"TextWatermarkFontIndex";
constexpr auto kFontName = u"TextWatermarkFontName";
constexpr auto kRender = u"TextWatermarkRenderMode";
constexpr auto kFit = u"ImageWatermarkFitOptions";
constexpr auto kImageLink = u"ImageWatermarkWebLink";
constexpr auto kImageRotation = u"ImageWatermarkRotationDegree";

// Rotations outside 0 to 360 read as 0 rather than being clamped: a stored 400 or -5 becomes 0,
// while 360 stays 360.
int readRotation(const PageProfile& profile, QStringView key)
{
    const int stored = profile.readInt(key, 0);
    using WatermarksPage = CPDFSettingsPDFWatermarksPropertyPage;
    return stored >= WatermarksPage::kRotationMinimum && stored <= WatermarksPage::kRotationMaximum ? stored : 0;
}

}  // namespace

using WatermarksPage = CPDFSettingsPDFWatermarksPropertyPage;

WatermarksPage::CPDFSettingsPDFWatermarksPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"Watermarks"_s, u"Watermarks"_s, store)
{
}

QString WatermarksPage::contentForType(int type) const
{
    // Any type other than kTextType answers the image content.
    return type == kTextType ? m_working.TextContent : m_working.ImageContent;
}

QString WatermarksPage::switchType(int newType, const QString& boxText)
{
    (m_working.Type == kTextType ? m_working.TextContent : m_working.ImageContent) = boxText;
    // The box text has just been stored under the old type, so the type may change only now;
    // reversing the order would file the text under the new type. Example: with a text type and
    // the box holding "Draft", switching to image stores "Draft" in TextContent and answers
    // ImageContent.
    m_working.Type = newType;
    return contentForType(newType);
}

QString WatermarksPage::validationProblem() const
{
    // A text watermark is never refused. Any other type needs ImageContent to name an existing
    // regular file.
    if (m_working.Type != kTextType && !isExistingRegularFile(m_working.ImageContent))
        return u"Destination image file for watermark does not exist."_s;
    return {};
}

bool WatermarksPage::OnApply()
{
    // On a refusal the function returns false before the signal, so valuesCommitted is emitted
    // only after a successful commit.
    if (!commitUnless(validationProblem()))
        return false;
    Q_EMIT valuesCommitted();
    return true;
}

QStringList WatermarksPage::typeTexts() { return {u"Text watermark"_s, u"Image watermark"_s}; }
QStringList WatermarksPage::horizontalTexts() { return {u"Left"_s, u"Center"_s, u"Right"_s}; }
QStringList WatermarksPage::verticalTexts() { return {u"Top"_s, u"Center"_s, u"Bottom"_s}; }

QStringList WatermarksPage::fitOptionTexts()
{
    return {u"Fit image into the watermark area while preserving aspect ratio"_s,
            u"Stretch image to the watermark area in horizontal and vertical direction"_s,
            u"Stretch image to the watermark area in horizontal or vertical direction"_s,
            u"Only position the image without scaling and clipping"_s,
            u"Place image and clipping it if the image exceeds the watermark area"_s};
}

QString WatermarksPage::historySection() { return u"Settings\\Watermarks"_s; }
QString WatermarksPage::contentHistoryPrefix() { return u"Watermarks_WatermarkContentMRU"_s; }
QString WatermarksPage::textWebLinkHistoryPrefix() { return u"Watermarks_TextWatermarkWebLinkMRU"_s; }
QString WatermarksPage::imageWebLinkHistoryPrefix() { return u"Watermarks_ImageWatermarkWebLinkMRU"_s; }

void WatermarksPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    // Each third argument matches the struct default and each fourth argument the length of the
    // matching text list: 2 types, 3 positions per axis (default 1, "Center") and 5 fit options.
    v.Type = readStoredIndex(profile, kType, kTextType, 2);
    v.TextContent = profile.readText(kText);
    v.ImageContent = profile.readText(kImage);
    v.HorizontalPosition = readStoredIndex(profile, kHorizontal, 1, 3);
    v.VerticalPosition = readStoredIndex(profile, kVertical, 1, 3);
    v.Effect = readStoredIndex(profile, kEffect, 0, 4);
    v.TextWebLink = profile.readText(kTextLink);
    v.TextRotation = readRotation(profile, kTextRotation);
    v.Color = profile.readColor(kColor, 0);
    // A negative stored font index reads as 0, so -3 becomes 0; values above 0 are kept without an
    // upper check.
    v.FontIndex = std::max(0, profile.readInt(kFontIndex, 0));
    v.FontName = profile.readText(kFontName);
    v.RenderMode = readStoredIndex(profile, kRender, 0, 4);
    v.ImageFitOptions = readStoredIndex(profile, kFit, 0, 5);
    v.ImageWebLink = profile.readText(kImageLink);
    v.ImageRotation = readRotation(profile, kImageRotation);
    takeReadValues(v);
}

void WatermarksPage::writeValues(PageProfile& profile) const
{
    const WorkingValues& v = m_committed;
    profile.writeInt(kType, v.Type);
    profile.writeText(kText, v.TextContent);
    profile.writeText(kImage, v.ImageContent);
    profile.writeInt(kHorizontal, v.HorizontalPosition);
    profile.writeInt(kVertical, v.VerticalPosition);
    profile.writeInt(kEffect, v.Effect);
    profile.writeText(kTextLink, v.TextWebLink);
    profile.writeInt(kTextRotation, v.TextRotation);
    // Only the low 24 bits of the colour are stored, so 0xFF123456 is written as 0x123456.
    profile.writeColor(kColor, v.Color & 0xFFFFFFu);
    profile.writeInt(kFontIndex, v.FontIndex);
    profile.writeText(kFontName, v.FontName);
    profile.writeInt(kRender, v.RenderMode);
    profile.writeInt(kFit, v.ImageFitOptions);
    profile.writeText(kImageLink, v.ImageWebLink);
    profile.writeInt(kImageRotation, v.ImageRotation);
}

}  // namespace tamvero::settings
