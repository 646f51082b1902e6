// Every kind of destination page (an image, a page of a multipage TIFF, an
// imported page of a source PDF) gets everything the settings put on a page:
// header, footer, watermark, their links, the page transition and the
// rotation. Whole all-to-one builds of mixed sources are read back with
// pdftotext (texts and their places) and libqpdf (links, transitions and the
// placement matrices), for one, two and four images per sheet; with several
// per sheet the header and footer belong to each placement's cell.
#include "buildjob_fixture.h"
#include "engine/jobsettingsloader.h"
#include "engine/placementgeometry.h"
#include "toolfixtures.h"

#include <QProcess>
#include <QStandardPaths>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;

enum class PageKind { Image, TiffPage, PdfPage };

const char* kindName(PageKind kind)
{
    switch (kind) {
    case PageKind::Image:
        return "image";
    case PageKind::TiffPage:
        return "TIFF page";
    case PageKind::PdfPage:
        return "imported PDF page";
    }
    return "?";
}

enum class Setting { Header, Footer, Watermark, Links, Transition, Rotation };

const char* settingName(Setting setting)
{
    switch (setting) {
    case Setting::Header:
        return "header";
    case Setting::Footer:
        return "footer";
    case Setting::Watermark:
        return "watermark";
    case Setting::Links:
        return "header and footer links";
    case Setting::Transition:
        return "transition";
    case Setting::Rotation:
        return "rotation";
    }
    return "?";
}

const std::string kHeaderLink = "https://example.com/header";
const std::string kFooterLink = "https://example.com/footer";
const std::string kWatermarkLink = "https://example.com/watermark";

// One placement of the build, where it must land.
struct Placement {
    PageKind kind;
    std::string file;
    int sheet = 0;  // 1-based page of the output
    int cell = 0;   // position on the sheet
};

struct Rect {
    double left = 0, bottom = 0, right = 0, top = 0;
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (bottom + top) / 2; }
    bool holds(double x, double y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

// A word pdftotext found, in PDF coordinates (origin bottom left).
struct Word {
    std::string text;
    Rect box;
};

// What one output page holds.
struct Sheet {
    std::vector<Word> words;
    std::map<std::string, std::vector<Rect>> links;  // by address
    std::string transition;                           // /S of /Trans, "" without
    double duration = -1;
    // Placement matrices in content order: (XObject name, turn in degrees);
    // a PDF page drawn with its content as stored is named "(stored)".
    std::vector<std::pair<std::string, double>> placed;
};

std::string runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

// Reads every page of the PDF: words through pdftotext -bbox, the rest
// through libqpdf.
std::vector<Sheet> readSheets(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    std::vector<Sheet> sheets;
    std::vector<double> heights;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        Sheet sheet;
        QPDFObjectHandle dict = page.getObjectHandle();
        if (QPDFObjectHandle trans = dict.getKey("/Trans"); trans.isDictionary())
            sheet.transition = trans.getKey("/S").getName();
        if (QPDFObjectHandle dur = dict.getKey("/Dur"); dur.isNumber())
            sheet.duration = dur.getNumericValue();
        QPDFObjectHandle annots = dict.getKey("/Annots");
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle annot = annots.getArrayItem(i);
            if (!annot.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            const QPDFObjectHandle::Rectangle r = annot.getKey("/Rect").getArrayAsRectangle();
            sheet.links[annot.getKey("/A").getKey("/URI").getUTF8Value()].push_back({r.llx, r.lly, r.urx, r.ury});
        }
        Pl_Buffer buffer("contents");
        page.pipeContents(&buffer);
        const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
        const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // An XObject drawn, or a page's content as stored: the placement,
        // the page's own space and its clip to its box.
        static const std::regex placement(
            R"(([-\d.]+) ([-\d.]+) [-\d.]+ [-\d.]+ [-\d.]+ [-\d.]+ cm\s*(?:(/\w+) Do|[-\d. ]+ cm\s*[-\d. ]+ re W n))");
        for (auto it = std::sregex_iterator(content.begin(), content.end(), placement); it != std::sregex_iterator();
             ++it) {
            double turn = std::atan2(std::stod((*it)[2]), std::stod((*it)[1])) * 180 / M_PI;
            sheet.placed.emplace_back((*it)[3].matched ? (*it)[3].str() : "(stored)", turn < -0.5 ? turn + 360 : turn);
        }
        heights.push_back(page.getMediaBox().getArrayAsRectangle().ury);
        sheets.push_back(std::move(sheet));
    }

    const std::string html = runTool(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    static const std::regex pageStart(R"(<page width)");
    static const std::regex pageOrWord(R"(<page width|<word[^>]*>[^<]*</word>)");
    static const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::size_t index = 0;
    bool first = true;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pageOrWord); it != std::sregex_iterator(); ++it) {
        const std::string token = it->str();
        if (std::regex_search(token, pageStart)) {
            if (!first)
                ++index;
            first = false;
            continue;
        }
        std::smatch m;
        if (index >= sheets.size() || !std::regex_match(token, m, word))
            continue;
        const double h = heights[index];
        sheets[index].words.push_back(
            {m[5], {std::stod(m[1]), h - std::stod(m[4]), std::stod(m[3]), h - std::stod(m[2])}});
    }
    return sheets;
}

class PageKindsBuildTest : public tamvero::test::BuildJobTest {
protected:
    void SetUp() override
    {
        BuildJobTest::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            << "pdftotext (poppler-utils, scripts/install-deps.sh) reads the output back";
        input.jobTypes = tamvero::test::kAllTypes;
        input.general.buildMode = 1;
        input.general.nameOption = 1;
        input.general.name = u"all"_s;
        useOutputFolder();
    }

    // Everything a page can carry: decorations in text with macros, their
    // links, a transition shown in full screen and every placement turned
    // by 90 degrees.
    static BuildSettingsSnapshot decoratedSettings(int imagesPerPageIndex)
    {
        BuildSettingsSnapshot values;
        values.BuildMode = 1;
        values.ImagesPerPageImages_ComboIndex = imagesPerPageIndex;
        values.Header.TextContent = u"H-#[FileName]-#[PageNumber]"_s;
        values.Header.WebLink = QString::fromStdString(kHeaderLink);
        values.Header.FitMode = 1;  // each cell its own header when the sheet is shared
        values.Footer.TextContent = u"F-#[FileName]"_s;
        values.Footer.WebLink = QString::fromStdString(kFooterLink);
        values.Footer.FitMode = 1;
        values.Watermark.TextContent = u"WMARK"_s;
        values.Watermark.TextWebLink = QString::fromStdString(kWatermarkLink);
        values.OpenPDFDocumentPageMode_ComboIndex = 3;    // full screen
        values.PDFPageTransitionEffect_ComboIndex = 11;   // Wipe
        values.PDFPageTransitionDuration_ComboIndex = 2;  // 3 seconds
        values.TransitionNames = defaultTransitionNames();
        values.ImageRotationOptions = 1;
        values.RotationDegreeForAllImage_ComboIndex = 1;  // 90 degrees counter-clockwise
        values.TIFFImageConvert_PageRange_ComboIndex = 0;  // every TIFF page
        return values;
    }
};

// The rectangle of a cell on a sheet (the whole page less margins with one
// image per sheet).
Rect cellRect(const PDFJobSettings& job, int cell)
{
    const Point corner = GetCellOrigin(job, cell);
    return {corner.x, corner.y, corner.x + job.CellWidth, corner.y + job.CellHeight};
}

// Whether the sheet holds a word of this text whose centre lies in the top
// (header) or bottom (footer) tenth of the cell; the word is used up.
bool takeWordInBand(std::vector<Word>& words, const std::string& text, const Rect& cell, bool top)
{
    const double band = (cell.top - cell.bottom) * 0.1;
    for (auto it = words.begin(); it != words.end(); ++it) {
        const double y = it->box.centreY();
        const bool inBand = top ? y >= cell.top - band && y <= cell.top : y >= cell.bottom && y <= cell.bottom + band;
        if (it->text == text && cell.holds(it->box.centreX(), y) && inBand) {
            words.erase(it);
            return true;
        }
    }
    return false;
}

bool takeLinkInBand(std::vector<Rect>& links, const Rect& cell, bool top)
{
    const double band = (cell.top - cell.bottom) * 0.1 + 0.5;
    for (auto it = links.begin(); it != links.end(); ++it) {
        const bool inBand = top ? it->bottom >= cell.top - band - 0.5 && it->top <= cell.top + 0.5
                                : it->bottom >= cell.bottom - 0.5 && it->top <= cell.bottom + band;
        if (inBand && it->left >= cell.left - 0.5 && it->right <= cell.right + 0.5) {
            links.erase(it);
            return true;
        }
    }
    return false;
}

TEST_F(PageKindsBuildTest, EveryPageKindGetsEverySettingInItsCell)
{
    // Source order puts images right after imported pages and TIFF pages on
    // the same sheet, so a placement that takes another's cell shows.
    tamvero::test::writeMarkedPdf(folder + u"/doc.pdf"_s, "d", 2);
    tamvero::test::writeRgbTiff(folder + u"/scan.tif"_s, 2);
    addImage(u"a.bmp"_s, 12, 8);
    addSource(u"doc.pdf"_s);
    addImage(u"z.bmp"_s, 8, 12);
    addSource(u"scan.tif"_s);
    addImage(u"b.bmp"_s, 10, 10);
    const std::vector<std::pair<PageKind, std::string>> order = {
        {PageKind::Image, "a.bmp"},       {PageKind::PdfPage, "doc.pdf"},  {PageKind::PdfPage, "doc.pdf"},
        {PageKind::Image, "z.bmp"},       {PageKind::TiffPage, "scan.tif"}, {PageKind::TiffPage, "scan.tif"},
        {PageKind::Image, "b.bmp"}};

    struct Layout {
        int imagesPerPageIndex;
        int perSheet;
    };
    for (const Layout layout : {Layout{0, 1}, Layout{1, 2}, Layout{3, 4}}) {
        SCOPED_TRACE(std::to_string(layout.perSheet) + " per sheet");
        const BuildSettingsSnapshot values = decoratedSettings(layout.imagesPerPageIndex);
        PDFJobSettings geometry;
        ResetJobSettings(geometry);
        LoadBuildSettings(geometry, values);
        settings = newJobSettings(JobKind::Build);
        LoadBuildSettings(*settings, values);
        ui.done = false;
        ASSERT_TRUE(runBuild());
        const QString output = folder + u"/out/all.pdf"_s;
        std::vector<Sheet> sheets = readSheets(output);
        ASSERT_TRUE(QFile::remove(output));

        std::vector<Placement> placements;
        for (std::size_t i = 0; i < order.size(); ++i)
            placements.push_back({order[i].first, order[i].second, int(i) / layout.perSheet + 1,
                                  int(i) % layout.perSheet});
        ASSERT_EQ(int(sheets.size()), placements.back().sheet);

        for (const PageKind kind : {PageKind::Image, PageKind::TiffPage, PageKind::PdfPage}) {
            for (const Setting setting : {Setting::Header, Setting::Footer, Setting::Watermark, Setting::Links,
                                          Setting::Transition, Setting::Rotation}) {
                SCOPED_TRACE(std::string(kindName(kind)) + " x " + settingName(setting));
                std::vector<Sheet> unused = sheets;  // each row takes what it finds from its own copy
                for (const Placement& p : placements) {
                    if (p.kind != kind)
                        continue;
                    SCOPED_TRACE(p.file + " on page " + std::to_string(p.sheet) + ", cell " + std::to_string(p.cell));
                    Sheet& sheet = unused[std::size_t(p.sheet - 1)];
                    const Rect cell = cellRect(geometry, p.cell);
                    switch (setting) {
                    case Setting::Header:
                        EXPECT_TRUE(takeWordInBand(sheet.words, "H-" + p.file + "-" + std::to_string(p.sheet),
                                                   cell, true));
                        break;
                    case Setting::Footer:
                        EXPECT_TRUE(takeWordInBand(sheet.words, "F-" + p.file, cell, false));
                        break;
                    case Setting::Watermark: {
                        // A page decoration: drawn once a sheet, however
                        // many placements it holds, so its text reads once
                        // and its link is there once.
                        int texts = 0;
                        for (const Word& w : sheet.words)
                            texts += w.text == "WMARK" ? 1 : 0;
                        EXPECT_EQ(texts, 1);
                        EXPECT_EQ(int(sheet.links[kWatermarkLink].size()), 1);
                        break;
                    }
                    case Setting::Links:
                        EXPECT_TRUE(takeLinkInBand(sheet.links[kHeaderLink], cell, true));
                        EXPECT_TRUE(takeLinkInBand(sheet.links[kFooterLink], cell, false));
                        break;
                    case Setting::Transition:
                        EXPECT_EQ(sheet.transition, "/Wipe");
                        EXPECT_EQ(sheet.duration, 3);
                        break;
                    case Setting::Rotation: {
                        const auto& placed = sheet.placed;
                        ASSERT_LT(std::size_t(p.cell), placed.size());
                        const auto& [name, turn] = placed[std::size_t(p.cell)];
                        if (kind == PageKind::PdfPage && name == "(stored)") {
                            EXPECT_EQ(p.cell, 0) << "only a page alone on its sheet goes as stored";
                        } else {
                            EXPECT_EQ(name.substr(0, 3), kind == PageKind::PdfPage ? "/Fm" : "/Im");
                        }
                        EXPECT_NEAR(turn, 90, 0.01);
                        break;
                    }
                    }
                }
            }
        }
    }
}

}  // namespace
