/*
 * Maps the header and footer blocks to stored values, offers the rows of the page's lists, and
 * keeps the content box in step with the working values. readValues builds both blocks from one
 * table of header value names, which key() turns into the footer's; writeValues stores the
 * committed blocks under the same names. The widget calls switchType and appendToken as the user
 * edits, then OnApply, which refuses a missing image file before committing and emitting
 * valuesCommitted(). Each list's row order is the order of its stored index, so reordering a list
 * changes what stored numbers mean.
 */
#include "settings/pdfsettingspdfpageheaderfooterpropertypage.h"

#include "platform/messagebox.h"
#include "settings/fieldcheck.h"
#include "settings/storedindex.h"


namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

// Rows of the text size list: "Auto size" plus the 19 sizes of textSizeTexts, so 20; readValues
// passes it as the size's row count.
constexpr int kSizeRows = 20;

// The value names of one part: header names, or the footer's with "Footer".
QString key(CPDFSettingsPDFPageHeaderFooterPropertyPage::Part part, QStringView headerKey)
{
    QString name = headerKey.toString();
    if (part == CPDFSettingsPDFPageHeaderFooterPropertyPage::Footer)
        name.replace(u"Header"_s, u"Footer"_s);
    return name;
}

// Indexed by KeyIndex: an entry added or moved here must take the same position in the enum, or
// every later value would be read and written under the wrong name.
constexpr QStringView kKeys[] = {
    u"PageHeaderType",           u"PageTextHeaderContent",     u"PageImageHeaderContent",
    u"PageHeaderWebLink",        u"PageHeaderPosition",        u"PageHeaderFitMode",
    u"ImagePageHeaderFitOptions", u"TextPageHeaderFontIndex",  u"TextPageHeaderFontName",
    u"TextPageHeaderSize",       u"TextPageHeaderEffect",      u"TextPageHeaderRenderMode",
    u"TextPageHeaderColor",
};
enum KeyIndex { kType, kText, kImage, kLink, kPosition, kFitMode, kFit, kFontIndex, kFontName, kSize,
                kEffect, kRender, kColor };

}  // namespace

using HeaderFooterPage = CPDFSettingsPDFPageHeaderFooterPropertyPage;

HeaderFooterPage::CPDFSettingsPDFPageHeaderFooterPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"Page Header && Footer"_s, u"PDF Page Header & Footer"_s, store)
{
}

// Any type other than kTextType answers the image file, the same split validationProblem uses.
QString HeaderFooterPage::contentForType(Part part, int type) const
{
    const Block& block = working(part);
    return type == kTextType ? block.TextContent : block.ImageContent;
}

QString HeaderFooterPage::switchType(Part part, int newType, const QString& boxText)
{
    Block& block = working(part);
    (block.Type == kTextType ? block.TextContent : block.ImageContent) = boxText;
    // The box text is saved under the old type before Type changes; swapping these steps would
    // file it under the new type. Example: Type text, box "Page #[PageNumber]", newType image:
    // TextContent keeps the box text and ImageContent is answered.
    block.Type = newType;
    return contentForType(part, newType);
}

QString HeaderFooterPage::appendToken(Part part, int token, const QString& boxText)
{
    Block& block = working(part);
    // The box text, not the stored TextContent, is the base, so edits still in the box are kept;
    // an unknown token adds nothing, since tokenMacro answers an empty string.
    block.TextContent = boxText + tokenMacro(token);
    return block.TextContent;
}

QString HeaderFooterPage::validationProblem() const
{
    // The header is checked first, so when both image files are missing only the header's refusal
    // is answered.
    if (m_working.header.Type != kTextType && !isExistingRegularFile(m_working.header.ImageContent))
        return u"Destination image file for PDF page header does not exist."_s;
    if (m_working.footer.Type != kTextType && !isExistingRegularFile(m_working.footer.ImageContent))
        return u"Destination image file for PDF page footer does not exist."_s;
    return {};
}

bool HeaderFooterPage::OnApply()
{
    // On refusal valuesCommitted() is not emitted and false goes back to the caller.
    if (!commitUnless(validationProblem()))
        return false;
    Q_EMIT valuesCommitted();
    return true;
}

QStringList HeaderFooterPage::typeTexts(Part part)
{
    // Row 0 is kTextType and row 1 kImageType, matching the type count 2 passed in readValues.
    return part == Header ? QStringList{u"Text page header"_s, u"Image page header"_s}
                          : QStringList{u"Text page footer"_s, u"Image page footer"_s};
}

// Row order is the stored Position; the stored default 1 is "Center", as the FitMode default 1 is
// "Section mode".
QStringList HeaderFooterPage::positionTexts() { return {u"Left"_s, u"Center"_s, u"Right"_s}; }

QStringList HeaderFooterPage::fitModeTexts() { return {u"Page mode"_s, u"Section mode"_s}; }

QStringList HeaderFooterPage::fitOptionTexts(Part part)
{
    QStringList texts{u"Fit image into the PDF page header while preserving aspect ratio"_s,
                      u"Stretch image to the PDF page header in horizontal and vertical direction"_s,
                      u"Stretch image to the PDF page header in horizontal or vertical direction"_s,
                      u"Only position the image without scaling and clipping"_s,
                      u"Place image and clipping it if the image exceeds the PDF page header"_s};
    // replaceInStrings is case sensitive by default, so only the lowercase "header" of each row
    // changes; the list keeps its 5 rows, the count readValues passes.
    if (part == Footer)
        texts.replaceInStrings(u"header"_s, u"footer"_s);
    return texts;
}

QStringList HeaderFooterPage::textSizeTexts()
{
    QStringList texts{u"Auto size"_s};
    // Row 0 is "Auto size", so a stored Size of 0 means automatic, 1 means "5" and 19 means "72".
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        texts.append(QString::number(size));
    return texts;
}

QStringList HeaderFooterPage::effectTexts()
{
    return {u"Normal text"_s, u"Underline text"_s, u"Overline text"_s, u"Strikeout text"_s};
}

QStringList HeaderFooterPage::renderModeTexts()
{
    return {u"Fill text"_s, u"Outline text"_s, u"Fill and outline text"_s, u"Hide text"_s};
}

QStringList HeaderFooterPage::tokenMenuTexts()
{
    return {u"Page &number"_s, u"Current &file name"_s, u"Build &date"_s, u"Build &time"_s};
}

// Tokens follow the rows of tokenMenuTexts; any token outside 0..3 answers an empty string.
QString HeaderFooterPage::tokenMacro(int token)
{
    switch (token) {
    case 0:
        return u"#[PageNumber]"_s;
    case 1:
        return u"#[FileName]"_s;
    case 2:
        return u"#[BuildDate]"_s;
    case 3:
        return u"#[BuildTime]"_s;
    default:
        return {};
    }
}

QString HeaderFooterPage::imageFileFilter()
{
    return u"All supported image files (*.jpg *.jpeg *.jp2 *.jpf *.tif *.bmp *.gif *.png);;"
           u"Jpeg files (*.jpg *.jpeg);;Jpeg2000 files (*.jp2 *.jpf);;TIFF files (*.tif);;"
           u"BMP files (*.bmp);;GIF files (*.gif);;PNG files (*.png)"_s;
}

QString HeaderFooterPage::historySection() { return u"Settings\\PDFPageHeader&Footer"_s; }

// The two prefixes differ only in "Header" versus "Footer", so each part keeps its own
// recent-entry list.
QString HeaderFooterPage::contentHistoryPrefix(Part part)
{
    return part == Header ? u"PDFPageHeader&Footer_PageHeaderContentMRU"_s
                          : u"PDFPageHeader&Footer_PageFooterContentMRU"_s;
}

QString HeaderFooterPage::webLinkHistoryPrefix(Part part)
{
    return part == Header ? u"PDFPageHeader&Footer_PageHeaderWebLinkMRU"_s
                          : u"PDFPageHeader&Footer_PageFooterWebLinkMRU"_s;
}

void HeaderFooterPage::readValues(const PageProfile& profile)
{
    WorkingValues values;
    for (Part part : {Header, Footer}) {
        Block& b = part == Header ? values.header : values.footer;
        // The counts passed are the row counts of the matching lists: 2 types, 3 positions, 2 fit
        // modes, 5 fit options, and 4 each for effect and render mode below.
        b.Type = readStoredIndex(profile, key(part, kKeys[kType]), kTextType, 2);
        b.TextContent = profile.readText(key(part, kKeys[kText]));
        b.ImageContent = profile.readText(key(part, kKeys[kImage]));
        b.WebLink = profile.readText(key(part, kKeys[kLink]));
        b.Position = readStoredIndex(profile, key(part, kKeys[kPosition]), 1, 3);
        b.FitMode = readStoredIndex(profile, key(part, kKeys[kFitMode]), 1, 2);
        b.ImageFitOptions = readStoredIndex(profile, key(part, kKeys[kFit]), 0, 5);
        // FontIndex has no list here, so it is only kept from going below 0: a stored -3 becomes
        // 0.
        b.FontIndex = std::max(0, profile.readInt(key(part, kKeys[kFontIndex]), 0));
        b.FontName = profile.readText(key(part, kKeys[kFontName]));
        b.Size = readStoredIndex(profile, key(part, kKeys[kSize]), 0, kSizeRows);
        b.Effect = readStoredIndex(profile, key(part, kKeys[kEffect]), 0, 4);
        b.RenderMode = readStoredIndex(profile, key(part, kKeys[kRender]), 0, 4);
        b.Color = profile.readColor(key(part, kKeys[kColor]), 0);
    }
    takeReadValues(values);
}

void HeaderFooterPage::writeValues(PageProfile& profile) const
{
    for (Part part : {Header, Footer}) {
        // The committed blocks are written, not the working ones, so edits not yet applied are not
        // stored.
        const Block& b = committed(part);
        profile.writeInt(key(part, kKeys[kType]), b.Type);
        profile.writeText(key(part, kKeys[kText]), b.TextContent);
        profile.writeText(key(part, kKeys[kImage]), b.ImageContent);
        profile.writeText(key(part, kKeys[kLink]), b.WebLink);
        profile.writeInt(key(part, kKeys[kPosition]), b.Position);
        profile.writeInt(key(part, kKeys[kFitMode]), b.FitMode);
        profile.writeInt(key(part, kKeys[kFit]), b.ImageFitOptions);
        profile.writeInt(key(part, kKeys[kFontIndex]), b.FontIndex);
        profile.writeText(key(part, kKeys[kFontName]), b.FontName);
        profile.writeInt(key(part, kKeys[kSize]), b.Size);
        profile.writeInt(key(part, kKeys[kEffect]), b.Effect);
        profile.writeInt(key(part, kKeys[kRender]), b.RenderMode);
        // "Automatic" (the default-colour word) keeps black: only the colour bytes are stored.
        profile.writeColor(key(part, kKeys[kColor]), b.Color & 0xFFFFFFu);
    }
}

}  // namespace tamvero::settings
