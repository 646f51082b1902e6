// Every annotated PDF of the corpus and the annotation fixtures through the
// placements the jobs use (whole pages as the tools place them, one, two
// and four to an A4 sheet, turned): each output passes qpdf --check without
// a warning, and every annotation and field it carries holds its source's
// values (support/annotationoracle.h). Placed whole, each holds the values
// libqpdf's own page copy carries, but for the differences by design.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/annotatedpdf.h"
#include "support/annotationoracle.h"
#include "support/sanitized.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::test::PlacedSourcePage;

namespace {

// How a job lays source pages on sheets: the cells of one sheet, filled in
// order; an empty cell list places each page on a page of its own size.
struct Layout {
    const char* name;
    double width = 0, height = 0;
    std::vector<std::array<double, 2>> cells;  // lower left corners
    double cellWidth = 0, cellHeight = 0;
    const char* extra = "";
    bool atClose = false;  // written with security: through libqpdf's writer
};

const Layout kLayouts[] = {
    {"whole pages", 0, 0, {}, 0, 0, ""},
    {"whole pages written at close", 0, 0, {}, 0, 0, "", true},
    {"one per A4 sheet", 595, 842, {{0, 0}}, 595, 842, ""},
    {"two per A4 sheet", 595, 842, {{0, 421}, {0, 0}}, 595, 421, ""},
    {"four per A4 sheet", 595, 842, {{0, 421}, {297.5, 421}, {0, 0}, {297.5, 0}}, 297.5, 421, ""},
    {"turned west on A4", 595, 842, {{0, 0}}, 595, 842, " orientate west"},
    {"two per sheet turned south", 595, 842, {{0, 421}, {0, 0}}, 595, 421, " orientate south"},
};

const char kPassword[] = "open";

// Writes every page of `source` laid out as `layout` says into `out`;
// answers the source pages placed, in order.
std::vector<PlacedSourcePage> writeLayout(const std::string& source, const Layout& layout, const std::string& out)
{
    std::vector<PlacedSourcePage> placed;
    Context c;
    if (layout.atClose)
        c.setParameter("userpassword", kPassword);
    EXPECT_EQ(c.beginDocument(out, ""), 1) << c.errmsg();
    const int document = c.openPdi(source, "");
    EXPECT_GE(document, 0) << c.errmsg();
    if (document < 0)
        return placed;
    const int count = static_cast<int>(c.pdiValue("/Root/Pages/Count", document, -1));
    std::size_t cell = 0;
    for (int n = 1; n <= count; ++n) {
        const int page = c.openPdiPage(document, n, "");
        if (page < 0)
            continue;  // a page that cannot be read is the corpus test's matter
        if (layout.cells.empty()) {
            const double w = c.pdiValue("width", document, page), h = c.pdiValue("height", document, page);
            c.beginPage(w > 0 ? w : 595, h > 0 ? h : 842);
            c.fitPdiPage(page, 0, 0, "adjustpage");
            c.endPage();
        } else {
            if (cell == 0)
                c.beginPage(layout.width, layout.height);
            const auto& at = layout.cells[cell];
            c.fitPdiPage(page, at[0], at[1],
                         "boxsize {" + std::to_string(layout.cellWidth) + " " + std::to_string(layout.cellHeight) +
                             "} fitmethod meet position {50 50}" + layout.extra);
            if (++cell == layout.cells.size()) {
                c.endPage();
                cell = 0;
            }
        }
        c.closePdiPage(page);
        placed.push_back({source, n - 1, {}});
    }
    c.close();
    return placed;
}

}  // namespace

TEST(AnnotationOracle, EveryAnnotatedSourceKeepsItsValuesInEveryLayout)
{
    TempDir dir;
    std::vector<std::string> sources;
    for (const auto& [file, pages] : tamvero::test::annotatedCorpusFiles())
        sources.push_back(file);
    // The corpus holds annotated forms, comments and links of real tools.
    EXPECT_GE(sources.size(), 30u);
    const std::pair<const char*, std::string> fixtures[] = {
        {"annotated.pdf", tamvero::test::annotatedPdf()},
        {"turned.pdf", tamvero::test::annotatedPdf({612, 792, std::nullopt, 90})},
        {"valuekinds.pdf", tamvero::test::valueKindsPdf()},
        {"malformed.pdf", tamvero::test::malformedFieldsPdf()},
    };
    for (const auto& [name, bytes] : fixtures) {
        sources.push_back(dir.file(name));
        writeFile(sources.back(), bytes);
    }
    // Under the sanitizers the memory checks are what this run is for: a
    // smaller instance of the same shape, each source through every third
    // layout (a different third from the source before it, so that every
    // layout still takes a third of the sources); the release run keeps
    // every source in every layout.
    constexpr std::size_t layoutCount = std::size(kLayouts);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const std::string& source = sources[s];
        for (std::size_t l = 0; l < layoutCount; ++l) {
            if (!tamvero::test::caseRunsHere(s * layoutCount + l, 3))
                continue;
            const Layout& layout = kLayouts[l];
            SCOPED_TRACE(source + ", " + layout.name);
            const std::string out = dir.file("out.pdf");
            const std::vector<PlacedSourcePage> placed = writeLayout(source, layout, out);
            const std::string password = layout.atClose ? kPassword : "";
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, password), "");
            EXPECT_EQ(tamvero::test::annotationDifferences({out}, placed, password), std::vector<std::string>{});
        }
    }
}

// The oracle's table: each key in each form its value can take, through a
// document that renames the second copy's fields, turned and not.
TEST(AnnotationOracle, EveryKindOfValueKeepsItsValue)
{
    TempDir dir;
    const std::string source = dir.file("valuekinds.pdf");
    writeFile(source, tamvero::test::valueKindsPdf());
    for (const char* options : {"adjustpage", "boxsize {595 842} fitmethod meet orientate east"}) {
        SCOPED_TRACE(options);
        const std::string out = dir.file("out.pdf");
        {
            Context c;
            ASSERT_EQ(c.beginDocument(out, ""), 1);
            const int first = c.openPdi(source, ""), second = c.openPdi(source, "");
            for (int document : {first, second}) {
                const int page = c.openPdiPage(document, 1, "");
                ASSERT_GE(page, 0) << c.errmsg();
                c.beginPage(595, 842);
                c.fitPdiPage(page, 0, 0, options);
                c.closePdiPage(page);
                c.endPage();
            }
            c.close();
        }
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
        EXPECT_EQ(tamvero::test::annotationDifferences({out}, {{source, 0, {}}, {source, 0, {}}}),
                  std::vector<std::string>{});
        // The renamed copies: a clash of names held in objects of their own too.
        const tamvero::test::SeenDocument seen = tamvero::test::readAnnotations(out);
        ASSERT_EQ(seen.pages.size(), 2u);
        std::vector<std::string> expected, names;
        for (std::size_t p = 0; p < 2; ++p)
            for (const auto& a : seen.pages[p].annotations)
                if (!a.field.empty())
                    (p == 0 ? expected : names).push_back(p == 0 ? a.field + "+1" : a.field);
        std::sort(expected.begin(), expected.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(names.size(), 52u);  // every widget but those named by a number, a name or an array
    }
}

namespace {

// A field name without the rename suffix ("name+2" -> "name").
std::string unrenamed(const std::string& name)
{
    const std::size_t plus = name.rfind('+');
    if (plus == std::string::npos || plus + 1 == name.size() ||
        name.find_first_not_of("0123456789", plus + 1) != std::string::npos)
        return name;
    return name.substr(0, plus);
}

// A full field name without the rename suffix of its top-level field
// ("name+2.kid" -> "name.kid").
std::string unrenamedTop(const std::string& name)
{
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? unrenamed(name) : unrenamed(name.substr(0, dot)) + name.substr(dot);
}

// The differences of annotationDifferences() between `ours` (every page of
// a source placed whole) and libqpdf's copy `library` of the same pages,
// less those the two copies make by design:
// - libqpdf pushes the form's /DA and /Q down into each top-level field;
//   the page writer keeps them as the form's defaults (readers inherit
//   them);
// - libqpdf resets a field's own /DR to the output form's whole /DR
//   ("readers ignore /DR at the field level"); the page writer does so
//   for a widget whose own /DR is its form's and keeps any other, as the
//   source has it (the oracle's other tests compare it with the source);
// - libqpdf renames, page by page, every field whose name the output holds
//   already, even one of the same source (a field shared by pages, two
//   fields of one name); the page writer renames only a clash between
//   sources or copies of one source. Both keep the source's name before
//   the rename suffix.
std::vector<std::string> differencesFromTheLibrary(const std::string& ours, const std::string& library,
                                                   const std::vector<PlacedSourcePage>& placed)
{
    std::vector<PlacedSourcePage> fromLibrary;
    for (const PlacedSourcePage& page : placed)
        fromLibrary.push_back({library, page.page, {}});
    QPDF written;
    written.setSuppressWarnings(true);
    written.processFile(ours.c_str());
    QPDFObjectHandle form = written.getRoot().getKey("/AcroForm");
    auto inherited = [&](const char* key) {
        QPDFObjectHandle value = form.isDictionary() ? form.getKey(key) : QPDFObjectHandle::newNull();
        return value.isNull() ? std::string() : "lost " + value.unparseResolved();
    };
    const std::string pushedDownAppearance = inherited("/DA"), pushedDownQuadding = inherited("/Q");
    std::vector<std::string> unexplained;
    for (const std::string& difference : tamvero::test::annotationDifferences({ours}, fromLibrary)) {
        // "<output> page <n> <subtype> <rect> <key path>: <what>"
        const std::size_t colon = difference.find(": ");
        const std::size_t pathStart = difference.rfind(' ', colon) + 1;
        const std::string path = difference.substr(pathStart, colon - pathStart);
        const std::string what = colon == std::string::npos ? std::string() : difference.substr(colon + 2);
        const std::size_t forAt = what.find(") for (");
        const bool pushedDown = (path.ends_with("/DA") && !pushedDownAppearance.empty() &&
                                 what == pushedDownAppearance) ||
                                (path.ends_with("/Q") && !pushedDownQuadding.empty() && what == pushedDownQuadding);
        const bool ownResources = path.starts_with("/DR");
        const bool renamed = path.ends_with("/T") && what.starts_with("(") && what.ends_with(")") &&
                             forAt != std::string::npos &&
                             unrenamed(what.substr(1, forAt - 1)) == unrenamed(what.substr(forAt + 7, what.size() - forAt - 8));
        // The same rename, as libqpdf's form helper reads the fields:
        // "<name> = <value> for <name> = <value>".
        bool renamedField = false;
        if (const std::size_t at = difference.find(": ", difference.find("field (libqpdf's form helper)"));
            difference.find("field (libqpdf's form helper)") != std::string::npos && at != std::string::npos) {
            const std::string readings = difference.substr(at + 2);
            const std::size_t split = readings.find(" for ");
            const std::string ourField = readings.substr(0, split), theirField = readings.substr(split + 5);
            const std::size_t ourValue = ourField.rfind(" = "), theirValue = theirField.rfind(" = ");
            renamedField = split != std::string::npos && ourValue != std::string::npos &&
                           theirValue != std::string::npos &&
                           ourField.substr(ourValue) == theirField.substr(theirValue) &&
                           unrenamedTop(ourField.substr(0, ourValue)) == unrenamedTop(theirField.substr(0, theirValue));
        }
        if (!pushedDown && !ownResources && !renamed && !renamedField)
            unexplained.push_back(difference);
    }
    return unexplained;
}

}  // namespace

// Against the library: the pages of the fixtures as libqpdf's own page copy
// carries them (copyForeignObject with fixCopiedAnnotations) and as the
// page writer does hold the same values.
TEST(AnnotationOracle, ThePageWriterCarriesWhatLibqpdfsOwnPageCopyCarries)
{
    TempDir dir;
    const std::pair<const char*, std::string> fixtures[] = {
        {"annotated.pdf", tamvero::test::annotatedPdf()},
        {"valuekinds.pdf", tamvero::test::valueKindsPdf()},
    };
    for (const auto& [name, bytes] : fixtures) {
        SCOPED_TRACE(name);
        const std::string source = dir.file(name);
        writeFile(source, bytes);
        const std::string library = dir.file(std::string("qpdf-") + name);
        ASSERT_TRUE(tamvero::test::writeLibraryCopy({source}, library));
        const std::string out = dir.file(std::string("ours-") + name);
        const std::vector<PlacedSourcePage> placed = writeLayout(source, kLayouts[0], out);
        QPDF written;
        written.processFile(out.c_str());
        EXPECT_EQ(written.getRoot().getKey("/AcroForm").getKey("/DA").unparseResolved(), "(/Helv 0 Tf 0 g)");
        EXPECT_EQ(differencesFromTheLibrary(out, library, placed), std::vector<std::string>{});
    }
}

// The same on every annotated PDF of the corpus, its pages placed whole
// (the tools' placement; the layouts are the matter of the tests above).
TEST(AnnotationOracle, OnTheCorpusThePageWriterCarriesWhatLibqpdfsOwnPageCopyCarries)
{
    TempDir dir;
    const std::vector<std::pair<std::string, int>> sources = tamvero::test::annotatedCorpusFiles();
    EXPECT_GE(sources.size(), 30u);
    for (const auto& [source, pages] : sources) {
        SCOPED_TRACE(source);
        const std::string library = dir.file("qpdf.pdf");
        if (!tamvero::test::writeLibraryCopy({source}, library))
            continue;
        const std::string out = dir.file("ours.pdf");
        const std::vector<PlacedSourcePage> placed = writeLayout(source, kLayouts[0], out);
        EXPECT_EQ(differencesFromTheLibrary(out, library, placed), std::vector<std::string>{});
    }
}
