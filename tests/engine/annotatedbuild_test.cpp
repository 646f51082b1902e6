// Builds that place imported pages keep what the pages carry: annotations
// moved with each placement (whole pages, turned on A4, four to a sheet),
// fields with their values in the output's form, links to the other page
// going to the sheet that holds it, and the build's own header links beside
// them; layers that a page hides stay hidden.
#include "buildjob_fixture.h"
#include "engine/jobsettingsloader.h"
#include "support/annotatedpdf.h"
#include "support/layeredpdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;
using tamvero::test::fixtureKinds;

const std::string kHeaderLink = "https://example.com/header";

class AnnotatedBuildTest : public tamvero::test::BuildJobTest {
protected:
    void SetUp() override
    {
        BuildJobTest::SetUp();
        input.jobTypes = tamvero::test::kAllTypes;
        input.general.buildMode = 1;
        input.general.nameOption = 1;
        input.general.name = u"all"_s;
        useOutputFolder();
        const std::string form = tamvero::test::annotatedPdf();
        tamvero::test::writeFile(folder + u"/form.pdf"_s, QByteArray(form.data(), qsizetype(form.size())));
        addSource(u"form.pdf"_s);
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
        BuildSettingsSnapshot values;
        values.BuildMode = 1;
        values.PageSizeStandard_ComboIndex = c.standardSize;
        values.ImagesPerPageImages_ComboIndex = c.imagesPerPageIndex;
        values.ImageRotationOptions = c.rotationIndex ? 1 : 0;
        values.RotationDegreeForAllImage_ComboIndex = c.rotationIndex;
        values.TransitionNames = defaultTransitionNames();
        if (c.headerLink) {
            values.Header.TextContent = u"H"_s;
            values.Header.WebLink = QString::fromStdString(kHeaderLink);
            values.Header.FitMode = 1;
        }
        settings = newJobSettings(JobKind::Build);
        LoadBuildSettings(*settings, values);
        ui.done = false;
        ASSERT_TRUE(runBuild());
        const QString output = folder + u"/out/all.pdf"_s;
        const std::string path = QFile::encodeName(output).toStdString();
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(path), "");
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
        ASSERT_TRUE(QFile::remove(output));
    }
}

// Layers hidden in the source stay hidden on every sheet: a build of the
// layered pages draws as the same build of pages that draw nothing hidden.
class LayeredBuildTest : public tamvero::test::BuildJobTest {};

TEST_F(LayeredBuildTest, ImportedPagesKeepTheirLayersHiddenInEveryLayout)
{
    input.jobTypes = tamvero::test::kAllTypes;
    input.general.buildMode = 1;
    input.general.nameOption = 1;
    useOutputFolder();
    struct Case {
        const char* name;
        int standardSize;  // 0: each page the size of what it holds; 5: A4
        int imagesPerPageIndex;
        int sheets;
    };
    const Case cases[] = {{"one per sheet, auto size", 0, 0, 2}, {"four per sheet", 5, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outputs[2];
        for (bool hiddenDrawn : {true, false}) {
            const QString name = hiddenDrawn ? u"layers"_s : u"shown"_s;
            const std::string bytes = tamvero::test::layeredPdf({false, hiddenDrawn});
            tamvero::test::writeFile(folder + u'/' + name + u".pdf"_s, QByteArray::fromStdString(bytes));
            input.sources.clear();
            addSource(name + u".pdf"_s);
            input.general.name = name;
            BuildSettingsSnapshot values;
            values.BuildMode = 1;
            values.PageSizeStandard_ComboIndex = c.standardSize;
            values.ImagesPerPageImages_ComboIndex = c.imagesPerPageIndex;
            values.TransitionNames = defaultTransitionNames();
            settings = newJobSettings(JobKind::Build);
            LoadBuildSettings(*settings, values);
            ui.done = false;
            ASSERT_TRUE(runBuild());
            outputs[hiddenDrawn ? 0 : 1] = QFile::encodeName(folder + u"/out/"_s + name + u".pdf"_s).toStdString();
        }
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(outputs[0]), "");
        for (int sheet = 1; sheet <= c.sheets; ++sheet) {
            EXPECT_LT(tamvero::test::renderDifference(outputs[1], sheet, outputs[0], sheet), 0.002) << "sheet " << sheet;
        }
        const tamvero::test::SeenLayers layers = tamvero::test::readLayers(outputs[0]);
        EXPECT_EQ(layers.hidden, (std::vector<std::string>{"Hidden", "Note", "Watermark"}));
        EXPECT_EQ(layers.undeclared, 0);
        for (const std::string& output : outputs)
            ASSERT_TRUE(QFile::remove(QFile::decodeName(output.c_str())));
    }
}

}  // namespace
