// Image page composition: load attempts, option lists of every fit, position
// and rotation choice, the begin- and end-page rules, and real documents
// rendered with pdftoppm to see where the images land.
#include "engine/jobsettingsloader.h"
#include "engine/pagecomposition.h"
#include "engine/pdfjobsettings.h"
#include "pdfengine/context.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tamvero::engine;

namespace {

// An uncompressed 24-bit BMP of one grey level at 72 dpi.
void writeGreyBmp(const std::string& path, int width, int height, unsigned char grey)
{
    // Each row is padded to a multiple of 4 bytes: width 3 gives (9 + 3) & ~3 = 12; width 40 gives
    // 120, already aligned.
    const int rowBytes = (width * 3 + 3) & ~3;
    const int dataSize = rowBytes * height;
    // 54 bytes of headers (14 file, 40 info) precede the pixels; everything starts at zero, so
    // compression stays 0 (uncompressed).
    std::vector<unsigned char> file(static_cast<std::size_t>(54 + dataSize), 0);
    // Stores a 32-bit value little-endian, lowest byte first.
    auto put32 = [&](std::size_t at, int value) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    // File size at offset 2, pixel data offset at 10, info header size 40 at 14.
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    // A positive height makes the rows bottom-up, which does not matter for one grey level; planes
    // 1 at 26, 24 bits per pixel at 28.
    put32(22, height);
    file[26] = 1;
    file[28] = 24;
    put32(34, dataSize);
    // 2835 pixels per metre on both axes is 2835 × 0.0254 ≈ 72.009 dpi.
    put32(38, 2835);
    put32(42, 2835);
    // The padding bytes are set too; every channel gets the same value, so the pixel is grey.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            file[static_cast<std::size_t>(54 + y * rowBytes + x)] = grey;
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // read again.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// The grey BMP with a V5 header that embeds `profile` after the pixels.
void writeGreyBmpWithProfile(const std::string& path, int width, int height, unsigned char grey,
                             const std::vector<unsigned char>& profile)
{
    writeGreyBmp(path, width, height, grey);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes after the 54-byte headers: the pixel array, e.g. 120 × 40 = 4800 for a 40 × 40 image.
    const std::size_t pixels = file.size() - 54;
    // The 40-byte header grows to 124: masks, colour space type, profile.
    file.insert(file.begin() + 54, 124 - 40, 0);
    // The profile follows the pixels directly.
    file.insert(file.end(), profile.begin(), profile.end());
    auto put32 = [&](std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    };
    // The size, pixel offset and header size are rewritten for the longer file; the 40-byte field
    // values written before stay in place.
    put32(2, file.size());
    put32(10, 14 + 124);
    put32(14, 124);
    put32(14 + 56, 0x4D424544);                  // 'MBED': the profile is in the file
    // The offset counts from the start of the info header: 124 + 4800 = 4924 for 40 × 40 pixels.
    put32(14 + 112, 124 + pixels);               // where, from the info header
    put32(14 + 116, profile.size());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// One byte per pixel, row after row from the top, as read from a PGM.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    int at(double fx, double fy) const  // fractions of width and height from the top left
    {
        // Truncates toward zero, so 0.25 of a 100-pixel width is column 24 and a fraction of 1.0
        // is the last column.
        const int x = static_cast<int>(fx * (width - 1));
        const int y = static_cast<int>(fy * (height - 1));
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// Page `page` of the PDF rendered in grey at 18 dpi.
GreyImage renderPage(const std::string& pdf, int page, const std::string& work)
{
    // With -singlefile the output is prefix.pgm with no page suffix; -gray makes it a PGM.
    const std::string prefix = work + "/render";
    // -f and -l both name the page, so only that page is rendered; the paths are single-quoted for
    // the shell.
    const std::string command = "pdftoppm -r 18 -gray -singlefile -f " + std::to_string(page) +
                                " -l " + std::to_string(page) + " '" + pdf + "' '" + prefix + "'";
    GreyImage image;
    // On failure the image keeps width 0, which callers check with ASSERT_GT before sampling.
    if (std::system(command.c_str()) != 0)
        return image;
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

// Returns what the command writes to standard output, or an empty string when popen fails.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Page count from pdfinfo's "Pages:" line, or -1 when there is no such line, e.g. when pdfinfo
// fails.
int pageCount(const std::string& pdf)
{
    std::istringstream info(commandOutput("pdfinfo '" + pdf + "'"));
    std::string line;
    while (std::getline(info, line)) {
        // rfind from position 0 only matches at the start, so this is a prefix test.
        if (line.rfind("Pages:", 0) == 0)
            return std::atoi(line.substr(6).c_str());
    }
    return -1;
}

// A build record filled the way a build fills it.
PDFJobSettings buildJob(int buildMode, int standardSize, int imagesIndex, int order)
{
    // Every field not set here keeps the snapshot's default.
    BuildSettingsSnapshot values;
    values.BuildMode = buildMode;
    values.PageSizeStandard_ComboIndex = standardSize;
    values.ImagesPerPageImages_ComboIndex = imagesIndex;
    values.ImagesPerPageOrders_ComboIndex = order;
    values.ImageFitIntoPDFPage_ScalingAuto_ComboIndex = 1;  // entire: the image fills its cell
    // Filled as the build would fill it.
    values.TransitionNames = defaultTransitionNames();
    PDFJobSettings job;
    // Reset first, then loaded from the snapshot, the same order the build snapshot test uses.
    ResetJobSettings(job);
    LoadBuildSettings(job, values);
    return job;
}

// Each test gets a fresh temporary directory; m_work is its path as a std::string.
class CompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the directory could not be made, the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        m_work = m_dir.path().toStdString();
    }

    // The name holds grey and width but not height, e.g. img0_40.bmp; calling again with the same
    // grey and width rewrites the same file.
    std::string image(unsigned char grey, int width = 40, int height = 40,
                      const std::string& extension = ".bmp")
    {
        const std::string path =
            m_work + "/img" + std::to_string(grey) + "_" + std::to_string(width) + extension;
        writeGreyBmp(path, width, height, grey);
        return path;
    }

    // BMP unless a kind is given; the loading test passes kSourceJpeg for a BMP named ".jpg".
    ImageSource source(const std::string& path, int kind = kSourceBmp)
    {
        ImageSource s;
        s.path = QString::fromStdString(path);
        s.kind = kind;
        return s;
    }

    // Runs the sources through one document and writes it out.
    std::string compose(PDFJobSettings& job, const std::vector<ImageSource>& sources,
                        CompositionState& state)
    {
        // Every call writes out.pdf in the work directory, so each compose replaces the last
        // document.
        pdfengine::Context context;
        const std::string pdf = m_work + "/out.pdf";
        EXPECT_EQ(context.beginDocument(pdf, job.DocumentOptionList), 1);
        SetDocumentOptions(context, job, JobKind::Build);
        PageComposer composer(context, job);
        for (const ImageSource& s : sources)
            EXPECT_TRUE(composer.AddImagePage(s, state));
        // Taken before close; a page still open when the sources end is still written by close, as
        // the shared-pages test shows with its second page.
        m_pagesNumbered = composer.pageNumber();
        context.close();
        return pdf;
    }

    QTemporaryDir m_dir;
    std::string m_work;
    int m_pagesNumbered = 0;
};

// Records the composer's calls to its decorator; a placement of the source
// faultAt raises a fault that is no engine error.
class RecordingDecorator : public PageDecorator {
public:
    // Records "placement <page> source <index> cell <cell>" and throws after recording when the
    // source index equals faultAt.
    void decoratePlacement(pdfengine::Context&, PDFJobSettings&, int pageNumber, int sourceIndex,
                           int cell) override
    {
        calls.push_back("placement " + std::to_string(pageNumber) + " source " + std::to_string(sourceIndex) +
                        " cell " + std::to_string(cell));
        if (sourceIndex == faultAt)
            throw std::runtime_error("fault");
    }
    // Records "page <page> source <index>" for each page decoration.
    void decoratePage(pdfengine::Context&, PDFJobSettings&, int pageNumber, int sourceIndex) override
    {
        calls.push_back("page " + std::to_string(pageNumber) + " source " + std::to_string(sourceIndex));
    }
    std::vector<std::string> calls;
    // -1 never matches, since the tests use source indices of 0 and up.
    int faultAt = -1;
};

}  // namespace

TEST(CompositionKinds, SourceKindAndImageType)
{
    // Each key ends in a space and case does not matter (".JPEG ", ".Tiff "); PDF and unknown
    // kinds both get the "auto" type.
    struct Row {
        const char16_t* key;
        int kind;
        const char* type;
    };
    const Row rows[] = {{u".jpg ", kSourceJpeg, "jpeg"},       {u".JPEG ", kSourceJpeg, "jpeg"},
                        {u".jp2 ", kSourceJpeg2000, "jpeg2000"}, {u".jpf ", kSourceJpeg2000, "jpeg2000"},
                        {u".tif ", kSourceTiff, "tiff"},       {u".Tiff ", kSourceTiff, "tiff"},
                        {u".bmp ", kSourceBmp, "bmp"},         {u".png ", kSourcePng, "png"},
                        {u".gif ", kSourceGif, "gif"},         {u".pdf ", kSourcePdf, "auto"},
                        {u".jp ", kSourceUnknown, "auto"},     {u"", kSourceUnknown, "auto"}};
    for (const Row& r : rows) {
        // Names the extension in any failure from this row.
        SCOPED_TRACE(testing::Message() << "extension \"" << QString::fromUtf16(r.key).toStdString() << '"');
        const int kind = GetSourceKind(QStringView(r.key));
        EXPECT_EQ(kind, r.kind) << QString::fromUtf16(r.key).toStdString();
        EXPECT_EQ(GetImageType(kind), r.type);
    }
}

TEST(CompositionLoading, AttemptsInOrderAndPagesKeepTheirPageOption)
{
    // Four attempts in order: the declared type, the declared type without the ICC profile, then
    // "auto", then "auto" without the profile.
    const std::vector<LoadAttempt> single = imageLoadAttempts("jpeg", 0);
    ASSERT_EQ(single.size(), 4u);
    EXPECT_EQ(single[0].type, "jpeg");
    EXPECT_EQ(single[0].options, "");
    EXPECT_EQ(single[1].options, "honoriccprofile=false");
    EXPECT_EQ(single[2].type, "auto");
    EXPECT_EQ(single[2].options, "");
    EXPECT_EQ(single[3].type, "auto");
    EXPECT_EQ(single[3].options, "honoriccprofile=false");

    // The "auto" attempts of a TIFF page keep the page asked for.
    const std::vector<LoadAttempt> paged = imageLoadAttempts("tiff", 3);
    ASSERT_EQ(paged.size(), 4u);
    EXPECT_EQ(paged[0].options, "page=3");
    // With a page number the profile option gets a leading space: " honoriccprofile=false page=3".
    EXPECT_EQ(paged[1].options, " honoriccprofile=false page=3");
    EXPECT_EQ(paged[2].type, "auto");
    EXPECT_EQ(paged[2].options, "page=3");
    EXPECT_EQ(paged[3].options, " honoriccprofile=false page=3");
}

TEST(CompositionOptionLists, FitPositionAndRotationTexts)
{
    PDFJobSettings job;
    // A non-zero standard size gives a fixed cell box; index 0 is "Auto Size".
    job.StandardSizeIndex = 5;
    job.CellWidth = 291.55f;  // a float: 291.549988, written "291.5"
    // Printed with one decimal: 412.6.
    job.CellHeight = 412.58f;
    struct Row {
        int fit, autoIndex, withoutIndex, h, v;
        const char* expected;
    };
    // Fit 0 picks meet, entire or slice by ScalingAutoIndex; fit 1 picks nofit or clip by
    // WithoutScalingIndex; fit 2 writes scale and dpi. Positions 0, 1, 2 map to 0, 50, 100 across
    // and 100, 50, 0 down; out-of-range index 9 acts like 2.
    const Row rows[] = {
        {0, 0, 0, 0, 0, " boxsize {291.5 412.6}  position {0 100}  fitmethod meet "},
        {0, 1, 0, 1, 1, " boxsize {291.5 412.6}  position {50 50}  fitmethod entire "},
        {0, 2, 0, 2, 2, " boxsize {291.5 412.6}  position {100 0}  fitmethod slice "},
        {0, 9, 0, 9, 9, " boxsize {291.5 412.6}  position {100 0}  fitmethod slice "},
        {1, 0, 0, 1, 0, " boxsize {291.5 412.6}  position {50 100}  fitmethod nofit "},
        {1, 0, 1, 0, 1, " boxsize {291.5 412.6}  position {0 50}  fitmethod clip "},
        {2, 0, 0, 1, 1, " boxsize {291.5 412.6}  position {50 50}  scale 1.50 dpi 350 "},
    };
    // Scale 150 prints as "1.50"; DpiIndex 14 is past the 14-entry table, so the custom 350 dpi is
    // used, as for index -1 below.
    job.ScalingFactor = 150;
    job.DpiIndex = 14;
    job.CustomDpi = 350;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected);
        job.FitOption = r.fit;
        job.ScalingAutoIndex = r.autoIndex;
        job.WithoutScalingIndex = r.withoutIndex;
        job.HorizontalPosition = r.h;
        job.VerticalPosition = r.v;
        EXPECT_EQ(BuildImageFitOptionList(job), r.expected);
    }

    // "Auto Size": the page adjusts; the scaling text follows only for fit 2.
    job.StandardSizeIndex = 0;
    job.FitOption = 0;
    EXPECT_EQ(BuildImageFitOptionList(job), " adjustpage ");
    job.FitOption = 2;
    EXPECT_EQ(BuildImageFitOptionList(job), " adjustpage  scale 1.50 dpi 350 ");
    job.PageSizeOption = 1;  // a custom size is fixed
    // With PageSizeOption 1 the list starts with " boxsize {" even though the standard size index
    // is 0.
    EXPECT_EQ(BuildImageFitOptionList(job).rfind(" boxsize {", 0), 0u);

    const int resolutions[] = {0, 72, 96, 100, 144, 150, 200, 288, 300, 400, 600, 1200, 2400, 2540};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(resolutionForDpiIndex(i, 350), resolutions[i]);
    EXPECT_EQ(resolutionForDpiIndex(-1, 350), 350);

    // Rotation: for all images by index, else by the source's text.
    job.ImageFitOptionList = " adjustpage ";
    // With RotationOption 1 the index decides and the source's text is ignored: 0 none, 1 west, 2
    // south, 3 east, 4 also east.
    job.RotationOption = 1;
    const char* byIndex[] = {"", " orientate west ", " orientate south ", " orientate east ",
                             " orientate east "};
    for (int i = 0; i < 5; ++i) {
        job.RotationIndex = i;
        EXPECT_EQ(RotationOptionText(job, u"90"), byIndex[i]);
    }
    // With RotationOption 0 the source's angle text decides; "0" gives nothing, and any angle
    // other than 0, 90 or 180 (e.g. 45) gives east.
    job.RotationOption = 0;
    EXPECT_EQ(RotationOptionText(job, u"0"), "");
    EXPECT_EQ(RotationOptionText(job, u"90"), " orientate west ");
    EXPECT_EQ(RotationOptionText(job, u"180"), " orientate south ");
    EXPECT_EQ(RotationOptionText(job, u"270"), " orientate east ");
    EXPECT_EQ(RotationOptionText(job, u"45"), " orientate east ");
    // The placement list is the fit list followed by the rotation text.
    EXPECT_EQ(PlacementOptionList(job, u"180"), " adjustpage  orientate south ");
}

TEST_F(CompositionTest, SharedPagesFourPerSheetSixImages)
{
    // Build mode 1 shares pages; images index 3 gives four cells a sheet, so six images make one
    // full page and one with two.
    PDFJobSettings job = buildJob(1, 5, 3, kAcrossFromTopLeft);
    pdfengine::Context context;
    ASSERT_EQ(context.beginDocument(m_work + "/six.pdf", job.DocumentOptionList), 1);
    PageComposer composer(context, job);
    CompositionState state;
    const std::string path = image(0);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(composer.AddImagePage(source(path), state));
        if (i == 3) {  // the fourth image ends the first page
            EXPECT_EQ(state.pageOpen, 0);
            EXPECT_EQ(state.imageCount, 0);
        }
    }
    EXPECT_EQ(state.pageOpen, 1);  // still open when the document is finished
    EXPECT_EQ(state.imageCount, 2);
    EXPECT_EQ(composer.pageNumber(), 2);
    // Standard size 5 sets the current page to 595 × 842 points.
    EXPECT_FLOAT_EQ(job.CurrentPageWidth, 595.0f);
    EXPECT_FLOAT_EQ(job.CurrentPageHeight, 842.0f);
    context.close();
    const std::string pdf = m_work + "/six.pdf";
    EXPECT_EQ(pageCount(pdf), 2);

    // At 18 dpi the two placed (black) images fill the top cells; the unused bottom cells stay
    // white, above 200.
    const GreyImage second = renderPage(pdf, 2, m_work);
    ASSERT_GT(second.width, 0);
    EXPECT_LT(second.at(0.25, 0.25), 64);   // top left
    EXPECT_LT(second.at(0.75, 0.25), 64);   // top right
    EXPECT_GT(second.at(0.25, 0.75), 200);  // bottom cells empty
    EXPECT_GT(second.at(0.75, 0.75), 200);
}

TEST_F(CompositionTest, EveryOrderPlacesImagesInItsCells)
{
    // Four grey levels in placement order; cells read TL, TR, BL, BR.
    const unsigned char greys[] = {0, 70, 140, 210};
    // Sample points at the centres of the four quadrants.
    const double cellX[] = {0.25, 0.75, 0.25, 0.75};
    const double cellY[] = {0.25, 0.25, 0.75, 0.75};
    // Which placement (0..3) lands in TL, TR, BL, BR for each order.
    const int landing[8][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0},
                               {1, 3, 0, 2}, {3, 1, 2, 0}, {0, 2, 1, 3}, {2, 0, 3, 1}};
    // Four distinct greys, each in its own file since the grey is in the name; a cell must match
    // its expected grey within 12.
    for (int order = 0; order < kFillOrderCount; ++order) {
        PDFJobSettings job = buildJob(1, 5, 3, order);
        std::vector<ImageSource> sources;
        for (unsigned char grey : greys)
            sources.push_back(source(image(grey)));
        CompositionState state;
        const std::string pdf = compose(job, sources, state);
        ASSERT_EQ(pageCount(pdf), 1) << order;
        const GreyImage page = renderPage(pdf, 1, m_work);
        ASSERT_GT(page.width, 0);
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_NEAR(page.at(cellX[cell], cellY[cell]), greys[landing[order][cell]], 12)
                << "order " << order << " cell " << cell;
    }
}

TEST_F(CompositionTest, FiveImagesUseCornersAndCentre)
{
    // Images index 4 with kUpFromLeft lays out a 3 × 3 grid whose cell centres are at sixths; five
    // images take the four corners and the centre.
    PDFJobSettings job = buildJob(1, 5, 4, kUpFromLeft);
    std::vector<ImageSource> sources;
    for (int i = 0; i < 4; ++i)
        sources.push_back(source(image(0)));
    sources.push_back(source(image(120)));  // the fifth: top right
    CompositionState state;
    const std::string pdf = compose(job, sources, state);
    const GreyImage page = renderPage(pdf, 1, m_work);
    ASSERT_GT(page.width, 0);
    EXPECT_NEAR(page.at(5.0 / 6, 1.0 / 6), 120, 12);  // top right
    EXPECT_LT(page.at(0.5, 0.5), 40);                 // centre
    EXPECT_LT(page.at(1.0 / 6, 5.0 / 6), 40);         // bottom left
    EXPECT_GT(page.at(0.5, 1.0 / 6), 200);            // top middle unused
    EXPECT_GT(page.at(1.0 / 6, 0.5), 200);            // middle left unused
}

TEST_F(CompositionTest, OneToOneModeGivesEveryImageItsPage)
{
    // Build mode 0: each image opens and finishes its own page, so the state is back to 0 after
    // each.
    PDFJobSettings job = buildJob(0, 5, 3, 0);
    const std::string path = image(0);
    CompositionState state;
    const std::string pdf = compose(job, {source(path), source(path), source(path)}, state);
    EXPECT_EQ(pageCount(pdf), 3);
    EXPECT_EQ(state.pageOpen, 0);
    EXPECT_EQ(state.imageCount, 0);
    // The image fills the whole page.
    const GreyImage page = renderPage(pdf, 2, m_work);
    EXPECT_LT(page.at(0.1, 0.1), 40);
    EXPECT_LT(page.at(0.9, 0.9), 40);
}

// A default snapshot with size index 0 gives " adjustpage ", and the crop box values are not
// applied; no ResetJobSettings is needed for this.
TEST_F(CompositionTest, AutoSizeTakesTheImageSizeWithoutCropBox)
{
    BuildSettingsSnapshot values;
    values.PageSizeStandard_ComboIndex = 0;
    values.PageCropBoxTop = 1;  // ignored with "Auto Size"
    PDFJobSettings job;
    LoadBuildSettings(job, values);
    EXPECT_EQ(job.ImageFitOptionList, " adjustpage ");
    CompositionState state;
    const std::string pdf = compose(job, {source(image(0, 100, 50))}, state);
    // 2835 pixels per metre is 72.009 dpi.
    EXPECT_NEAR(job.CurrentPageWidth, 100.0f, 0.05);
    EXPECT_NEAR(job.CurrentPageHeight, 50.0f, 0.05);
    const std::string info = commandOutput("pdfinfo -box '" + pdf + "'");
    // 100 pixels at 72.009 dpi is 100 × 72 / 72.009 ≈ 99.9875 points; 50 pixels give 49.9938.
    EXPECT_NE(info.find("Page size:       99.9875 x 49.9938 pts"), std::string::npos) << info;
    // The box line starts at the origin and spans the whole page, so no crop margins were applied.
    EXPECT_NE(info.find("0.00     0.00    99.99    49.99"), std::string::npos) << info;
}

TEST_F(CompositionTest, FixedPageGetsItsCropBox)
{
    BuildSettingsSnapshot values;
    values.PageSizeStandard_ComboIndex = 5;
    values.PageSizeUnits_ComboIndex = kUnitPoints;
    // Margins in points on a 595 × 842 page give the box 10 20 565 802: 595 − 30 and 842 − 40.
    values.PageCropBoxLeft = 10;
    values.PageCropBoxBottom = 20;
    values.PageCropBoxRight = 30;
    values.PageCropBoxTop = 40;
    PDFJobSettings job;
    LoadBuildSettings(job, values);
    CompositionState state;
    const std::string pdf = compose(job, {source(image(0))}, state);
    const std::string info = commandOutput("pdfinfo -box '" + pdf + "'");
    EXPECT_NE(info.find("10.00    20.00   565.00   802.00"), std::string::npos)
        << info;
}

TEST_F(CompositionTest, WrongExtensionLoadsAsAutoRefusedProfileIsSaidAndUnreadableFails)
{
    // One composer and one state take all the sources below, so counts build up across them.
    PDFJobSettings job = buildJob(1, 5, 3, 0);
    pdfengine::Context context;
    ASSERT_EQ(context.beginDocument(m_work + "/x.pdf", job.DocumentOptionList), 1);
    SetDocumentOptions(context, job, JobKind::Build);
    PageComposer composer(context, job);
    CompositionState state;

    // A BMP named ".jpg" fails as "jpeg" twice and loads as "auto".
    EXPECT_TRUE(composer.AddImagePage(source(image(0, 40, 40, ".jpg"), kSourceJpeg), state));
    EXPECT_EQ(state.imageCount, 1);
    // A colour profile the engine refuses (a CMYK one in an RGB bitmap): the
    // bitmap loads on the attempt without it, and its line says so.
    std::vector<unsigned char> cmyk(132, 0);
    // ICC header fields: declared size 132 in byte 3, device class, colour space CMYK and
    // connection space from offset 12, signature at 36.
    cmyk[3] = 132;
    std::memcpy(cmyk.data() + 12, "prtrCMYKLab ", 12);
    std::memcpy(cmyk.data() + 36, "acsp", 4);
    const std::string profiled = m_work + "/profile.bmp";
    writeGreyBmpWithProfile(profiled, 40, 40, 90, cmyk);
    EXPECT_TRUE(composer.AddImagePage(source(profiled), state));
    // One cut short after its header: the line names the cut, not the fit.
    std::vector<unsigned char> cut(cmyk.begin(), cmyk.begin() + 129);
    // The declared size becomes 0x0C48, 3144, while only 129 bytes are written; the colour space
    // is set to RGB so that only the length is wrong.
    cut[2] = 0x0C, cut[3] = 0x48;  // of 3144 bytes
    std::memcpy(cut.data() + 16, "RGB ", 4);
    const std::string cutShort = m_work + "/cut.bmp";
    writeGreyBmpWithProfile(cutShort, 40, 40, 90, cut);
    EXPECT_TRUE(composer.AddImagePage(source(cutShort), state));
    // Only the two profile fallbacks leave lines; the mis-named JPEG loaded on its "auto" attempt
    // without one.
    const std::vector<EngineWarning> lines = composer.takeLoadWarnings();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text,
              "colour profile left out, the image loaded only without it (embedded ICC profile refused: it does not fit "
              "the image's colour space, a CMYK profile for RGB colours)");
    EXPECT_EQ(lines[1].text,
              "colour profile left out, the image loaded only without it (embedded ICC profile refused: it is cut short, "
              "129 of its 3144 bytes)");

    // Garbage: nothing placed, no page begun, counters unchanged.
    const std::string junk = m_work + "/junk.png";
    std::ofstream(junk) << "not an image at all";
    EXPECT_FALSE(composer.AddImagePage(source(junk, kSourcePng), state));
    // A file that does not exist fails the same way.
    EXPECT_FALSE(composer.AddImagePage(source(m_work + "/missing.bmp"), state));
    // The three images that loaded stay counted on the still-open first page; a failed load does
    // not count as an aborted page.
    EXPECT_EQ(state.imageCount, 3);
    EXPECT_EQ(state.pageOpen, 1);
    EXPECT_EQ(composer.pageNumber(), 1);
    EXPECT_FALSE(composer.pageAborted());
    context.close();
}

TEST_F(CompositionTest, EveryPageGetsTheTransitionChosenForIt)
{
    // Full-screen mode with "Random": the entry follows the sources built so
    // far, so three pages show three draws, each on its own page; the
    // duration is on every page from the first one on.
    BuildSettingsSnapshot values;
    values.BuildMode = 1;
    values.OpenPDFDocumentPageMode_ComboIndex = 3;    // full screen
    values.PDFPageTransitionEffect_ComboIndex = 12;   // Random
    values.PDFPageTransitionDuration_ComboIndex = 5;  // 10 seconds
    values.TransitionNames = defaultTransitionNames();
    PDFJobSettings job;
    ResetJobSettings(job);
    LoadBuildSettings(job, values);
    // The seed comes from the same fixed clock handed to the composer, so transitionNameFor
    // reproduces each page's draw.
    const std::uint32_t seed = transitionSeed(1000, 250);

    const std::string pdf = m_work + "/trans.pdf";
    pdfengine::Context context;
    ASSERT_EQ(context.beginDocument(pdf, job.DocumentOptionList), 1);
    SetDocumentOptions(context, job, JobKind::Build);
    PageComposer composer(context, job);
    composer.setClock([] { return TransitionClock{1000, 250}; });
    CompositionState state;
    const std::string path = image(90);
    std::vector<std::string> expected;
    for (int built = 0; built < 3; ++built) {
        // The draw for a page follows the count of sources built so far, set before each source is
        // added.
        composer.setSourcesBuilt(built);
        ASSERT_TRUE(composer.AddImagePage(source(path), state));
        const std::string name = transitionNameFor(job, seed, built);
        // A "Replace" draw is written with /S /R; every other name is written as itself.
        expected.push_back(name == "Replace" ? "/R" : "/" + name);
    }
    context.close();

    // The written file is read back to check each page's /Trans style and /Dur of 10 seconds.
    QPDF q;
    q.processFile(pdf.c_str());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(pages[i].getKey("/Trans").getKey("/S").getName(), expected[i]);
        EXPECT_EQ(pages[i].getKey("/Dur").getNumericValue(), 10);
    }
}

// Each placement is decorated in its cell; each page once, as it ends (the
// last, half-filled sheet when the document is finished), with the source of
// its first placement.
TEST_F(CompositionTest, DecoratorGetsEveryPlacementAndEveryPageOnce)
{
    struct Case {
        const char* label;
        int buildMode;
        int sources;
        std::vector<std::string> calls;
    };
    // Four a sheet: page 1 is decorated after its fourth placement, page 2 only when FinishPage
    // closes it; one a page decorates each page right after its single placement.
    const std::vector<Case> cases = {
        {"four a sheet", 1, 6,
         {"placement 1 source 10 cell 0", "placement 1 source 11 cell 1", "placement 1 source 12 cell 2",
          "placement 1 source 13 cell 3", "page 1 source 10", "placement 2 source 14 cell 0",
          "placement 2 source 15 cell 1", "page 2 source 14"}},
        {"one a page", 0, 2,
         {"placement 1 source 10 cell 0", "page 1 source 10", "placement 2 source 11 cell 0", "page 2 source 11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PDFJobSettings job = buildJob(c.buildMode, 5, 3, kAcrossFromTopLeft);
        pdfengine::Context context;
        ASSERT_EQ(context.beginDocument(m_work + "/d.pdf", job.DocumentOptionList), 1);
        PageComposer composer(context, job);
        RecordingDecorator decorator;
        composer.setDecorator(&decorator);
        CompositionState state;
        for (int i = 0; i < c.sources; ++i) {
            ImageSource s = source(image(0));
            s.sourceIndex = 10 + i;
            ASSERT_TRUE(composer.AddImagePage(s, state));
        }
        // The first call closes the half-filled sheet in the four-a-sheet case; in the one-a-page
        // case no page is open and nothing happens.
        composer.FinishPage(state);
        composer.FinishPage(state);  // no page open: nothing more
        EXPECT_EQ(state.pageOpen, 0);
        context.close();
        EXPECT_EQ(decorator.calls, c.calls);
        // Both cases end with two pages in the file.
        EXPECT_EQ(pageCount(m_work + "/d.pdf"), 2);
    }
}

TEST_F(CompositionTest, AnAbortedPageGetsNoPageDecorations)
{
    PDFJobSettings job = buildJob(0, 5, 3, 0);
    pdfengine::Context context;
    ASSERT_EQ(context.beginDocument(m_work + "/a.pdf", job.DocumentOptionList), 1);
    PageComposer composer(context, job);
    RecordingDecorator decorator;
    // Every source here keeps index 0, so the first placement throws.
    decorator.faultAt = 0;
    composer.setDecorator(&decorator);
    CompositionState state;
    // The decorator's fault makes the add fail and aborts the page: it is closed with no page
    // decoration, leaving only the placement call.
    EXPECT_FALSE(composer.AddImagePage(source(image(0)), state));
    EXPECT_TRUE(composer.pageAborted());
    EXPECT_EQ(state.pageOpen, 0);
    EXPECT_EQ(decorator.calls, std::vector<std::string>{"placement 1 source 0 cell 0"});
}
