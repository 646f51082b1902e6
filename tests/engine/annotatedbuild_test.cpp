// Builds that place imported pages keep what the pages carry: annotations
// moved with each placement (whole pages, turned on A4, four to a sheet),
// fields with their values in the output's form, links to the other page
// going to the sheet that holds it, and the build's own header links beside
// them; layers that a page hides stay hidden; pages that are transparency
// groups draw their hairlines and their transparency as their sources do.
#include "buildjob_fixture.h"
#include "engine/jobsettingsloader.h"
#include "engine/toolfixtures.h"
#include "support/annotatedpdf.h"
#include "support/pdfpages.h"
#include "support/annotationoracle.h"
#include "support/damagedcontentpdf.h"
#include "support/groupedpdf.h"
#include "support/keptvaluespdf.h"
#include "support/layeredpdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;
using tamvero::test::fixtureKinds;

const std::string kHeaderLink = "https://example.com/header";

// The build's settings for one layout of the pages: all sources to one
// document, `standardSize` 0 (each page the size of what it holds) or 5 (A4),
// `rotationIndex` 0 (none) or 1 (90 degrees counter-clockwise), the sheet's
// grid by `imagesPerPageIndex`.
BuildSettingsSnapshot layoutValues(int standardSize, int rotationIndex, int imagesPerPageIndex)
{
    BuildSettingsSnapshot values;
    values.BuildMode = 1;
    values.PageSizeStandard_ComboIndex = standardSize;
    values.ImagesPerPageImages_ComboIndex = imagesPerPageIndex;
    values.ImageRotationOptions = rotationIndex ? 1 : 0;
    values.RotationDegreeForAllImage_ComboIndex = rotationIndex;
    values.TransitionNames = defaultTransitionNames();
    return values;
}

// Builds of every source into one document of the output folder.
class AllInOneBuildTest : public tamvero::test::BuildJobTest {
protected:
    void SetUp() override
    {
        BuildJobTest::SetUp();
        input.jobTypes = tamvero::test::kAllTypes;
        input.general.buildMode = 1;
        input.general.nameOption = 1;
        useOutputFolder();
    }

    // Builds `bytes` as the only source "<name>.pdf", listed `times` times
    // (after a photo, a small RGB bitmap, with `photoFirst`), into
    // "<name>.pdf" of the output folder with `values`; answers the output's
    // path.
    std::string buildAlone(const QString& name, const std::string& bytes, const BuildSettingsSnapshot& values,
                           bool photoFirst = false, int times = 1)
    {
        tamvero::test::writeFile(folder + u'/' + name + u".pdf"_s, QByteArray::fromStdString(bytes));
        input.sources.clear();
        if (photoFirst)
            addImage(u"photo.bmp"_s, 40, 30);
        for (int i = 0; i < times; ++i)
            addSource(name + u".pdf"_s);
        input.general.name = name;
        settings = newJobSettings(JobKind::Build);
        LoadBuildSettings(*settings, values);
        ui.done = false;
        EXPECT_TRUE(runBuild()) << "the build did not end";
        return QFile::encodeName(folder + u"/out/"_s + name + u".pdf"_s).toStdString();
    }
};

class AnnotatedBuildTest : public AllInOneBuildTest {
protected:
    void SetUp() override
    {
        AllInOneBuildTest::SetUp();
        input.general.name = u"all"_s;
        const std::string form = tamvero::test::annotatedPdf();
        tamvero::test::writeFile(folder + u"/form.pdf"_s, QByteArray(form.data(), qsizetype(form.size())));
        addSource(u"form.pdf"_s);
    }

    // Runs the build with `values`; answers the path of its document, which
    // must pass qpdf --check (empty when the build did not end).
    std::string buildWith(const BuildSettingsSnapshot& values)
    {
        settings = newJobSettings(JobKind::Build);
        LoadBuildSettings(*settings, values);
        ui.done = false;
        if (!runBuild()) {
            ADD_FAILURE() << "the build did not end";
            return {};
        }
        const std::string path = QFile::encodeName(folder + u"/out/all.pdf"_s).toStdString();
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(path), "");
        return path;
    }
};

TEST_F(AnnotatedBuildTest, ImportedPagesKeepTheirAnnotationsInEveryLayout)
{
    struct Case {
        const char* name;
        int standardSize;     // 0: each page the size of what it holds; 5: A4
        int rotationIndex;    // 0 none, 1: 90 degrees counter-clockwise
        int imagesPerPageIndex;
        bool headerLink;
        std::vector<int> sheetOf;  // the output page of each source page
        bool renderLikeTheSource;
    };
    const Case cases[] = {
        {"one per sheet, auto size", 0, 0, 0, false, {0, 1}, true},
        {"A4 turned by 90 degrees", 5, 1, 0, false, {0, 1}, false},
        {"four per sheet with header links", 5, 0, 3, true, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildSettingsSnapshot values = layoutValues(c.standardSize, c.rotationIndex, c.imagesPerPageIndex);
        if (c.headerLink) {
            values.Header.TextContent = u"H"_s;
            values.Header.WebLink = QString::fromStdString(kHeaderLink);
            values.Header.FitMode = 1;
        }
        const std::string path = buildWith(values);
        ASSERT_FALSE(path.empty());
        const tamvero::test::SeenDocument seen = tamvero::test::readAnnotations(path);
        const int sheets = *std::max_element(c.sheetOf.begin(), c.sheetOf.end()) + 1;
        ASSERT_EQ(int(seen.pages.size()), sheets);

        std::vector<std::vector<std::string>> expected(static_cast<std::size_t>(sheets));
        std::vector<std::size_t> placed(static_cast<std::size_t>(sheets), 0);
        for (int page = 0; page < 2; ++page) {
            const auto sheet = static_cast<std::size_t>(c.sheetOf[static_cast<std::size_t>(page)]);
            for (const std::string& kind : fixtureKinds(page, c.sheetOf))
                expected[sheet].push_back(kind);
            if (c.headerLink)
                expected[sheet].push_back("Link:" + kHeaderLink);
            ASSERT_GT(seen.pages[sheet].placements.size(), placed[sheet]);
            EXPECT_EQ(tamvero::test::misplacedAnnotations(seen.pages[sheet], page,
                                                          seen.pages[sheet].placements[placed[sheet]++]),
                      std::vector<std::string>{});
            if (c.renderLikeTheSource) {
                EXPECT_LT(tamvero::test::renderDifference(QFile::encodeName(folder + u"/form.pdf"_s).toStdString(),
                                                          page + 1, path, int(sheet) + 1),
                          0.002);
            }
        }
        for (std::size_t sheet = 0; sheet < expected.size(); ++sheet) {
            std::sort(expected[sheet].begin(), expected[sheet].end());
            EXPECT_EQ(tamvero::test::annotationKinds(seen.pages[sheet]), expected[sheet]) << "sheet " << sheet + 1;
            for (const tamvero::test::SeenAnnotation& a : seen.pages[sheet].annotations)
                if (a.subtype == "Widget") {
                    EXPECT_TRUE(a.inForm) << a.field;
                }
        }
        ASSERT_TRUE(QFile::remove(QFile::decodeName(path.c_str())));
    }
}

// Fields that carry values and no appearances, which readers draw from their
// values, on a page whose media box lies around the origin, built at A4
// turned: each drawn by both readers where and as the source page draws
// them, turned as the page is (the same page shown with /Rotate 270).
TEST_F(AllInOneBuildTest, FieldsWithoutAppearancesTurnWithATurnedPage)
{
    struct Case {
        const char* name;
        int rotationIndex;  // of the build's rotation list
        int rotate;         // the /Rotate that shows the source page so turned
    };
    for (const Case& c : {Case{"west", 1, 270}, Case{"east", 3, 90}}) {
        SCOPED_TRACE(c.name);
        const std::string path = buildAlone(u"fields-"_s + QString::fromLatin1(c.name),
                                            tamvero::test::unappearedFieldsPdf(), layoutValues(5, c.rotationIndex, 0));
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(path), "");
        const std::string turned = QFile::encodeName(folder + u"/turned.pdf"_s).toStdString();
        tamvero::test::writeFile(folder + u"/turned.pdf"_s,
                                 QByteArray::fromStdString(tamvero::test::unappearedFieldsPdf(c.rotate)));
        for (auto [reader, name] : {std::pair{tamvero::test::Reader::Poppler, "poppler"},
                                    std::pair{tamvero::test::Reader::MuPdf, "MuPDF"}}) {
            EXPECT_LT(tamvero::test::renderDifference(reader, turned, 1, path, 1), 0.002) << "drawn by " << name;
        }
    }
}

// A source whose pages lose something on their way is built, and the
// build's warning lines name the source, the page, how many and why: damaged
// annotations, annotations the sheet cuts off (four pages to a sheet), a
// page tree announcing fewer pages than it holds (all are built).
TEST_F(AnnotatedBuildTest, WhatPagesLoseIsNamedInTheBuildsWarnings)
{
    const std::string inside = "<< /Type /Annot /Subtype /Square /Rect [60 60 100 100] >>";
    struct Case {
        const char* name;
        std::function<void(const QString& path)> write;
        int imagesPerPageIndex;
        int sheets;         // of the output, the form's two pages first
        QStringList lines;  // after the source's path in quotes
    };
    const Case cases[] = {
        {"damaged annotations",
         [](const QString& path) { tamvero::test::writeFile(path, QByteArray::fromStdString(tamvero::test::damagedAnnotationPdf())); },
         0, 3, {u": page 1: 1 annotation left out: 1 cannot be read"_s}},
        {"annotations the sheet cuts off",
         [&](const QString& path) {
             tamvero::test::writeFile(path, QByteArray::fromStdString(tamvero::test::pageWithAnnotationsPdf(
                                                {inside, "<< /Type /Annot /Subtype /Square /Rect [0 0 40 40] >>",
                                                 "<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] /Parent 99 0 R >>",
                                                 "<< /Type /Annot /Rect [60 60 100 100] >>"})));
         },
         3, 1, {u": page 1: 3 annotations left out: 1 outside the visible area, 1 a popup without its parent, 1 no /Subtype"_s}},
        {"a page tree announcing fewer pages", [](const QString& path) { tamvero::test::writeDamagedPdf(path, "dm", 2, 1); },
         0, 4,
         {u": its page tree announces 1 page but holds 2 pages: the 2 it holds are taken"_s,
          u": page 1: 2 annotations left out: 2 cannot be read"_s, u": page 2: 2 annotations left out: 2 cannot be read"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.sources.resize(1);  // the form alone
        c.write(folder + u"/damaged.pdf"_s);
        const QString path = addSource(u"damaged.pdf"_s);
        buildWith(layoutValues(5, 0, c.imagesPerPageIndex));
        QStringList expected;
        for (const QString& line : c.lines)
            expected.append(u'"' + path + u'"' + line);
        EXPECT_EQ(job->warnings(), expected);
        EXPECT_TRUE(job->problems().isEmpty()) << job->problems().join(u'\n').toStdString();
        EXPECT_EQ(tamvero::test::pdfPageCount(folder + u"/out/all.pdf"_s), c.sheets);
        ASSERT_TRUE(QFile::remove(folder + u"/out/all.pdf"_s));
    }
}

// The fixture and every annotated PDF of the corpus in one build, one, two
// and four to a sheet and turned: the output passes qpdf --check, and every
// annotation and field it carries holds its source's values
// (support/annotationoracle.h).
TEST_F(AnnotatedBuildTest, EveryAnnotatedCorpusPdfKeepsItsAnnotationsInEveryLayout)
{
    std::vector<tamvero::test::PlacedSourcePage> placed;
    const std::string form = QFile::encodeName(folder + u"/form.pdf"_s).toStdString();
    placed.push_back({form, 0, {}});
    placed.push_back({form, 1, {}});
    for (const auto& [file, pages] : tamvero::test::annotatedCorpusFiles()) {
        const QString name = QFileInfo(QString::fromStdString(file)).fileName();
        ASSERT_TRUE(QFile::copy(QString::fromStdString(file), folder + u'/' + name));
        const std::string path = QFile::encodeName(addSource(name)).toStdString();
        for (int page = 0; page < pages; ++page)
            placed.push_back({path, page, {}});
    }
    // Malformed form trees, whose fields must read as libqpdf's form helper
    // reads them in the source.
    tamvero::test::writeFile(folder + u"/malformed.pdf"_s, QByteArray::fromStdString(tamvero::test::malformedFieldsPdf()));
    const std::string malformed = QFile::encodeName(addSource(u"malformed.pdf"_s)).toStdString();
    placed.push_back({malformed, 0, {}});
    placed.push_back({malformed, 1, {}});
    struct Case {
        const char* name;
        int standardSize;  // 0: each page the size of what it holds; 5: A4
        int rotationIndex;  // 0 none, 1: 90 degrees counter-clockwise
        int imagesPerPageIndex;
    };
    const Case cases[] = {
        {"one per sheet, auto size", 0, 0, 0},
        {"two per A4 sheet", 5, 0, 1},
        {"four per A4 sheet", 5, 0, 3},
        {"A4 turned by 90 degrees", 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = buildWith(layoutValues(c.standardSize, c.rotationIndex, c.imagesPerPageIndex));
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(tamvero::test::annotationDifferences({path}, placed), std::vector<std::string>{});
        ASSERT_TRUE(QFile::remove(QFile::decodeName(path.c_str())));
    }
}

// Layers hidden in the source stay hidden on every sheet, in every reader:
// a build of the layered pages draws as the same build of pages that draw
// nothing hidden, also when the source is listed twice (each listing brings
// its own copy of the groups).
class LayeredBuildTest : public AllInOneBuildTest {};

TEST_F(LayeredBuildTest, ImportedPagesKeepTheirLayersHiddenInEveryLayout)
{
    struct Case {
        const char* name;
        int standardSize;  // 0: each page the size of what it holds; 5: A4
        int imagesPerPageIndex;
        int listed;  // times the source is listed
        int sheets;
    };
    const Case cases[] = {{"one per sheet, auto size", 0, 0, 1, 2},
                          {"four per sheet", 5, 3, 1, 1},
                          {"listed twice, one per sheet", 0, 0, 2, 4},
                          {"listed twice, four per sheet", 5, 3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuildSettingsSnapshot values = layoutValues(c.standardSize, 0, c.imagesPerPageIndex);
        const std::string outputs[2] = {
            buildAlone(u"layers"_s, tamvero::test::layeredPdf({false, true}), values, false, c.listed),
            buildAlone(u"shown"_s, tamvero::test::layeredPdf({false, false}), values, false, c.listed)};
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(outputs[0]), "");
        for (int sheet = 1; sheet <= c.sheets; ++sheet) {
            EXPECT_LT(tamvero::test::renderDifference(outputs[1], sheet, outputs[0], sheet), 0.002)
                << "sheet " << sheet;
        }
        const tamvero::test::SeenLayers layers = tamvero::test::readLayers(outputs[0]);
        std::vector<std::string> hidden;
        for (int i = 0; i < c.listed; ++i)
            hidden.insert(hidden.end(), {"Hidden", "Note", "Watermark"});
        std::sort(hidden.begin(), hidden.end());
        EXPECT_EQ(layers.hidden, hidden);
        EXPECT_EQ(layers.groups.size(), 4u * std::size_t(c.listed));
        EXPECT_EQ(layers.undeclared, 0);
        for (const std::string& output : outputs)
            ASSERT_TRUE(QFile::remove(QFile::decodeName(output.c_str())));
    }
}

// Pages that are transparency groups (as office suites write form pages)
// draw in every layout as the same build of the pages without their groups,
// also beside a photo: hairline frames black, not faint grey, and
// transparency the same; the output page carries the group.
class GroupedBuildTest : public AllInOneBuildTest {};

TEST_F(GroupedBuildTest, GroupedPagesDrawTheirHairlinesAndTransparencyInEveryLayout)
{
    struct Case {
        const char* name;
        int standardSize;  // 0: each page the size of what it holds; 5: A4
        int rotationIndex;  // 0 none, 1: 90 degrees counter-clockwise
        int imagesPerPageIndex;
        int sheets;
        bool photoFirst;
    };
    const Case cases[] = {
        {"one per sheet, auto size", 0, 0, 0, 2, false},
        {"two per A4 sheet", 5, 0, 1, 1, false},
        {"four per A4 sheet", 5, 0, 3, 1, false},
        {"A4 turned by 90 degrees", 5, 1, 0, 2, false},
        // A photo shares the first sheet with the pages: drawn the same
        // inside the sheet's group, it leaves the group to the sheet.
        {"a photo first, two per A4 sheet", 5, 0, 1, 2, true},
        {"a photo first, four per A4 sheet", 5, 0, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuildSettingsSnapshot values = layoutValues(c.standardSize, c.rotationIndex, c.imagesPerPageIndex);
        const std::string outputs[2] = {
            buildAlone(u"grouped"_s, tamvero::test::groupedFormPdf(tamvero::test::kRgbPageGroup), values,
                       c.photoFirst),
            buildAlone(u"plain"_s, tamvero::test::groupedFormPdf(""), values, c.photoFirst)};
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(outputs[0]), "");
        EXPECT_EQ(tamvero::test::groupHolders(outputs[0]), std::vector<std::string>(std::size_t(c.sheets), "page"));
        for (int sheet = 1; sheet <= c.sheets; ++sheet) {
            EXPECT_LT(tamvero::test::renderDifference(outputs[1], sheet, outputs[0], sheet), 0.002)
                << "sheet " << sheet;
        }
        for (const std::string& output : outputs)
            ASSERT_TRUE(QFile::remove(QFile::decodeName(output.c_str())));
    }
}

// Two pages a sheet: the last page of one source shares its sheet with the
// first of the next. Its damage (past what the source's checks may read, so
// found only when its form joins its parts) is said once the sheet ends,
// of its own source and page, not of the source placed beside it.
TEST_F(AllInOneBuildTest, ALineOfAPageThatSharesItsSheetNamesItsOwnSource)
{
    tamvero::test::writeFile(folder + u"/first.pdf"_s,
                             QByteArray::fromStdString(tamvero::test::damagedPastTheBudgetPdf()));
    tamvero::test::writeFile(folder + u"/second.pdf"_s, QByteArray::fromStdString(tamvero::test::groupedFormPdf("")));
    addSource(u"first.pdf"_s);
    addSource(u"second.pdf"_s);
    input.general.name = u"all"_s;
    settings = newJobSettings(JobKind::Build);
    LoadBuildSettings(*settings, layoutValues(5, 0, 1));
    ASSERT_TRUE(runBuild());
    ASSERT_GE(boxes.count(), 1u);
    const QString details = boxes.last().detailedText;
    const QString line = u"\"%1\": page 3: part 2 of the page's content cannot be decoded to the end"_s.arg(
        folder + u"/first.pdf"_s);
    EXPECT_TRUE(details.contains(line)) << details.toStdString();
    EXPECT_FALSE(details.contains(u"second.pdf\": page 3"_s)) << details.toStdString();
    const std::string output = QFile::encodeName(folder + u"/out/all.pdf"_s).toStdString();
    EXPECT_EQ(tamvero::test::qpdfCheckProblems(output), "");
}

// A build keeps the named destinations of the pages it places, each going
// to the sheet that holds its page (a photo first, then the source twice,
// four to a sheet: the second copy's names told apart), and says once per
// source that outlines are not carried.
TEST_F(AllInOneBuildTest, NamedDestinationsGoToTheSheetsOfTheirPages)
{
    const std::string path =
        buildAlone(u"outlined"_s, tamvero::test::unlinkedNamesPdf(true), layoutValues(5, 0, 3), true, 2);
    // Sheet 1: the photo and pages 1-3; sheet 2: page 4 and the copy's 1-3; sheet 3: the copy's page 4.
    EXPECT_EQ(tamvero::test::namedPages(path),
              (std::set<std::string>{"(one) 1", "(two) 1", "(three) 1", "(four) 2", "/alpha 1", "/beta 1", "/gamma 1",
                                     "(one+1) 2", "(two+1) 2", "(three+1) 2", "(four+1) 3", "/alpha+1 2", "/beta+1 2",
                                     "/gamma+1 2"}));
    EXPECT_EQ(tamvero::test::qpdfCheckProblems(path), "");
    const QString line = u"\""_s + folder + u"/outlined.pdf\": its outlines (bookmarks) are left out"_s;
    EXPECT_EQ(job->warnings(), (QStringList{line, line}));  // once for each listing of the source
}

}  // namespace
