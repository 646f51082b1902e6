// Images, imported pages and text lines are placed by one computation: the
// same degenerate reference points, scales and boxes are refused alike, with
// an input error and nothing drawn, and never reach the page as a matrix that
// makes the object vanish or cannot be written.

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "imagefixtures.h"
#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "text_testsupport.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

enum class Kind { Image, ImportedPage, Text };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Image: return "image";
    case Kind::ImportedPage: return "imported page";
    case Kind::Text: return "text";
    }
    return "?";
}

struct Outcome {
    bool threw = false;
    int error = 0;
    std::string content;  // the page's content stream
};

// Places one object of the kind on a fresh page with the reference point and
// options, then ends the document and reads the page's content back.
Outcome place(Kind kind, double x, const std::string& options, const TempDir& dir, double fontSize = 12)
{
    Context c;
    EXPECT_EQ(c.beginDocument("", ""), 1);
    std::function<void()> draw;
    int handle = -1;
    switch (kind) {
    case Kind::Image: {
        JpegFixture f;
        f.width = 100;
        f.height = 50;
        writeJpeg(dir.file("a.jpg"), f);
        handle = c.loadImage("jpeg", dir.file("a.jpg"), "");
        EXPECT_GE(handle, 0) << c.errmsg();
        draw = [&] { c.fitImage(handle, x, 10, options); };
        break;
    }
    case Kind::ImportedPage: {
        const int doc = c.openPdiData(makePdf({}), "src", "");
        EXPECT_GE(doc, 0) << c.errmsg();
        handle = c.openPdiPage(doc, 1, "");
        EXPECT_GE(handle, 0) << c.errmsg();
        draw = [&] { c.fitPdiPage(handle, x, 10, options); };
        break;
    }
    case Kind::Text:
        draw = [&] { c.fitTextline("Placed", x, 10, options); };
        break;
    }
    c.beginPage(595, 842);
    if (kind == Kind::Text)
        c.setFont(c.loadFont("Helvetica", "host", ""), fontSize);
    Outcome out;
    try {
        draw();
    } catch (const Error& e) {
        out.threw = true;
        out.error = e.number();
    }
    c.endPage();
    c.close();
    QPDF q;
    q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
    out.content = pageContent(q, 0);
    return out;
}

bool drawsSomething(const std::string& content)
{
    return content.find(" Do") != std::string::npos || content.find("BT") != std::string::npos;
}

// The linear part of the first "cm" of the content, as written.
double writtenDeterminant(const std::string& content)
{
    const size_t cm = content.find(" cm");
    if (cm == std::string::npos)
        return std::numeric_limits<double>::quiet_NaN();
    size_t start = content.rfind('\n', cm);
    start = start == std::string::npos ? 0 : start + 1;
    double m[6];
    std::istringstream in(content.substr(start, cm - start));
    for (double& v : m)
        in >> v;
    return m[0] * m[3] - m[1] * m[2];
}

}  // namespace

TEST(Placement, DegenerateInputsAreRefusedAlikeForEveryKindOfObject)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double x;
        const char* options;
        bool placed;
    };
    const Case cases[] = {
        {"plain", 10, "", true},
        {"mirrored", 10, "scale -1", true},
        {"box of zero size without fitting", 10, "boxsize {0 0}", true},
        {"fitted into a box", 10, "boxsize {200 100} fitmethod meet position 50", true},
        {"zero scale", 10, "scale 0", false},
        {"scale so small the object vanishes", 10, "scale 0.0000001", false},
        {"scale beyond the limit", 10, "scale 100000", false},
        {"scale not a number", 10, "scale nan", false},
        {"infinite scale", 10, "scale inf", false},
        {"fitted into a box of zero size", 10, "boxsize {0 0} fitmethod meet", false},
        {"fitted into a box of no height", 10, "boxsize {100 0} fitmethod entire", false},
        {"infinite box", 10, "boxsize {1e400 100} fitmethod meet", false},
        {"reference point not a number", nan, "", false},
        {"infinite reference point", inf, "", false},
        {"reference point far off the page", 1e7, "", false},
    };
    TempDir dir;
    for (Kind kind : {Kind::Image, Kind::ImportedPage, Kind::Text}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + row.name);
            const Outcome out = place(kind, row.x, row.options, dir);
            if (row.placed) {
                EXPECT_FALSE(out.threw) << out.error;
                EXPECT_TRUE(drawsSomething(out.content)) << out.content;
                EXPECT_NE(writtenDeterminant(out.content), 0.0) << out.content;
            } else {
                EXPECT_TRUE(out.threw) << out.content;
                EXPECT_TRUE(out.error == errc::BadOptionValue || out.error == errc::BadOptionList) << out.error;
                EXPECT_FALSE(drawsSomething(out.content)) << out.content;
            }
        }
    }
}

TEST(Placement, AnObjectTooSmallToFitIsAnInputErrorNotAnEngineFault)
{
    // A text line of a vanishing font size fitted into a box needs a scale
    // far beyond anything that can be written.
    TempDir dir;
    const Outcome out = place(Kind::Text, 10, "boxsize {100 100} fitmethod meet", dir, 1e-300);
    EXPECT_TRUE(out.threw);
    EXPECT_EQ(out.error, errc::BadOptionValue);
    EXPECT_FALSE(drawsSomething(out.content)) << out.content;
}
