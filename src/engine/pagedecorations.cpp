/*
 * Builds, prepares and draws the header, footer and watermark of composed pages. The option-list
 * builders and PrepareDecorationLines run once per job and store their results in the job record:
 * each list has a fixed part and a box part, so the box can be rebuilt later from the engine's
 * page size. PrepareDecorationLines also splits the decoration text into literal pieces and
 * macros, and ExpandDecorationText fills the macros in at draw time. PageDecorations loads each
 * font and image at most once per destination document, on first use. It draws cell-bound
 * decorations after each placement and page-bound ones plus the watermark once per page. It
 * forgets its handles when the engine context changes or documentFinished is called.
 */
#include "engine/pagedecorations.h"

#include "engine/placementgeometry.h"
#include "pdfengine/context.h"
#include "pdfengine/font/fonterrors.h"
#include "platform/fontregistry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace tamvero::engine {
namespace {

// The longest expanded text before it is cut back to kMaxDecorationTextChars.
constexpr std::size_t kExpandedTextLimit = 512;
constexpr double kWatermarkFontSize = kAutoFontSize;

// Always one digit after the point; a conversion failure gives "0.0". Negative zero is normalised:
// -0.04 formats as "-0.0" and becomes "0.0".
std::string oneDecimal(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return "0.0";
    std::string text(buffer.data(), result.ptr);
    if (text == "-0.0")
        text = "0.0";
    return text;
}

// A byte of the form 10xxxxxx continues a UTF-8 character rather than starting one.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts characters by counting the bytes that start one: "é" (0xC3 0xA9) counts as 1.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

// The first `characters` whole UTF-8 characters of text.
std::string firstCharacters(std::string_view text, std::size_t characters)
{
    // Cuts at the start byte of character number characters+1. For "abc" and 2, the cut comes at
    // i=2 with seen==2, giving "ab". Text with no more characters than that is returned whole.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuationByte(text[i])) {
            if (seen == characters)
                return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

// An unknown name gives kMacroEnd, which PrepareDecorationLines reads as "keep the reference as
// plain text".
int macroOfName(std::string_view name)
{
    if (name == "PageNumber")
        return kMacroPageNumber;
    if (name == "FileName")
        return kMacroFileName;
    if (name == "BuildDate")
        return kMacroBuildDate;
    if (name == "BuildTime")
        return kMacroBuildTime;
    return kMacroEnd;
}

// Zero-padded to two digits: 7 gives "07".
std::string twoDigits(int value)
{
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d", value);
    return buffer.data();
}

// The date is MM/DD/YYYY, with the year space-padded to four places by "%4d". The clock is
// values.now when set, else the local time; tm_mon 0 gives "01". kMacroEnd and any other value
// give an empty string.
std::string macroValue(int macro, const MacroValues& values)
{
    switch (macro) {
    case kMacroPageNumber:
        return std::to_string(values.pageNumber);
    case kMacroFileName:
        return values.fileName;
    case kMacroBuildDate: {
        const std::tm now = values.now ? values.now() : localNow();
        std::array<char, 32> year{};
        std::snprintf(year.data(), year.size(), "%4d", now.tm_year + 1900);
        return twoDigits(now.tm_mon + 1) + "/" + twoDigits(now.tm_mday) + "/" + year.data();
    }
    case kMacroBuildTime: {
        const std::tm now = values.now ? values.now() : localNow();
        return twoDigits(now.tm_hour) + ":" + twoDigits(now.tm_min) + ":" + twoDigits(now.tm_sec);
    }
    default:
        return {};
    }
}

// The box part of a header or footer list for the page in hand.
std::string headerFooterBox(const PDFJobSettings& job, int fitMode, bool image, double width,
                            double height)
{
    // Without a fixed page size the box is one blank; updateHeaderFooterLists puts in the real box
    // once the engine knows the page size. Section mode uses 98% x 4.5% of the cell. Page mode
    // uses 100% x 10% of the page for an image and 98% x 4.5% for text: a 595 x 842 page gives
    // "boxsize {583.1 37.9}".
    if (!isPageSizeFixed(job))
        return " ";
    if (isSectionMode(job, fitMode))
        return boxsizeOption(job.CellWidth * 0.98, job.CellHeight * 0.045);
    return image ? boxsizeOption(width, height * 0.1) : boxsizeOption(width * 0.98, height * 0.045);
}

void buildHeaderFooterLists(const PDFJobSettings& job, const settings::DecorationValues& values,
                            DecorationBlock& block)
{
    // The fixed part is kept on its own so that each page can prepend a new box to it. Size 0 fits
    // text with meet, any other size clips it.
    const std::string position = headerFooterPositionOption(values.Position);
    block.TextOptionListFixed = position + effectOption(values.Effect) +
                                (values.Size == 0 ? " fitmethod meet " : " fitmethod clip ") +
                                renderingOption(values.RenderMode);
    block.ImageOptionListFixed = position + imageFitOption(values.ImageFitOptions);
    block.TextOptionList = headerFooterBox(job, values.FitMode, false, job.PageWidth, job.PageHeight) +
                           block.TextOptionListFixed;
    block.ImageOptionList = headerFooterBox(job, values.FitMode, true, job.PageWidth, job.PageHeight) +
                            block.ImageOptionListFixed;
}

// Fixed-size pages keep the lists built once. Otherwise the engine's page size is read, also
// stored as CurrentPageWidth/Height for drawHeaderOrFooter, and the page-mode boxes are rebuilt.
// Section mode needs a fixed size, so it cannot occur here.
void updateHeaderFooterLists(pdfengine::Context& context, PDFJobSettings& job, DecorationBlock& block)
{
    if (isPageSizeFixed(job))
        return;
    const double width = context.getValue("pagewidth");
    const double height = context.getValue("pageheight");
    job.CurrentPageWidth = static_cast<float>(width);
    job.CurrentPageHeight = static_cast<float>(height);
    block.TextOptionList = boxsizeOption(width * 0.98, height * 0.045) + block.TextOptionListFixed;
    block.ImageOptionList = boxsizeOption(width, height * 0.1) + block.ImageOptionListFixed;
}

bool isSelectedFont(const PDFJobSettings& job, const std::string& name)
{
    return std::find(job.SelectedFonts.begin(), job.SelectedFonts.end(), name) != job.SelectedFonts.end();
}

// The load options of a decoration font: with "embed the selected fonts"
// a font of the selection is embedded, any other follows the job's choice.
std::string fontOptionsFor(const PDFJobSettings& job, const std::string& name)
{
    // Embedding is forced only when FontEmbedEnabled is 1, FontEmbedMode is 0 and the name is in
    // SelectedFonts; every other case uses FontLoadOptions.
    if (job.FontEmbedEnabled == 1 && job.FontEmbedMode == 0 && isSelectedFont(job, name))
        return "embedding true";
    return job.FontLoadOptions;
}

// Loads `name` for a decoration; kHandleFailed, with why in `why`, when it
// cannot be loaded.
int tryLoadFont(pdfengine::Context& context, const PDFJobSettings& job, const std::string& name, std::string& why)
{
    // An empty name fails without an engine call. A negative handle and a thrown engine error both
    // end in kHandleFailed with a reason; neither is passed on.
    if (name.empty())
        return kHandleFailed;
    try {
        const int font = context.loadFont(name, job.FontEncoding, fontOptionsFor(job, name));
        if (font >= 0)
            return font;
        why = context.errnum() == pdfengine::errc::FontNotFound ? std::string("is not installed")
                                                                  : "cannot be used (" + context.errmsg() + ")";
    } catch (const pdfengine::Error& e) {
        // Even with font warnings on, a missing font never ends the build.
        why = e.number() == pdfengine::errc::FontNotFound ? std::string("is not installed")
                                                          : "cannot be used (" + std::string(e.what()) + ")";
    }
    return kHandleFailed;
}

// Loads the font of a decoration once per document: `name` as the job
// record holds it, `chosen` as the settings hold it (empty where no face
// was chosen). A face stored under the name an earlier font list gave one
// foundry's copy of a family ("C059 [UKWN]") is that family, as the
// settings show it. Where the default font stands in, `standIn` says why.
void loadFontOnce(pdfengine::Context& context, const PDFJobSettings& job, const QString& chosen,
                  const std::string& name, int& handle, std::string& standIn)
{
    // Once a load was tried, the handle is no longer kHandleNotLoaded, so a failure is not retried
    // within the same document.
    if (handle != kHandleNotLoaded)
        return;
    standIn.clear();
    std::string why;
    if (!chosen.isEmpty()) {
        handle = tryLoadFont(context, job, name, why);
        const QString family = platform::familyOfFoundryName(chosen);
        std::string ignored;
        // The family name is tried only after the stored name failed and the chosen face maps to a
        // family; its failure reason is not used.
        if (handle == kHandleFailed && !family.isEmpty())
            handle = tryLoadFont(context, job, family.toStdString(), ignored);
        if (handle != kHandleFailed)
            return;
        standIn = "the font \"" + name + "\" " + why;
        // When the failed font is itself the default font, it is not tried a second time, and the
        // handle stays kHandleFailed.
        if (name == job.DefaultFontName) {
            standIn += ": its text is left out";
            return;
        }
    } else {
        standIn = "no font is chosen";
    }
    // Reached with no chosen face, or after the chosen one failed; standIn then says whether the
    // default font took its place.
    handle = tryLoadFont(context, job, job.DefaultFontName, why);
    standIn += handle == kHandleFailed ? "; nor can " + job.DefaultFontName + " be loaded: its text is left out"
                                       : "; its text is written in " + job.DefaultFontName;
}

bool isRegularFile(const std::string& path)
{
    // An empty path is false without touching the file system. The error_code overload turns a
    // missing or unreadable path into false instead of an exception.
    if (path.empty())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

void loadImageOnce(pdfengine::Context& context, const std::string& path, int& handle)
{
    if (handle != kHandleNotLoaded)
        return;
    // Only a regular file is opened: a FIFO or device named by a setting
    // would block or feed the engine endless data.
    if (!isRegularFile(path)) {
        handle = kHandleFailed;
        return;
    }
    // Images are loaded with type "auto". A negative handle and an engine error both leave
    // kHandleFailed for the rest of the document.
    try {
        const int image = context.loadImage("auto", path, "");
        handle = image >= 0 ? image : kHandleFailed;
    } catch (const pdfengine::Error&) {
        handle = kHandleFailed;
    }
}

// A text header or footer needs its font, an image one its image. One
// without text draws nothing and loads no font: a job of one PDF per image
// would load it for every document.
void loadHeaderFooterResources(pdfengine::Context& context, const PDFJobSettings& job,
                               const settings::DecorationValues& values, DecorationBlock& block)
{
    // A nonzero Type is an image decoration. A text one with empty TextSource loads nothing.
    if (values.Type != 0)
        loadImageOnce(context, block.ImagePath, block.Image);
    else if (!block.TextSource.empty())
        loadFontOnce(context, job, values.FontName, block.FontName, block.Font, block.FontStandIn);
}

void setFillColor(pdfengine::Context& context, int color)
{
    // The colour is packed with red in the low byte, then green, then blue: 0x0000FF is pure red
    // (1, 0, 0).
    context.setColor("fill", "rgb", (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                     ((color >> 16) & 0xFF) / 255.0, 0);
}

void addInvisibleLink(pdfengine::Context& context, double llx, double lly, double urx, double ury,
                      const std::string& address)
{
    // The border colour, style and dash are set before addWeblink so that the link takes them.
    context.setBorderColor(1, 0, 0);
    context.setBorderStyle("dashed", 0);
    context.setBorderDash(1, 1);
    context.addWeblink(llx, lly, urx, ury, address);
}

void releaseHandle(pdfengine::Context* context, int& handle, bool isImage)
{
    // A negative handle is left as it is. Only images are closed, and only when a context is
    // given; fonts and images held for a gone context are simply reset to kHandleNotLoaded.
    if (handle < 0)
        return;
    if (isImage && context) {
        try {
            context->closeImage(handle);
        } catch (const pdfengine::Error&) {
            // The document is finished either way.
        }
    }
    handle = kHandleNotLoaded;
}

}  // namespace

// ---------------------------------------------------------------- option lists

std::string boxsizeOption(double width, double height)
{
    // For example " boxsize {583.1 37.9} ", with blanks on both sides so lists can be joined
    // directly.
    return " boxsize {" + oneDecimal(width) + " " + oneDecimal(height) + "} ";
}

std::string effectOption(int effect)
{
    // Every choice sets all three flags. Effect 3, or any value other than 0 to 2, gives
    // strikeout.
    switch (effect) {
    case 0:
        return " underline false overline false strikeout false ";
    case 1:
        return " underline true overline false strikeout false ";
    case 2:
        return " overline true underline false strikeout false ";
    default:
        return " strikeout true underline false overline false ";
    }
}

std::string renderingOption(int renderMode)
{
    // The mode is clamped to 0..7: 9 becomes 7 and -1 becomes 0.
    return " textrendering " + std::to_string(std::clamp(renderMode, 0, 7)) + " ";
}

std::string imageFitOption(int fitOption)
{
    // Values 4 and above, and negative ones, clip.
    switch (fitOption) {
    case 0:
        return " fitmethod meet ";
    case 1:
        return " fitmethod entire ";
    case 2:
        return " fitmethod slice ";
    case 3:
        return " fitmethod nofit ";
    default:
        return " fitmethod clip ";
    }
}

std::string headerFooterPositionOption(int position)
{
    // Position 0 is left (x 0), 2 is right (x 100), any other value is centred (x 50); y is always
    // 50.
    const int x = position == 0 ? 0 : position == 2 ? 100 : 50;
    return " position {" + std::to_string(x) + " 50} ";
}

bool isSectionMode(const PDFJobSettings& job, int fitMode)
{
    // Section mode needs all three: a fixed page size, more than one image per page, and FitMode
    // 1.
    return isPageSizeFixed(job) && job.ImagesPerPage > 1 && fitMode == 1;
}

void BuildHeaderOptionLists(PDFJobSettings& job)
{
    buildHeaderFooterLists(job, job.Header, job.HeaderBlock);
}

void BuildFooterOptionLists(PDFJobSettings& job)
{
    buildHeaderFooterLists(job, job.Footer, job.FooterBlock);
}

void BuildWatermarkOptionLists(PDFJobSettings& job)
{
    // ComputeWatermarkPlacement must run first, because the boxes use WatermarkCellWidth/Height. A
    // text watermark's box is a third of the cell's height.
    ComputeWatermarkPlacement(job);
    const bool fixed = isPageSizeFixed(job);
    job.WatermarkTextOptionListFixed = " position {50 50} " + effectOption(job.Watermark.Effect) +
                                       " fitmethod meet " + renderingOption(job.Watermark.RenderMode);
    job.WatermarkImageOptionListFixed = " position {50 50} " + imageFitOption(job.Watermark.ImageFitOptions);
    job.WatermarkTextOptionList =
        (fixed ? boxsizeOption(job.WatermarkCellWidth, job.WatermarkCellHeight / 3.0) : std::string(" ")) +
        job.WatermarkTextOptionListFixed;
    job.WatermarkImageOptionList =
        (fixed ? boxsizeOption(job.WatermarkCellWidth, job.WatermarkCellHeight) : std::string(" ")) +
        job.WatermarkImageOptionListFixed;
}

// ---------------------------------------------------------------- macro lines

void PrepareDecorationLines(DecorationBlock& block)
{
    // The text is cut to kMaxDecorationTextChars characters. For "Page #[PageNumber] of
    // #[FileName]" this gives LineFormats "Page ", " of ", "" and LineMacros PageNumber, FileName,
    // kMacroEnd. LineCount is 2 and Template is "Page %s of %s".
    const std::string source = firstCharacters(block.TextSource, kMaxDecorationTextChars);
    block.LineFormats.clear();
    block.LineMacros.clear();
    block.Template.clear();
    std::string line;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // A "#" as the last character is copied as plain text.
        if (c != '#' || i + 1 >= source.size()) {
            line += c;
            block.Template += c;
            continue;
        }
        const char next = source[i + 1];
        // "#" followed by any other character copies both and skips the second. So
        // "##[PageNumber]" stays literal: the second "#" is consumed, and "[" is then read as
        // plain text.
        if (next != '[') {
            line += c;
            line += next;
            block.Template += c;
            block.Template += next;
            ++i;
            continue;
        }
        const std::size_t close = source.find(']', i + 2);
        if (close == std::string::npos) {
            // An unclosed reference ends the text; its "#" is kept.
            line += c;
            block.Template += c;
            break;
        }
        const std::string_view name(source.data() + i + 2, close - i - 2);
        const int macro = macroOfName(name);
        // An unknown name, or a reference past the line cap, is kept verbatim. The cap counts one
        // more than the formats so far, which keeps a slot for the trailing literal piece.
        if (macro == kMacroEnd || block.LineFormats.size() + 1 >= kMaxDecorationLines) {
            const std::string_view reference(source.data() + i, close - i + 1);
            line += reference;
            block.Template += reference;
        } else {
            block.LineFormats.push_back(line);
            block.LineMacros.push_back(macro);
            block.Template += "%s";
            line.clear();
        }
        i = close;
    }
    // LineCount counts only the macros; the final literal piece is added after it, paired with
    // kMacroEnd.
    block.LineCount = static_cast<int>(block.LineMacros.size());
    block.LineFormats.push_back(line);
    block.LineMacros.push_back(kMacroEnd);
}

void PrepareDecorations(PDFJobSettings& job)
{
    // Option lists come before the header and footer lines. Watermark text is not split here.
    BuildHeaderOptionLists(job);
    BuildFooterOptionLists(job);
    BuildWatermarkOptionLists(job);
    PrepareHeaderLines(job);
    PrepareFooterLines(job);
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX thread-safe form, writing into the caller's struct.
    localtime_r(&now, &local);
    return local;
}

std::string ExpandDecorationText(const DecorationBlock& block, const MacroValues& values)
{
    // An empty source, or one never run through PrepareDecorationLines, expands to nothing.
    if (block.TextSource.empty() || block.LineFormats.empty())
        return {};
    std::string text;
    // Appends a piece; false once the text passed the limit and was cut.
    auto append = [&text](std::string_view piece) {
        // Text is cut only once it passes 512 characters, and then back to
        // kMaxDecorationTextChars; expansion stops there, so later pieces are dropped.
        text += piece;
        if (characterCount(text) > kExpandedTextLimit) {
            text = firstCharacters(text, kMaxDecorationTextChars);
            return false;
        }
        return true;
    };
    const auto slots = static_cast<std::size_t>(block.LineCount);
    // Literal piece i is followed by the value of macro i for each of the LineCount macros; the
    // trailing piece at index LineCount comes last.
    for (std::size_t i = 0; i < slots && i < block.LineFormats.size(); ++i) {
        if (!append(block.LineFormats[i]) || !append(macroValue(block.LineMacros[i], values)))
            return text;
    }
    if (slots < block.LineFormats.size())
        append(block.LineFormats[slots]);
    return text;
}

// ---------------------------------------------------------------- per page

PageDecorations::PageDecorations(std::function<std::string(int)> fileNameOfSource)
    : m_fileNameOfSource(std::move(fileNameOfSource)), m_now(localNow)
{
}

void PageDecorations::UpdateHeaderOptionLists(pdfengine::Context& context, PDFJobSettings& job)
{
    updateHeaderFooterLists(context, job, job.HeaderBlock);
}

void PageDecorations::UpdateFooterOptionLists(pdfengine::Context& context, PDFJobSettings& job)
{
    updateHeaderFooterLists(context, job, job.FooterBlock);
}

void PageDecorations::UpdateWatermarkOptionLists(pdfengine::Context& context, PDFJobSettings& job)
{
    // Fixed sizes keep the lists from BuildWatermarkOptionLists. Auto Size reads the engine's page
    // size and recomputes the placement before rebuilding the boxes.
    if (isPageSizeFixed(job))
        return;
    job.CurrentPageWidth = static_cast<float>(context.getValue("pagewidth"));
    job.CurrentPageHeight = static_cast<float>(context.getValue("pageheight"));
    ComputeWatermarkPlacement(job);
    job.WatermarkTextOptionList =
        boxsizeOption(job.WatermarkCellWidth, job.WatermarkCellHeight / 3.0) + job.WatermarkTextOptionListFixed;
    job.WatermarkImageOptionList =
        boxsizeOption(job.WatermarkCellWidth, job.WatermarkCellHeight) + job.WatermarkImageOptionListFixed;
}

void PageDecorations::LoadHeaderResources(pdfengine::Context& context, PDFJobSettings& job)
{
    loadHeaderFooterResources(context, job, job.Header, job.HeaderBlock);
}

void PageDecorations::LoadFooterResources(pdfengine::Context& context, PDFJobSettings& job)
{
    loadHeaderFooterResources(context, job, job.Footer, job.FooterBlock);
}

void PageDecorations::LoadWatermarkResources(pdfengine::Context& context, PDFJobSettings& job)
{
    // Type 0 is a text watermark and needs its font; any other type needs its image.
    if (job.Watermark.Type == 0)
        loadFontOnce(context, job, job.Watermark.FontName, job.WatermarkFontName, job.WatermarkFont,
                     job.WatermarkFontStandIn);
    else
        loadImageOnce(context, job.WatermarkImagePath, job.WatermarkImage);
}

void PageDecorations::DrawHeader(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                                 int sourceIndex, int imageCount) const
{
    drawHeaderOrFooter(context, job, Edge::Top, pageNumber, sourceIndex, imageCount);
}

void PageDecorations::DrawFooter(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                                 int sourceIndex, int imageCount) const
{
    drawHeaderOrFooter(context, job, Edge::Bottom, pageNumber, sourceIndex, imageCount);
}

void PageDecorations::drawHeaderOrFooter(pdfengine::Context& context, PDFJobSettings& job, Edge edge,
                                         int pageNumber, int sourceIndex, int imageCount) const
{
    const bool top = edge == Edge::Top;
    DecorationBlock& block = top ? job.HeaderBlock : job.FooterBlock;
    const settings::DecorationValues& decoration = top ? job.Header : job.Footer;
    const bool isText = decoration.Type == 0;
    const int color = decoration.packedColor();
    // Section mode anchors at the corner of cell imageCount; page mode anchors at x 0 and the
    // page's height.
    const bool section = isSectionMode(job, decoration.FitMode);

    const double width = job.CurrentPageWidth;
    const double height = job.CurrentPageHeight;
    double cx = 0, cy = 0;
    const double cw = job.CellWidth, ch = job.CellHeight;
    if (section) {
        const Point corner = GetCellOrigin(job, imageCount);
        cx = corner.x;
        cy = corner.y;
    }

    if (isText) {
        // Without any font there is nothing to draw the text with: it is left out.
        if (!block.TextSource.empty() && block.Font >= 0) {
            MacroValues values;
            values.pageNumber = pageNumber;
            if (m_fileNameOfSource)
                values.fileName = m_fileNameOfSource(sourceIndex);
            values.now = m_now;
            const std::string text = ExpandDecorationText(block, values);
            if (!text.empty()) {
                context.setFont(block.Font, block.FontSize);
                setFillColor(context, color);
                // Top text sits at 95% of the cell or page height, bottom text at 1.5%: a 842-high
                // page puts header text at y 799.9.
                const double y = section ? cy + ch * (top ? 0.95 : 0.015) : height * (top ? 0.95 : 0.015);
                context.fitTextline(text, section ? cx : 0, y, block.TextOptionList);
            }
        }
    } else if (block.Image >= 0) {
        // A top image starts at 90% of the height; a bottom image starts at the cell's or page's
        // base.
        const double y = section ? (top ? cy + ch * 0.9 : cy) : (top ? height * 0.9 : 0);
        context.fitImage(block.Image, section ? cx : 0, y, block.ImageOptionList);
    }

    // The link is added even when there is no text or image to draw.
    if (block.WebLink.empty())
        return;
    if (section) {
        if (top)
            addInvisibleLink(context, cx, cy + ch * 0.9, cx + cw, cy + ch, block.WebLink);
        else
            addInvisibleLink(context, cx, cy, cx + cw, cy + ch * 0.1, block.WebLink);
    } else if (top) {
        // The top link area begins at 95% for text and 90% for an image; the bottom area ends at
        // 6% or 10%.
        addInvisibleLink(context, 0, height * (isText ? 0.95 : 0.9), width, height, block.WebLink);
    } else {
        addInvisibleLink(context, 0, 0, width, height * (isText ? 0.06 : 0.1), block.WebLink);
    }
}

void PageDecorations::DrawWatermark(pdfengine::Context& context, PDFJobSettings& job)
{
    const bool isText = job.Watermark.Type == 0;
    const std::string& link = isText ? job.WatermarkTextWebLink : job.WatermarkImageWebLink;
    const bool drawsText = isText && !job.Watermark.TextContent.isEmpty() && job.WatermarkFont >= 0;
    const bool drawsImage = !isText && job.WatermarkImage >= 0;
    // Nothing at all is drawn or changed unless there is text with a font, an image, or a link.
    if (!drawsText && !drawsImage && link.empty())
        return;

    // User coordinates, then save, translate and rotate: the watermark cell is drawn at the origin
    // of the rotated system. Restoring and resetting the parameter afterwards keeps later drawing
    // on the page unrotated.
    context.setParameter("usercoordinates", "true");
    context.save();
    if (isText) {
        context.translate(job.TextWatermarkX, job.TextWatermarkY);
        context.rotate(job.Watermark.TextRotation);
    } else {
        context.translate(job.ImageWatermarkX, job.ImageWatermarkY);
        context.rotate(job.Watermark.ImageRotation);
    }
    if (drawsText) {
        context.setFont(job.WatermarkFont, kWatermarkFontSize);
        setFillColor(context, job.Watermark.packedColor());
        context.fitTextline(job.WatermarkTextSource, 0, 0, job.WatermarkTextOptionList);
    }
    if (drawsImage)
        context.fitImage(job.WatermarkImage, 0, 0, job.WatermarkImageOptionList);
    if (!link.empty()) {
        const double height = isText ? job.WatermarkCellHeight / 3.0 : job.WatermarkCellHeight;
        addInvisibleLink(context, 0, 0, job.WatermarkCellWidth, height, link);
    }
    context.restore();
    context.setParameter("usercoordinates", "false");
}

void PageDecorations::noteDocument(const pdfengine::Context& context, PDFJobSettings& job)
{
    // Contexts are compared by address; the first one seen is only recorded.
    if (&context == m_lastContext)
        return;
    // A new destination document: handles of the last one mean nothing here.
    if (m_lastContext)
        documentFinished(nullptr, job);
    m_lastContext = &context;
}

void PageDecorations::drawHeaderAndFooter(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                                          int sourceIndex, int imageCount, bool inCells)
{
    // inCells true draws only the decorations in section mode, false only those in page mode. A
    // header and a footer in different modes are therefore drawn in different calls. For each one,
    // the lists are updated before its resources load and before it is drawn.
    if (isSectionMode(job, job.Header.FitMode) == inCells) {
        UpdateHeaderOptionLists(context, job);
        LoadHeaderResources(context, job);
        noteStandIn("page header", job.Header.Type == 0 && !job.HeaderBlock.TextSource.empty(),
                    job.HeaderBlock.FontStandIn);
        DrawHeader(context, job, pageNumber, sourceIndex, imageCount);
    }
    if (isSectionMode(job, job.Footer.FitMode) == inCells) {
        UpdateFooterOptionLists(context, job);
        LoadFooterResources(context, job);
        noteStandIn("page footer", job.Footer.Type == 0 && !job.FooterBlock.TextSource.empty(),
                    job.FooterBlock.FontStandIn);
        DrawFooter(context, job, pageNumber, sourceIndex, imageCount);
    }
}

void PageDecorations::noteStandIn(const char* decoration, bool drawsText, const std::string& standIn)
{
    if (!drawsText || standIn.empty())
        return;
    std::string line = std::string(decoration) + ": " + standIn;
    if (m_saidLines.insert(line).second)
        m_lines.push_back(std::move(line));
}

// Hands over the collected lines and leaves the list empty.
std::vector<std::string> PageDecorations::takeLines() { return std::exchange(m_lines, {}); }

void PageDecorations::decoratePlacement(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                                        int sourceIndex, int cell)
{
    noteDocument(context, job);
    // The cell is clamped to 0..ImagesPerPage-1. With 4 per page, cell 5 becomes 3; with
    // ImagesPerPage 0 it is always 0.
    const int imageCount = std::clamp(cell, 0, std::max(job.ImagesPerPage - 1, 0));
    drawHeaderAndFooter(context, job, pageNumber, sourceIndex, imageCount, true);
}

void PageDecorations::decoratePage(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                                   int sourceIndex)
{
    noteDocument(context, job);
    // Page-mode header and footer come first, with cell 0. The watermark is drawn last, over them
    // and over the placements.
    drawHeaderAndFooter(context, job, pageNumber, sourceIndex, 0, false);
    UpdateWatermarkOptionLists(context, job);
    LoadWatermarkResources(context, job);
    noteStandIn("watermark", job.Watermark.Type == 0 && !job.Watermark.TextContent.isEmpty(),
                job.WatermarkFontStandIn);
    DrawWatermark(context, job);
}

void PageDecorations::documentFinished(pdfengine::Context* context, PDFJobSettings& job)
{
    releaseHandle(context, job.HeaderBlock.Font, false);
    releaseHandle(context, job.HeaderBlock.Image, true);
    releaseHandle(context, job.FooterBlock.Font, false);
    releaseHandle(context, job.FooterBlock.Image, true);
    releaseHandle(context, job.WatermarkFont, false);
    releaseHandle(context, job.WatermarkImage, true);
    // The tracked context is forgotten only when it is the one finished, or when called with none;
    // a later noteDocument then releases nothing twice.
    if (context == m_lastContext || context == nullptr)
        m_lastContext = nullptr;
}

}  // namespace tamvero::engine
