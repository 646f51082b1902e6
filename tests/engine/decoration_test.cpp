// Page headers, footers and watermarks: macro lines and their expansion,
// option lists, font and image fallbacks, and whole documents read back
// with pdftotext (texts and their places) and qpdf's JSON (link rectangles).
#include "engine/jobsettingsloader.h"
#include "engine/pagedecorations.h"
#include "engine/pdfjobsettings.h"
#include "pdfengine/context.h"
#include "platform/profilestore.h"
#include "settings/pdfsettings.h"
#include "support/isolatedxdg.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace tamvero::engine;

namespace {

// Gives every expansion and document the same clock. tm_mon counts from zero, so 4 with day 6
// yields the "05/06/2024" and "09:05:07" the tables expect, with both date and time zero-padded.
std::tm fixedTime()
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;  // May
    t.tm_mday = 6;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

// Runs the two steps a decoration's text goes through. PrepareDecorationLines must first split
// TextSource into LineFormats and LineMacros; only then can ExpandDecorationText fill the slots
// from the values. Page 1 and "scan.tif" are the defaults, so most rows need only a source.
std::string expand(const std::string& source, int pageNumber = 1, const std::string& fileName = "scan.tif")
{
    DecorationBlock block;
    block.TextSource = source;
    PrepareDecorationLines(block);
    MacroValues values;
    values.pageNumber = pageNumber;
    values.fileName = fileName;
    values.now = fixedTime;
    return ExpandDecorationText(block, values);
}

TEST(DecorationMacros, ExpansionTable)
{
    // One row: the template, the page number handed to expand, and the exact string expected back.
    struct Case {
        std::string source;
        int page;
        std::string expected;
    };
    // Only exact, case-sensitive #[Name] tokens for known names expand. Unknown names, lower case,
    // a doubled "##" and a stray '#' stay literal, while an unclosed "#[..." tail is cut back to
    // "#". '%' sequences pass through untouched, so the text is never used as a format string, and
    // multi-byte UTF-8 beside a macro survives.
    const std::vector<Case> cases = {
        {"", 1, ""},
        {"plain", 1, "plain"},
        {"Page #[PageNumber] of #[FileName]", 3, "Page 3 of scan.tif"},
        {"100% #[PageNumber]", 1, "100% 1"},
        {"%s %d %n %%", 1, "%s %d %n %%"},
        {"a##b", 1, "a##b"},
        {"#[Date] x", 1, "#[Date] x"},
        {"#[pagenumber]", 1, "#[pagenumber]"},
        {"ab #[PageNumber", 1, "ab #"},
        {"ab #[", 1, "ab #"},
        {"end #", 1, "end #"},
        {"#x", 1, "#x"},
        {"##[PageNumber]", 2, "##[PageNumber]"},
        {"#[PageNumber]#[PageNumber]", 7, "77"},
        {"#[BuildDate] #[BuildTime]", 1, "05/06/2024 09:05:07"},
        {"#[FileName]#[BuildDate]#[BuildTime]!", 1, "scan.tif05/06/202409:05:07!"},
        {"Grüße #[PageNumber] €", 4, "Grüße 4 €"},
    };
    // Streaming the source after the expectation names the failing row, since every row shares
    // this one EXPECT.
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.source, c.page), c.expected) << c.source;
}

TEST(DecorationMacros, LinesAndSlots)
{
    DecorationBlock block;
    block.TextSource = "A #[PageNumber] B #[Other] #[BuildTime] C";
    PrepareDecorationLines(block);
    // Here LineCount matches the two recognised macros, while LineFormats holds one more literal
    // piece: the text before, between and after them. LineMacros pairs each format with the macro
    // that follows it, and kMacroEnd follows the trailing " C". The unknown "#[Other]" stays as
    // plain text inside the middle piece.
    EXPECT_EQ(block.LineCount, 2);
    ASSERT_EQ(block.LineFormats.size(), 3u);
    EXPECT_EQ(block.LineFormats[0], "A ");
    EXPECT_EQ(block.LineFormats[1], " B #[Other] ");
    EXPECT_EQ(block.LineFormats[2], " C");
    EXPECT_EQ(block.LineMacros, (std::vector<int>{kMacroPageNumber, kMacroBuildTime, kMacroEnd}));
}

TEST(DecorationMacros, LongTextsAreCut)
{
    // The template keeps 511 characters; an expansion past 512 is cut to 511.
    EXPECT_EQ(expand(std::string(600, 'x')).size(), 511u);
    // Two 300-character names plus the page number would give 601 characters. The limit therefore
    // applies to the expanded result and not only to the template.
    const std::string longName(300, 'n');
    const std::string expanded = expand("#[FileName]#[FileName]#[PageNumber]", 1, longName);
    EXPECT_EQ(expanded, std::string(511, 'n'));
    // Cut at a whole character.
    std::string umlauts;
    for (int i = 0; i < 600; ++i)
        umlauts += "ü";
    // Each "ü" is two UTF-8 bytes, so 600 of them are 1200 bytes. The 1022 bytes that come back
    // are 511 whole characters: the limit counts characters and does not split a two-byte
    // sequence.
    EXPECT_EQ(expand(umlauts).size(), 511u * 2);
}

// ResetJobSettings runs first so fields the snapshot leaves alone start from the reset state.
// LoadBuildSettings then derives the decoration blocks and option lists from the snapshot.
PDFJobSettings loadedJob(const BuildSettingsSnapshot& values)
{
    PDFJobSettings job;
    ResetJobSettings(job);
    LoadBuildSettings(job, values);
    return job;
}

// A snapshot with a fixed custom page size, so the loader has a page to size boxes from. For
// example, a width of 600 leads to the 588-point header box checked below.
BuildSettingsSnapshot customPage(double width, double height)
{
    BuildSettingsSnapshot values;
    values.PageSizeOptions = 1;
    values.PageSizeUnits_ComboIndex = 1;  // points
    values.PageSizeCustomWidth = width;
    values.PageSizeCustomHeight = height;
    return values;
}

TEST(DecorationOptionLists, PiecesAndOrder)
{
    // An effect list always names all three flags, with the one set to true placed first; value 9
    // gives strikeout.
    EXPECT_EQ(effectOption(0), " underline false overline false strikeout false ");
    EXPECT_EQ(effectOption(1), " underline true overline false strikeout false ");
    EXPECT_EQ(effectOption(2), " overline true underline false strikeout false ");
    EXPECT_EQ(effectOption(9), " strikeout true underline false overline false ");
    EXPECT_EQ(imageFitOption(0), " fitmethod meet ");
    EXPECT_EQ(imageFitOption(1), " fitmethod entire ");
    EXPECT_EQ(imageFitOption(2), " fitmethod slice ");
    EXPECT_EQ(imageFitOption(3), " fitmethod nofit ");
    EXPECT_EQ(imageFitOption(4), " fitmethod clip ");
    // Position index 0 gives {0 50} and index 2 gives {100 50}. boxsize prints one decimal, so 36
    // appears as "36.0".
    EXPECT_EQ(headerFooterPositionOption(0), " position {0 50} ");
    EXPECT_EQ(headerFooterPositionOption(2), " position {100 50} ");
    EXPECT_EQ(boxsizeOption(583.1, 36.0), " boxsize {583.1 36.0} ");

    BuildSettingsSnapshot values = customPage(600, 800);
    values.Header.Position = 0;
    values.Header.Size = 3;
    values.Header.Effect = 1;
    values.Header.RenderMode = 2;
    values.Footer.Type = 1;
    values.Footer.ImageFitOptions = 2;
    values.Watermark.Type = 0;
    PDFJobSettings job = loadedJob(values);
    // The pieces join in the order boxsize, position, effect, fit, text rendering. Each piece
    // carries its own leading and trailing space, so neighbours meet with a double space. The box
    // is 98 % × 4.5 % of the 600 × 800 page: 0.98·600 = 588 and 0.045·800 = 36. Size 3 gives
    // fitmethod clip here, and RenderMode 2 becomes textrendering 2.
    EXPECT_EQ(job.HeaderBlock.TextOptionList,
              " boxsize {588.0 36.0}  position {0 50}  underline true overline false strikeout false "
              " fitmethod clip  textrendering 2 ");
    // The footer image box spans the full width and 10 % of the height (600 × 80); ImageFitOptions
    // 2 maps to slice, as imageFitOption(2) does.
    EXPECT_EQ(job.FooterBlock.ImageOptionList, " boxsize {600.0 80.0}  position {50 50}  fitmethod slice ");
    EXPECT_NE(job.FooterBlock.TextOptionList.find(" fitmethod meet "), std::string::npos);  // "Auto size"
    EXPECT_NE(job.WatermarkTextOptionList.find(" position {50 50} "), std::string::npos);
    // Comparing rfind with size minus the suffix length checks that the watermark list ends with
    // these two pieces, not merely that it contains them.
    EXPECT_EQ(job.WatermarkTextOptionList.rfind(" fitmethod meet  textrendering 0 "),
              job.WatermarkTextOptionList.size() - std::string(" fitmethod meet  textrendering 0 ").size());

    // Section mode: several images on a fixed page and fit mode 1.
    values.BuildMode = 1;
    values.ImagesPerPageImages_ComboIndex = 3;  // 4 images
    values.Header.FitMode = 1;
    job = loadedJob(values);
    EXPECT_TRUE(isSectionMode(job, job.Header.FitMode));
    // In section mode the header box is sized from the cell instead of the page, still at 98 % ×
    // 4.5 %. Cutting just past '}' plus one space leaves exactly the boxsize piece.
    EXPECT_EQ(job.HeaderBlock.TextOptionList.substr(0, job.HeaderBlock.TextOptionList.find('}') + 2),
              boxsizeOption(job.CellWidth * 0.98, job.CellHeight * 0.045));

    // "Auto Size": no box until the page is known.
    values = BuildSettingsSnapshot{};
    values.PageSizeStandard_ComboIndex = 0;
    job = loadedJob(values);
    // With no page size known, the list opens with two spaces where the boxsize piece would stand.
    EXPECT_EQ(job.HeaderBlock.TextOptionList.substr(0, 2), "  ");
    EXPECT_EQ(job.WatermarkImageOptionList, "  position {50 50}  fitmethod meet ");
}

// ---- whole documents ----------------------------------------------------------------

struct Link {
    // The four numbers of the annotation's /Rect, in PDF coordinates with the origin at the bottom
    // left.
    std::vector<double> rect;
    // The /URI text with qpdf's "u:" or "b:" string prefix removed.
    std::string uri;
    bool hasQuadPoints = false;
};

// Returns only standard output. The result is empty when the program does not finish within 30
// seconds or never starts, so a missing tool shows up as failed expectations rather than a crash.
std::string runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return process.readAllStandardOutput().toStdString();
}

std::vector<Link> readLinks(const std::string& pdf)
{
    const QByteArray json =
        QByteArray::fromStdString(runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QString::fromStdString(pdf)}));
    // In qpdf's version 2 JSON, element 1 of the "qpdf" array maps keys of the form "obj:<id>" to
    // objects, and each object's dictionary sits under "value".
    const QJsonObject objects = QJsonDocument::fromJson(json).object()[QStringLiteral("qpdf")].toArray().at(1).toObject();
    std::vector<Link> links;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject value = it.value().toObject()[QStringLiteral("value")].toObject();
        if (value[QStringLiteral("/Subtype")].toString() != QStringLiteral("/Link"))
            continue;
        Link link;
        for (const QJsonValue n : value[QStringLiteral("/Rect")].toArray())
            link.rect.push_back(n.toDouble());
        // /A is either an inline dictionary or a reference string. A reference is resolved by
        // looking up "obj:" plus that string in the same map.
        QJsonValue action = value[QStringLiteral("/A")];
        if (action.isString())
            action = objects[QStringLiteral("obj:") + action.toString()].toObject()[QStringLiteral("value")];
        QString uri = action.toObject()[QStringLiteral("/URI")].toString();
        if (uri.startsWith(QStringLiteral("u:")) || uri.startsWith(QStringLiteral("b:")))
            uri = uri.mid(2);
        link.uri = uri.toStdString();
        // Rotated link annotations are expected to carry /QuadPoints in addition to the
        // axis-aligned /Rect.
        link.hasQuadPoints = value.contains(QStringLiteral("/QuadPoints"));
        links.push_back(link);
    }
    return links;
}

// Words of page 1 with their boxes (top-left origin), from pdftotext -bbox.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
// pdftotext -bbox writes XHTML with one <word> element per word. -f and -l restrict it to the
// given page, and "-" sends it to standard output. Unlike PDF rectangles, these boxes grow
// downward from the top edge.
std::vector<Word> pageWords(const std::string& pdf, int page)
{
    const std::string html = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                      QStringLiteral("-l"), QString::number(page), QString::fromStdString(pdf),
                                      QStringLiteral("-")});
    std::vector<Word> words;
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return words;
}

// Returns the first word whose text matches exactly, or nullptr. The pointer stays valid only
// while the vector lives.
const Word* findWord(const std::vector<Word>& words, const std::string& text)
{
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

class DecoratedDocument : public ::testing::Test {
protected:
    // Each page gets decoratePlacement for placement 0 before decoratePage and before endPage. The
    // name callback gives "scan.tif" for index 0, which feeds #[FileName]. The lines are taken
    // after close and before documentFinished; the buffer is then written to out.pdf, which each
    // call overwrites.
    std::string build(PDFJobSettings& job, int pages, double width = 600, double height = 800)
    {
        PageDecorations decorations([](int index) { return index == 0 ? std::string("scan.tif") : std::string("b.png"); });
        decorations.setClock(fixedTime);
        pdfengine::Context context;
        EXPECT_EQ(context.beginDocument("", ""), 1);
        context.setParameter("fontwarning", "false");
        context.setParameter("imagewarning", "false");
        for (int page = 1; page <= pages; ++page) {
            context.beginPage(width, height);
            decorations.decoratePlacement(context, job, page, 0, 0);
            decorations.decoratePage(context, job, page, 0);
            context.endPage();
        }
        context.close();
        m_lines = decorations.takeLines();
        decorations.documentFinished(&context, job);
        const std::string path = m_dir.filePath(QStringLiteral("out.pdf")).toStdString();
        std::ofstream(path, std::ios::binary) << context.buffer();
        return path;
    }
    // A fresh temporary directory per test, removed with the fixture.
    QTemporaryDir m_dir;
    std::vector<std::string> m_lines;  // the decorator's of the last build
};

TEST_F(DecoratedDocument, HeaderFooterAndTurnedWatermarkWithLinks)
{
    BuildSettingsSnapshot values = customPage(600, 800);
    values.Header.TextContent = QStringLiteral("Page #[PageNumber] of #[FileName]");
    values.Header.WebLink = QStringLiteral("https://example.com/header");
    values.Footer.TextContent = QStringLiteral("Built #[BuildDate]");
    values.Footer.Size = 8;  // 12 points
    values.Footer.WebLink = QStringLiteral("https://example.com/footer");
    values.Watermark.TextContent = QStringLiteral("DRAFT");
    values.Watermark.TextRotation = 45;
    values.Watermark.TextWebLink = QStringLiteral("https://example.com/mark");
    PDFJobSettings job = loadedJob(values);
    // Three pages, so the last header must read "Page 3 of scan.tif". Words are therefore read
    // from page 3.
    const std::string pdf = build(job, 3);

    const std::vector<Word> words = pageWords(pdf, 3);
    const Word* page = findWord(words, "Page");
    const Word* number = findWord(words, "3");
    const Word* name = findWord(words, "scan.tif");
    const Word* built = findWord(words, "05/06/2024");
    // On failure, prints the whole extracted text to show what was drawn instead.
    ASSERT_TRUE(page && number && name && built) << runTool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    // The header's box is 98 % x 4.5 % of the page with its bottom at 95 %;
    // "Auto size" scales the centred text into it.
    EXPECT_GT(page->yMin, -1);
    // In pdftotext's top-down coordinates, a header whose bottom sits at 95 % ends within 40
    // points of the top edge; 15 points is slack for glyph extents.
    EXPECT_LT(page->yMax, 800 * 0.05 + 15);
    // The text is centred on 300, half the page width, and is no wider than the 588-point box plus
    // 5 points of slack.
    EXPECT_NEAR((page->xMin + name->xMax) / 2, 300, 15);
    EXPECT_LE(name->xMax - page->xMin, 588 + 5);
    // The footer's 12-point line is centred in its box from 1.5 % up.
    EXPECT_GT(built->yMin, 800 - 800 * 0.06);
    EXPECT_LT(built->yMax, 800 - 800 * 0.015);

    std::string text = runTool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_NE(text.find("Page 1 of scan.tif"), std::string::npos);
    // The turned watermark comes out letter by letter.
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    EXPECT_NE(text.find("DRAFT"), std::string::npos);

    const std::vector<Link> links = readLinks(pdf);
    ASSERT_EQ(links.size(), 9u);  // three per page
    int header = 0, footer = 0, mark = 0;
    for (const Link& link : links) {
        ASSERT_EQ(link.rect.size(), 4u);
        if (link.uri == "https://example.com/header") {
            ++header;
            // The header link covers the full width and the top 5 % (760 to 800), so it is wider
            // than the 588-point text box.
            EXPECT_NEAR(link.rect[0], 0, 0.01);
            EXPECT_NEAR(link.rect[1], 760, 0.01);
            EXPECT_NEAR(link.rect[2], 600, 0.01);
            EXPECT_NEAR(link.rect[3], 800, 0.01);
        } else if (link.uri == "https://example.com/footer") {
            ++footer;
            // The footer link's top at 48 is 6 % of 800, and it reaches the right edge at 600.
            EXPECT_NEAR(link.rect[3], 48, 0.01);
            EXPECT_NEAR(link.rect[2], 600, 0.01);
        } else if (link.uri == "https://example.com/mark") {
            ++mark;
            // Turned with the watermark: the rectangle is the bounding box of
            // the turned cell strip, wider and taller than the strip itself.
            EXPECT_TRUE(link.hasQuadPoints);
            // h is a third of the watermark cell height, the strip the turned text occupies.
            // Rotating a w × h rectangle by a gives a bounding box of w·cos a + h·sin a by w·sin a
            // + h·cos a; at 45° both come to about 0.707·(w + h).
            const double w = job.WatermarkCellWidth, h = job.WatermarkCellHeight / 3.0;
            const double a = 45 * 0.017444445;
            EXPECT_NEAR(link.rect[2] - link.rect[0], w * std::cos(a) + h * std::sin(a), 1.0);
            EXPECT_NEAR(link.rect[3] - link.rect[1], w * std::sin(a) + h * std::cos(a), 1.0);
        }
    }
    // Each kind of link appears exactly once on each of the three pages.
    EXPECT_EQ(header, 3);
    EXPECT_EQ(footer, 3);
    EXPECT_EQ(mark, 3);
}

TEST_F(DecoratedDocument, FailingFontsLeaveTheTextOutButKeepTheLink)
{
    BuildSettingsSnapshot values = customPage(600, 800);
    values.Header.TextContent = QStringLiteral("never drawn");
    values.Header.FontName = QStringLiteral("No Such Font Family 1234");
    values.Footer.WebLink = QStringLiteral("https://example.com/footer");  // empty footer text
    PDFJobSettings job = loadedJob(values);
    job.DefaultFontName = "Also Missing 5678";
    const std::string pdf = build(job, 2);
    EXPECT_EQ(job.HeaderBlock.Font, kHandleFailed);  // stays failed for later documents
    const std::string text = runTool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_EQ(text.find("never"), std::string::npos);
    const std::vector<Link> links = readLinks(pdf);
    // The two links are the footer's, one per page, since the header has no link set. Their top at
    // 6 % matches the footer link drawn with text, so an empty text keeps the same link area.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_NEAR(links[0].rect[3], 800 * 0.06, 0.01);
}

TEST_F(DecoratedDocument, FallsBackToTheDefaultFont)
{
    BuildSettingsSnapshot values = customPage(600, 800);
    values.Header.TextContent = QStringLiteral("Fallback");
    values.Header.FontName = QStringLiteral("No Such Font Family 1234");
    PDFJobSettings job = loadedJob(values);
    const std::string pdf = build(job, 1);
    EXPECT_NE(runTool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")}).find("Fallback"),
              std::string::npos);
    EXPECT_EQ(job.HeaderBlock.Font, kHandleNotLoaded);  // released with the document
}

// The font a decoration's text is written in is the font the settings show,
// or a line names the font that stands in and why, once a job however many
// pages draw it. A face stored under the name an earlier font list gave one
// foundry's copy of a family ("C059 [UKWN]") is that family, as the font
// list now shows it.
TEST_F(DecoratedDocument, TheFontWrittenIsTheFontSetOrALineSaysWhichStandsIn)
{
    enum Where { Header, Footer, Watermark };
    const QString missing = QStringLiteral("No Such Font Family 1234");
    const std::string written = "; its text is written in Helvetica-Bold";
    struct Case {
        const char* name;
        Where where;
        QString font;
        QString text;
        std::string defaultFont;  // the job's default font
        std::string baseFont;     // written for the text; empty: no text
        std::string line;
    } cases[] = {
        {"an installed family", Header, QStringLiteral("DejaVu Sans"), QStringLiteral("Chosen"), "Helvetica-Bold",
         "DejaVuSans", ""},
        {"one foundry's copy of a family, as earlier lists named it", Header, QStringLiteral("C059 [UKWN]"),
         QStringLiteral("Chosen"), "Helvetica-Bold", "C059-Roman", ""},
        {"a family not installed", Header, missing, QStringLiteral("Chosen"), "Helvetica-Bold", "Helvetica-Bold",
         "page header: the font \"No Such Font Family 1234\" is not installed" + written},
        {"no font chosen", Header, QString(), QStringLiteral("Chosen"), "Helvetica-Bold", "Helvetica-Bold",
         "page header: no font is chosen" + written},
        {"a footer's family not installed", Footer, missing, QStringLiteral("Chosen"), "Helvetica-Bold",
         "Helvetica-Bold", "page footer: the font \"No Such Font Family 1234\" is not installed" + written},
        {"a watermark's family not installed", Watermark, missing, QStringLiteral("Chosen"), "Helvetica-Bold",
         "Helvetica-Bold", "watermark: the font \"No Such Font Family 1234\" is not installed" + written},
        {"no text to write", Header, missing, QString(), "Helvetica-Bold", "", ""},
        {"nor a default font", Header, missing, QStringLiteral("Chosen"), "Also Missing 5678", "",
         "page header: the font \"No Such Font Family 1234\" is not installed; nor can Also Missing 5678 be "
         "loaded: its text is left out"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BuildSettingsSnapshot values = customPage(600, 800);
        if (k.where == Watermark) {
            values.Watermark.TextContent = k.text;
            values.Watermark.FontName = k.font;
        } else {
            // Header and footer share one values type, so a reference picks which to fill; the
            // watermark has its own field names.
            tamvero::settings::DecorationValues& decoration = k.where == Header ? values.Header : values.Footer;
            decoration.TextContent = k.text;
            decoration.FontName = k.font;
        }
        PDFJobSettings job = loadedJob(values);
        // Set after loading, so it overrides the default font the loader put into the job.
        job.DefaultFontName = k.defaultFont;
        const std::string pdf = build(job, 2);
        EXPECT_EQ(m_lines, k.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.line});
        const std::string fonts = runTool(QStringLiteral("pdffonts"), {QString::fromStdString(pdf)});
        if (k.baseFont.empty())
            EXPECT_EQ(fonts.find('\n', fonts.find("----")), fonts.size() - 1) << fonts;  // no font row
        else
            EXPECT_NE(fonts.find("\n" + k.baseFont + " "), std::string::npos) << fonts;
        const std::string text = runTool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
        EXPECT_EQ(text.find("Chosen") != std::string::npos, !k.baseFont.empty()) << text;
    }
}

TEST_F(DecoratedDocument, ImageDecorationsNeedARegularFile)
{
    BuildSettingsSnapshot values = customPage(600, 800);
    values.Header.Type = 1;
    // A directory and a character device are both rejected as image sources, and both handles end
    // up as kHandleFailed.
    values.Header.ImageContent = m_dir.path();  // a folder
    values.Header.WebLink = QStringLiteral("https://example.com/h");
    values.Watermark.Type = 1;
    values.Watermark.ImageContent = QStringLiteral("/dev/zero");
    PDFJobSettings job = loadedJob(values);
    const std::string pdf = build(job, 1);
    EXPECT_EQ(job.HeaderBlock.Image, kHandleFailed);
    EXPECT_EQ(job.WatermarkImage, kHandleFailed);
    const std::vector<Link> links = readLinks(pdf);
    ASSERT_EQ(links.size(), 1u);
    // Even without an image, the header's link is drawn. Its bottom at 90 % (720) shows that an
    // image header takes the top 10 %, unlike the 5 % of a text header.
    EXPECT_NEAR(links[0].rect[1], 800 * 0.9, 0.01);  // image header link
}

TEST_F(DecoratedDocument, SectionModeDrawsPerCellAndPageModeOncePerPage)
{
    BuildSettingsSnapshot values = customPage(600, 800);
    values.BuildMode = 1;
    values.ImagesPerPageImages_ComboIndex = 1;  // 2 images, one above the other
    values.Footer.FitMode = 1;
    values.Footer.WebLink = QStringLiteral("https://example.com/cell");
    values.Header.FitMode = 0;
    values.Header.WebLink = QStringLiteral("https://example.com/page");
    values.Watermark.TextWebLink = QStringLiteral("https://example.com/mark");
    PDFJobSettings job = loadedJob(values);
    // Footer FitMode 1 makes the footer follow each cell; header FitMode 0 keeps it to once per
    // page.
    ASSERT_TRUE(isSectionMode(job, job.Footer.FitMode));
    ASSERT_FALSE(isSectionMode(job, job.Header.FitMode));
    PageDecorations decorations;
    pdfengine::Context context;
    ASSERT_EQ(context.beginDocument("", ""), 1);
    context.beginPage(600, 800);
    decorations.decoratePlacement(context, job, 1, 0, 0);
    // Placements 0 and 1 go to cells 0 and 1, and decoratePage is called once after both.
    decorations.decoratePlacement(context, job, 1, 1, 1);
    decorations.decoratePage(context, job, 1, 0);
    context.endPage();
    context.close();
    const std::string path = m_dir.filePath(QStringLiteral("cells.pdf")).toStdString();
    std::ofstream(path, std::ios::binary) << context.buffer();
    std::vector<Link> cells, pages, marks;
    // Links are sorted by URI into cell, page and watermark groups; anything not matching the
    // first two counts as a watermark link.
    for (const Link& link : readLinks(path)) {
        ASSERT_EQ(link.rect.size(), 4u);
        (link.uri == "https://example.com/cell" ? cells : link.uri == "https://example.com/page" ? pages : marks)
            .push_back(link);
    }
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(marks.size(), 1u);
    // qpdf's object map need not follow drawing order, so bottoms and cell origins are both sorted
    // before they are compared.
    std::vector<double> bottoms{cells[0].rect[1], cells[1].rect[1]};
    std::sort(bottoms.begin(), bottoms.end());
    const Point first = GetCellOrigin(job, 0), second = GetCellOrigin(job, 1);
    std::vector<double> expected{first.y, second.y};
    std::sort(expected.begin(), expected.end());
    EXPECT_NEAR(bottoms[0], expected[0], 0.01);
    EXPECT_NEAR(bottoms[1], expected[1], 0.01);
    // The two cells, one above the other, lie more than 100 points apart, so each link really
    // follows its own cell.
    EXPECT_GT(expected[1] - expected[0], 100);
    // Each cell link is 10 % of the cell height tall, sized from the cell and not from the page.
    EXPECT_NEAR(cells[0].rect[3] - cells[0].rect[1], job.CellHeight * 0.1, 0.01);
}

}  // namespace

namespace {

// Runs inside IsolatedXdgTest, whose root() supplies the directory the profile file is written in.
class DecorationSnapshotTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(DecorationSnapshotTest, PagesReachTheJobRecord)
{
    using namespace Qt::StringLiterals;
    tamvero::platform::ProfileStore store(root() + u"/profile.reg"_s);
    const QString hf = u"PDFPageHeader&Footer"_s;
    // Keys follow the "Settings\Section" plus "Section_Name" pattern that PDFSettings reads back
    // through LoadAllSettings.
    store.writeProfileString(u"Settings\\"_s + hf, hf + u"_PageTextFooterContent"_s, u"#[PageNumber]"_s);
    store.writeProfileString(u"Settings\\"_s + hf, hf + u"_TextPageFooterFontName"_s, u"DejaVu Sans"_s);
    store.writeProfileInt(u"Settings\\"_s + hf, hf + u"_TextPageFooterColor_G"_s, 200);
    store.writeProfileInt(u"Settings\\"_s + hf, hf + u"_PageHeaderPosition"_s, 2);
    store.writeProfileInt(u"Settings\\Watermarks"_s, u"Watermarks_TextWatermarkRotationDegree"_s, 30);
    store.writeProfileString(u"Settings\\Watermarks"_s, u"Watermarks_TextWatermarkContent"_s, u"Copy"_s);
    store.writeProfileInt(u"Settings\\PDFFontEmbedOptions"_s, u"PDFFontEmbedOptions_EnableFontEmbedStatus"_s, 1);
    store.writeProfileInt(u"Settings\\PDFFontEmbedOptions"_s, u"PDFFontEmbedOptions_SelectedFontMruCount"_s, 1);
    store.writeProfileString(u"Settings\\PDFFontEmbedOptions"_s, u"PDFFontEmbedOptions_SelectedFontMru0"_s,
                             u"DejaVu Sans"_s);
    tamvero::settings::PDFSettings pages(store);
    pages.LoadAllSettings();

    const BuildSettingsSnapshot values = takeBuildSettingsSnapshot(pages);
    EXPECT_EQ(values.Footer.TextContent, u"#[PageNumber]"_s);
    // The snapshot keeps the green channel separately readable through greenOf.
    EXPECT_EQ(tamvero::settings::greenOf(values.Footer.Color), 200u);
    EXPECT_EQ(values.Header.Position, 2);
    EXPECT_EQ(values.Watermark.TextRotation, 30);
    EXPECT_EQ(values.SelectedFonts, QStringList{u"DejaVu Sans"_s});

    PDFJobSettings job = loadedJob(values);
    EXPECT_EQ(job.FooterBlock.FontName, "DejaVu Sans");
    // Green 200 lands in bits 8 to 15 of the packed colour: 200 × 256 = 51200.
    EXPECT_EQ(job.Footer.packedColor(), 200 * 256);
    EXPECT_EQ(job.FooterBlock.LineCount, 1);
    EXPECT_EQ(job.WatermarkTextSource, "Copy");
    // Header position 2 from the profile gives the same piece as headerFooterPositionOption(2).
    EXPECT_NE(job.HeaderBlock.TextOptionList.find(" position {100 50} "), std::string::npos);
}

}  // namespace
