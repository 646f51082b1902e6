// The decoration pages' models: the Page Header & Footer page, the
// Watermarks page and the Font Embedding page — stored values under their
// names, defaults, the image-file checks, the content box's type switch and
// token appends, and the selected-font list.
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/pdfsettingsfontoptionspropertypage.h"
#include "settings/pdfsettingspdfpageheaderfooterpropertypage.h"
#include "settings/pdfsettingspdfwatermarkspropertypage.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using HeaderFooterPage = tamvero::settings::CPDFSettingsPDFPageHeaderFooterPropertyPage;
using WatermarksPage = tamvero::settings::CPDFSettingsPDFWatermarksPropertyPage;
using FontPage = tamvero::settings::CPDFSettingsFontOptionsPropertyPage;

// Section and prefix names hold "&" and spaces-free keys; each value name is the prefix, an
// underscore and the value's own name.
const QString kHeaderSection = u"Settings\\PDFPageHeader&Footer"_s;
const QString kWatermarkSection = u"Settings\\Watermarks"_s;
const QString kFontSection = u"Settings\\PDFFontEmbedOptions"_s;

// Three pages share one profile, each loaded from its own section before every test.
class DecorationPagesTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        header = std::make_unique<HeaderFooterPage>(*store);
        watermarks = std::make_unique<WatermarksPage>(*store);
        fonts = std::make_unique<FontPage>(*store);
        header->LoadSettings(kHeaderSection, u"PDFPageHeader&Footer"_s);
        watermarks->LoadSettings(kWatermarkSection, u"Watermarks"_s);
        fonts->LoadSettings(kFontSection, u"PDFFontEmbedOptions"_s);
    }
    // The checks only ask for an existing regular file, so three bytes of content are enough for
    // an accepted image.
    QString imageFile()
    {
        const QString path = root() + u"/logo.png"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        return path;
    }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<HeaderFooterPage> header;
    std::unique_ptr<WatermarksPage> watermarks;
    std::unique_ptr<FontPage> fonts;
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(DecorationPagesTest, HeaderFooterDefaultsAndStoredNames)
{
    // A default-built Block equals the header loaded from an empty profile; the footer defaults to
    // position 1 and fit mode 1.
    const HeaderFooterPage::Block defaults;
    EXPECT_EQ(header->committed(HeaderFooterPage::Header), defaults);
    EXPECT_EQ(header->GetFooterPosition(), 1);
    EXPECT_EQ(header->GetFooterFitMode(), 1);

    HeaderFooterPage::WorkingValues values;
    // Macro tokens and "%" are stored as typed.
    values.header.TextContent = u"Page #[PageNumber] 100%"_s;
    values.header.WebLink = u"https://example.com"_s;
    values.header.FontIndex = 4;
    values.header.FontName = u"DejaVu Sans"_s;
    values.header.Size = 19;
    values.header.Color = tamvero::settings::rgbColor(1, 2, 3);
    values.footer.Type = 1;
    values.footer.ImageContent = imageFile();
    values.footer.Position = 2;
    values.footer.ImageFitOptions = 4;
    values.footer.Effect = 3;
    values.footer.RenderMode = 2;
    values.footer.Color = 0xFF000000u;  // "Automatic"
    header->setWorking(values);
    ASSERT_TRUE(header->OnApply());
    header->SaveSettings();

    // The -99 default makes a missing value stand out from any stored one.
    const auto text = [&](const QString& name) {
        return store->getProfileString(kHeaderSection, u"PDFPageHeader&Footer_"_s + name);
    };
    const auto number = [&](const QString& name) {
        return store->getProfileInt(kHeaderSection, u"PDFPageHeader&Footer_"_s + name, -99);
    };
    EXPECT_EQ(text(u"PageTextHeaderContent"_s), u"Page #[PageNumber] 100%"_s);
    EXPECT_EQ(text(u"PageHeaderWebLink"_s), u"https://example.com"_s);
    EXPECT_EQ(text(u"TextPageHeaderFontName"_s), u"DejaVu Sans"_s);
    EXPECT_EQ(text(u"PageImageFooterContent"_s), values.footer.ImageContent);
    // Values never set keep their defaults: header type 0 and footer fit mode 1. The footer
    // colour's three channels are stored as 0.
    const std::vector<std::pair<QString, int>> numbers = {
        {u"PageHeaderType"_s, 0},          {u"TextPageHeaderFontIndex"_s, 4},
        {u"TextPageHeaderSize"_s, 19},     {u"TextPageHeaderColor_R"_s, 1},
        {u"TextPageHeaderColor_G"_s, 2},   {u"TextPageHeaderColor_B"_s, 3},
        {u"PageFooterType"_s, 1},          {u"PageFooterPosition"_s, 2},
        {u"PageFooterFitMode"_s, 1},       {u"ImagePageFooterFitOptions"_s, 4},
        {u"TextPageFooterEffect"_s, 3},    {u"TextPageFooterRenderMode"_s, 2},
        {u"TextPageFooterColor_R"_s, 0},   {u"TextPageFooterColor_G"_s, 0},
        {u"TextPageFooterColor_B"_s, 0},
    };
    for (const auto& [name, value] : numbers)
        EXPECT_EQ(number(name), value) << name.toStdString();

    // Read back by a fresh page: both copies take the stored values.
    HeaderFooterPage again(*store);
    again.LoadSettings(kHeaderSection, u"PDFPageHeader&Footer"_s);
    // Loading fills both the committed and the working copy with the stored values.
    EXPECT_EQ(again.committed(HeaderFooterPage::Header), values.header);
    EXPECT_EQ(again.working().header, values.header);
    EXPECT_EQ(again.GetFooterTextColorRed(), 0);
    EXPECT_EQ(again.GetHeaderTextColorBlue(), 3);
}

TEST_F(DecorationPagesTest, ImageFilesMustBeRegularFiles)
{
    struct Case {
        QString path;
        bool accepted;
    };
    // A named pipe is a path that exists but is not a regular file.
    mkfifo(QFile::encodeName(root() + u"/fifo"_s).constData(), 0600);
    const std::vector<Case> cases = {
        {imageFile(), true},
        {root() + u"/missing.png"_s, false},
        {root(), false},                  // a folder
        {root() + u"/fifo"_s, false},     // not a regular file
        {QString(), false},
    };
    // Each path is tried as a header image and as a watermark image; a refused path shows exactly
    // one box with the part's own text.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "image path \"" << c.path.toStdString() << '"');
        boxes.clear();
        // A fresh value set each time, so only the header type and path differ from the defaults.
        HeaderFooterPage::WorkingValues values;
        values.header.Type = 1;
        values.header.ImageContent = c.path;
        header->setWorking(values);
        EXPECT_EQ(header->OnApply(), c.accepted) << c.path.toStdString();
        if (!c.accepted) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.last().text, u"Destination image file for PDF page header does not exist."_s);
            EXPECT_EQ(boxes.last().caption, u"PDF Page Header & Footer"_s);
        }

        WatermarksPage::WorkingValues mark;
        mark.Type = 1;
        mark.ImageContent = c.path;
        watermarks->setWorking(mark);
        EXPECT_EQ(watermarks->OnApply(), c.accepted) << c.path.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(boxes.last().text, u"Destination image file for watermark does not exist."_s);
        }
    }

    // The footer is checked after the header; a text header with any path passes.
    HeaderFooterPage::WorkingValues values;
    // The header stays text, so its missing image path is not checked; the footer is an image with
    // an empty path and fails.
    values.header.ImageContent = root() + u"/missing.png"_s;
    values.footer.Type = 1;
    header->setWorking(values);
    boxes.clear();
    EXPECT_FALSE(header->OnApply());
    EXPECT_EQ(boxes.last().text, u"Destination image file for PDF page footer does not exist."_s);
    // Refused values are not committed; cancel brings the committed ones back.
    EXPECT_EQ(header->GetFooterType(), 0);
    header->OnCancel();
    EXPECT_EQ(header->working().footer.Type, 0);
}

TEST_F(DecorationPagesTest, TypedTextSurvivesTokensAndTypeSwitches)
{
    using P = HeaderFooterPage;
    // A token is appended to what the box shows now, typed text included.
    EXPECT_EQ(header->appendToken(P::Header, 0, u"Page "_s), u"Page #[PageNumber]"_s);
    // appendToken takes the part, the token index and the box's current text, appends the macro
    // and stores the result as that part's text.
    EXPECT_EQ(header->appendToken(P::Header, 0, u"Page #[PageNumber]"_s), u"Page #[PageNumber]#[PageNumber]"_s);
    // Index 0 gives #[PageNumber] and index 1 #[FileName].
    EXPECT_EQ(header->appendToken(P::Footer, 1, u"abc"_s), u"abc#[FileName]"_s);
    EXPECT_EQ(header->working(P::Footer).TextContent, u"abc#[FileName]"_s);
    EXPECT_EQ(P::tokenMacro(2), u"#[BuildDate]"_s);
    EXPECT_EQ(P::tokenMacro(3), u"#[BuildTime]"_s);

    // Switching to image keeps the typed text; switching back shows it again.
    EXPECT_EQ(header->switchType(P::Header, 1, u"typed"_s), QString());
    // Switching back stores "/img/a.png" as the image and returns the text typed earlier.
    EXPECT_EQ(header->switchType(P::Header, 0, u"/img/a.png"_s), u"typed"_s);
    EXPECT_EQ(header->working(P::Header).ImageContent, u"/img/a.png"_s);

    WatermarksPage::WorkingValues mark;
    watermarks->setWorking(mark);
    // The watermark page switches the same way, with no part argument.
    EXPECT_EQ(watermarks->switchType(1, u"DRAFT"_s), QString());
    EXPECT_EQ(watermarks->switchType(0, u"/x.png"_s), u"DRAFT"_s);
}

TEST_F(DecorationPagesTest, WatermarkStoredValuesAndRanges)
{
    WatermarksPage::WorkingValues v;
    v.TextContent = u"DRAFT"_s;
    v.TextRotation = 45;
    // 360 is the top of the accepted range and is stored as given.
    v.ImageRotation = 360;
    v.HorizontalPosition = 0;
    v.VerticalPosition = 2;
    v.Color = tamvero::settings::rgbColor(255, 0, 128);
    v.FontName = u"DejaVu Serif"_s;
    v.TextWebLink = u"https://example.com/t"_s;
    watermarks->setWorking(v);
    ASSERT_TRUE(watermarks->OnApply());
    watermarks->SaveSettings();
    const auto number = [&](const QString& name) {
        return store->getProfileInt(kWatermarkSection, u"Watermarks_"_s + name, -99);
    };
    EXPECT_EQ(number(u"TextWatermarkRotationDegree"_s), 45);
    EXPECT_EQ(number(u"ImageWatermarkRotationDegree"_s), 360);
    EXPECT_EQ(number(u"WatermarkHorizontalPosition"_s), 0);
    EXPECT_EQ(number(u"WatermarkVerticalPosition"_s), 2);
    EXPECT_EQ(number(u"TextWatermarkColor_R"_s), 255);
    EXPECT_EQ(number(u"TextWatermarkColor_B"_s), 128);
    EXPECT_EQ(store->getProfileString(kWatermarkSection, u"Watermarks_TextWatermarkContent"_s), u"DRAFT"_s);

    // A hand-edited rotation outside 0..360 reads as the default.
    store->writeProfileInt(kWatermarkSection, u"Watermarks_TextWatermarkRotationDegree"_s, 361);
    WatermarksPage again(*store);
    again.LoadSettings(kWatermarkSection, u"Watermarks"_s);
    // Only the bad text rotation falls back to 0; the other stored values read back as saved.
    EXPECT_EQ(again.GetTextRotation(), 0);
    EXPECT_EQ(again.GetImageRotation(), 360);
    EXPECT_EQ(again.GetTextColorBlue(), 128);
    EXPECT_EQ(again.GetTextFontName(), u"DejaVu Serif"_s);
}

TEST_F(DecorationPagesTest, FontEmbeddingListAndStoredNames)
{
    EXPECT_EQ(fonts->GetFontEmbeddingEnabled(), 0);
    EXPECT_EQ(fonts->GetFontEmbeddingMode(), 0);
    EXPECT_EQ(fonts->GetFontSubsettingEnabled(), 1);
    // The font lists are enabled only while embedding is enabled in the given values.
    EXPECT_FALSE(FontPage::areListsEnabled(fonts->working()));

    // working() returns a reference, so this edits the page's working copy directly.
    fonts->working().embeddingEnabled = 1;
    EXPECT_TRUE(FontPage::areListsEnabled(fonts->working()));
    // Exact duplicates go, case variants stay: Beta, alpha, beta.
    fonts->addFonts({u"Beta"_s, u"alpha"_s, u"Beta"_s, u"beta"_s});
    EXPECT_EQ(fonts->working().selectedFonts, (QStringList{u"Beta"_s, u"alpha"_s, u"beta"_s}));
    // Removal matches exact case: "BETA" removes nothing and "beta" removes only the lowercase
    // entry.
    fonts->removeFonts({u"BETA"_s, u"beta"_s});
    EXPECT_EQ(fonts->working().selectedFonts, (QStringList{u"Beta"_s, u"alpha"_s}));
    // Nothing is committed before apply; cancel restores the committed list.
    EXPECT_TRUE(fonts->GetSelectedFonts().isEmpty());
    fonts->OnCancel();
    EXPECT_TRUE(fonts->working().selectedFonts.isEmpty());

    // Assigning the list directly skips addFonts, so the order is kept as written.
    fonts->working().selectedFonts = {u"One"_s, u"Two"_s, u"Three"_s};
    ASSERT_TRUE(fonts->OnApply());
    fonts->SaveSettings();
    // Three entries give count 3, with "Three" at index 2 since numbering starts at 0.
    EXPECT_EQ(store->getProfileInt(kFontSection, u"PDFFontEmbedOptions_SelectedFontMruCount"_s, -1), 3);
    EXPECT_EQ(store->getProfileString(kFontSection, u"PDFFontEmbedOptions_SelectedFontMru2"_s), u"Three"_s);

    // A shorter list replaces the longer one: the count decides.
    fonts->working().selectedFonts = {u"Only"_s};
    fonts->OnApply();
    fonts->SaveSettings();
    FontPage again(*store);
    again.LoadSettings(kFontSection, u"PDFFontEmbedOptions"_s);
    // Only the first entry is read, whatever the older save left behind.
    EXPECT_EQ(again.GetSelectedFonts(), QStringList{u"Only"_s});
    EXPECT_EQ(again.working().selectedFonts, QStringList{u"Only"_s});
}

}  // namespace
