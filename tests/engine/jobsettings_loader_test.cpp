// Filling the job record from the settings, the tool jobs' fixed values and
// the page transition.
#include "engine/jobsettingsloader.h"
#include "engine/pdfjobsettings.h"
#include "settings/pageprofile.h"

#include <gtest/gtest.h>

#include <set>

using namespace tamvero::engine;

namespace {

// Builds a record the way a build job does: ResetJobSettings runs first, so each call starts from
// defaults and values loaded earlier in a test never leak into the next call.
PDFJobSettings loaded(const BuildSettingsSnapshot& values)
{
    PDFJobSettings job;
    ResetJobSettings(job);
    LoadBuildSettings(job, values);
    return job;
}

}  // namespace

TEST(JobSettingsLoader, PageSizesInEveryUnit)
{
    BuildSettingsSnapshot values;
    // PageSizeOptions 1 selects the custom width and height, which are converted from the chosen
    // unit to points.
    values.PageSizeOptions = 1;
    values.PageSizeCustomWidth = 210;
    values.PageSizeCustomHeight = 297;
    values.PageSizeUnits_ComboIndex = kUnitMillimetres;
    PDFJobSettings job = loaded(values);
    // 210 mm is 210 / 25.4 inches, times 72 points per inch, giving 595.27559 pt; 297 mm gives
    // 841.88977 pt the same way.
    EXPECT_NEAR(job.PageWidth, 595.27559, 1e-4);
    EXPECT_NEAR(job.PageHeight, 841.88977, 1e-4);

    values.PageSizeUnits_ComboIndex = kUnitInches;
    values.PageSizeCustomWidth = 8.5;
    values.PageSizeCustomHeight = 11;
    job = loaded(values);
    // Inches are multiplied by 72, so 8.5 in is 612 pt and 11 in is 792 pt.
    EXPECT_FLOAT_EQ(job.PageWidth, 612.0f);
    EXPECT_FLOAT_EQ(job.PageHeight, 792.0f);

    values.PageSizeUnits_ComboIndex = kUnitPoints;
    job = loaded(values);
    // In points the custom value passes through unchanged, so 8.5 stays 8.5.
    EXPECT_FLOAT_EQ(job.PageWidth, 8.5f);

    // Standard sizes ignore the unit; margins and crops follow it.
    values.PageSizeOptions = 0;
    values.PageSizeStandard_ComboIndex = 9;
    values.PageSizeUnits_ComboIndex = kUnitMillimetres;
    values.PageSizeMarginLeft = 10;
    values.PageCropBoxTop = 10;
    job = loaded(values);
    EXPECT_FLOAT_EQ(job.PageWidth, 612.0f);
    EXPECT_FLOAT_EQ(job.PageHeight, 792.0f);
    // 10 mm is 28.346457 pt, so the margin is converted even though the standard page size is not.
    EXPECT_NEAR(job.MarginLeft, 28.346457, 1e-4);
    // The crop box top is measured from the bottom edge: the page height of 792 minus the 28.35 pt
    // top crop.
    EXPECT_NEAR(job.CropBoxTop, 792 - 28.346457, 1e-3);
    // With one image per page the cell spans the page width less the left margin, 612 - 28.35; no
    // right margin is set here.
    EXPECT_NEAR(job.CellWidth, 612 - 28.346457, 1e-3);

    values.PageSizeStandard_ComboIndex = 40;  // unknown: Envelope #10
    job = loaded(values);
    // An index the table does not know still yields these fixed dimensions rather than an empty
    // page.
    EXPECT_FLOAT_EQ(job.PageWidth, 683.0f);
    EXPECT_FLOAT_EQ(job.PageHeight, 296.0f);
}

TEST(JobSettingsLoader, AutoSizeKeepsCropBoxZeroAndAdjustsPages)
{
    BuildSettingsSnapshot values;
    values.PageSizeStandard_ComboIndex = 0;
    values.PageSizeUnits_ComboIndex = kUnitPoints;
    values.PageCropBoxLeft = 5;
    values.PageCropBoxTop = 5;
    const PDFJobSettings job = loaded(values);
    // Index 0 is the automatic size: the record still holds 595 x 842 points, but the crop box
    // stays zero because each page is sized by its image.
    EXPECT_FLOAT_EQ(job.PageWidth, 595.0f);
    EXPECT_FLOAT_EQ(job.PageHeight, 842.0f);
    // The crop value still reaches CropLeft; only the crop box fields are left at zero.
    EXPECT_FLOAT_EQ(job.CropLeft, 5.0f);
    EXPECT_FLOAT_EQ(job.CropBoxLeft, 0.0f);
    EXPECT_FLOAT_EQ(job.CropBoxTop, 0.0f);
    // " adjustpage " lets the image set the page size instead of fitting it into a box.
    EXPECT_EQ(job.ImageFitOptionList, " adjustpage ");
}

TEST(JobSettingsLoader, FixedPageSetsCropBoxCurrentSizeAndWatermark)
{
    BuildSettingsSnapshot values;
    values.PageSizeStandard_ComboIndex = 5;
    values.PageSizeUnits_ComboIndex = kUnitPoints;
    values.PageCropBoxLeft = 10;
    values.PageCropBoxBottom = 20;
    values.PageCropBoxRight = 30;
    values.PageCropBoxTop = 40;
    const PDFJobSettings job = loaded(values);
    EXPECT_FLOAT_EQ(job.CropBoxLeft, 10.0f);
    EXPECT_FLOAT_EQ(job.CropBoxBottom, 20.0f);
    // The right and top crops are subtracted from the fixed page size: 595 - 30 = 565 and 842 - 40
    // = 802.
    EXPECT_FLOAT_EQ(job.CropBoxRight, 565.0f);
    EXPECT_FLOAT_EQ(job.CropBoxTop, 802.0f);
    // The page being composed has the fixed size, so the watermark cell is not empty.
    EXPECT_FLOAT_EQ(job.CurrentPageWidth, 595.0f);
    EXPECT_FLOAT_EQ(job.CurrentPageHeight, 842.0f);
    // The cell index and its placement numbers are pinned exactly, so any change to the page or
    // cell arithmetic shows up here.
    EXPECT_EQ(job.WatermarkCell, 4);
    EXPECT_NEAR(job.WatermarkCellWidth, 182.47, 0.005);
    EXPECT_NEAR(job.TextWatermarkX, 205.37, 0.01);
    EXPECT_NEAR(job.TextWatermarkY, 409.49, 0.01);
}

TEST(JobSettingsLoader, ImagesPerPageAndCellGridFollowBuildMode)
{
    BuildSettingsSnapshot values;
    values.PageSizeStandard_ComboIndex = 5;
    // Each pair maps a combo index to the images per page; index 60 lies past the table and gets
    // 32, the same as the last entry, 11.
    const std::pair<int, int> counts[] = {{0, 1}, {3, 4}, {9, 10}, {10, 16}, {11, 32}, {60, 32}};
    for (const auto& [index, images] : counts) {
        values.ImagesPerPageImages_ComboIndex = index;
        EXPECT_EQ(loaded(values).ImagesPerPage, images) << index;
    }
    values.ImagesPerPageImages_ComboIndex = 3;
    // BuildMode 1 divides the page into a grid of cells, one per image, so four images give cells
    // a little under half the page each way.
    values.BuildMode = 1;
    PDFJobSettings job = loaded(values);
    EXPECT_NEAR(job.CellWidth, 291.55, 1e-3);
    EXPECT_NEAR(job.CellHeight, 412.58, 1e-3);
    // The fit option list prints the cell box with one decimal, so 291.55 shows as 291.5 and
    // 412.58 as 412.6.
    EXPECT_EQ(job.ImageFitOptionList, " boxsize {291.5 412.6}  position {50 50}  fitmethod meet ");
    values.BuildMode = 0;
    job = loaded(values);
    // BuildMode 0 ignores images per page: the cell is the whole 595 x 842 page.
    EXPECT_FLOAT_EQ(job.CellWidth, 595.0f);
    EXPECT_EQ(job.ImageFitOptionList, " boxsize {595.0 842.0}  position {50 50}  fitmethod meet ");
}

TEST(JobSettingsLoader, DocumentOptionListAndViewerValues)
{
    // Index 7 repeats the twopageright entry, so two combo entries give the same layout.
    const char* layouts[] = {" pagelayout=default ",       " pagelayout=singlepage ",
                             " pagelayout=onecolumn ",     " pagelayout=twocolumnleft ",
                             " pagelayout=twocolumnright ", " pagelayout=twopageleft ",
                             " pagelayout=twopageright ",  " pagelayout=twopageright "};
    BuildSettingsSnapshot values;
    for (int i = 0; i < 8; ++i) {
        values.OpenPDFDocumentPageLayout_ComboIndex = i;
        EXPECT_EQ(loaded(values).DocumentOptionList, layouts[i]);
    }
    values.OpenPDFDocumentPageLayout_ComboIndex = 2;
    // Fast web view appends " linearize=true " after the layout option, each option padded with
    // spaces.
    values.OptimizePDFForFastWebViewEnabled = 1;
    values.TransitionNames = defaultTransitionNames();
    const PDFJobSettings job = loaded(values);
    EXPECT_EQ(job.DocumentOptionList, " pagelayout=onecolumn  linearize=true ");
    EXPECT_EQ(job.Creator, "Tamvero PDF Manager Professional 5.0");
    // The names come across as given, all 13, with "Random" last at index 12.
    ASSERT_EQ(job.TransitionNames.size(), 13u);
    EXPECT_EQ(job.TransitionNames[0], "Blinds");
    EXPECT_EQ(job.TransitionNames[12], "Random");
}

TEST(JobSettingsLoader, DecorationsFontsAndColours)
{
    // Index 0 and any index out of range, such as 20 or -3, give 58 points; valid indices map
    // through a table running from 5 up to 72.
    EXPECT_EQ(GetDecorationFontSize(0), 58);
    EXPECT_EQ(GetDecorationFontSize(1), 5);
    EXPECT_EQ(GetDecorationFontSize(9), 14);
    EXPECT_EQ(GetDecorationFontSize(19), 72);
    EXPECT_EQ(GetDecorationFontSize(20), 58);
    EXPECT_EQ(GetDecorationFontSize(-3), 58);

    BuildSettingsSnapshot values;
    values.Header.TextContent = QStringLiteral("Page <PageNumber>");
    values.Header.Size = 12;
    values.Header.Color = tamvero::settings::rgbColor(1, 2, 3);
    values.Footer.FontName = QStringLiteral("Courier");
    values.Watermark.HorizontalPosition = 2;
    values.Watermark.VerticalPosition = 2;
    values.Watermark.Color = tamvero::settings::rgbColor(255, 0, 0);
    PDFJobSettings job = loaded(values);
    EXPECT_EQ(job.HeaderBlock.TextSource, "Page <PageNumber>");
    // The stored size 12 becomes a 20-point font, so Size is not taken as points.
    EXPECT_EQ(job.HeaderBlock.FontSize, 20);
    // packedColor puts red in the low byte, green in the next and blue in the third: 1 + 2 * 256 +
    // 3 * 65536.
    EXPECT_EQ(job.Header.packedColor(), 1 + 256 * 2 + 65536 * 3);
    EXPECT_EQ(job.HeaderBlock.FontName, "Helvetica-Bold");  // empty name: the default font
    EXPECT_EQ(job.FooterBlock.FontName, "Courier");
    // The watermark font and size also fall back to their defaults, Helvetica-Bold and 58, when
    // left unset.
    EXPECT_EQ(job.WatermarkFontName, "Helvetica-Bold");
    EXPECT_EQ(job.WatermarkFontSize, 58);
    EXPECT_EQ(job.WatermarkCell, 8);
    // Pure red packs to 255.
    EXPECT_EQ(job.Watermark.packedColor(), 255);

    values.Watermark.HorizontalPosition = 0;
    values.Watermark.VerticalPosition = 0;
    // Moving both positions to 0 moves the watermark to cell 0, so the cell follows the positions.
    EXPECT_EQ(loaded(values).WatermarkCell, 0);

    // The colour picker's "Automatic" mark is not a colour: the text is black.
    constexpr quint32 kAutomatic = 0xFF000000u;
    values.Footer.Color = kAutomatic;
    values.Watermark.Color = kAutomatic | tamvero::settings::rgbColor(0, 0, 9);
    job = loaded(values);
    // The automatic mark alone packs to 0, which is black.
    EXPECT_EQ(job.Footer.packedColor(), 0);
    // With the mark set over a real colour the mark bits are dropped, and blue 9 keeps its place
    // at 9 * 65536.
    EXPECT_EQ(job.Watermark.packedColor(), 9 * 65536);
}

TEST(JobSettingsLoader, FontEmbeddingOptions)
{
    BuildSettingsSnapshot values;
    // Embedding is off while EnableFontEmbedStatus is 0, whatever mode is stored.
    EXPECT_EQ(loaded(values).FontLoadOptions, "embedding false");
    values.EnableFontEmbedStatus = 1;
    values.FontEmbedIntoPDFDocMode = 1;  // every font used
    EXPECT_EQ(loaded(values).FontLoadOptions, "embedding true");
    values.FontEmbedIntoPDFDocMode = 0;  // the selected fonts
    values.SelectedFonts = {QStringLiteral("Arial")};
    const PDFJobSettings job = loaded(values);
    // In selected-fonts mode the global embedding stays false, and the list is carried in
    // SelectedFonts instead.
    EXPECT_EQ(job.FontLoadOptions, "embedding false");
    EXPECT_EQ(job.SelectedFonts, std::vector<std::string>{"Arial"});
}

TEST(JobSettingsLoader, TiffPagesAndPageTableCopy)
{
    BuildSettingsSnapshot values;
    values.TIFFConvertModeOptions = 0;
    values.TIFFImageConvert_PageNumber = QStringLiteral("1, 3-5");
    values.TIFFPageRanges = {{"1", "1"}, {"3", "5"}};
    const PDFJobSettings job = loaded(values);
    EXPECT_EQ(job.TIFFConvertMode, 0);
    EXPECT_EQ(job.TIFFPageNumbersText, "1, 3-5");
    // The range count equals the number of pairs in the table, not the number of tokens in the
    // text.
    EXPECT_EQ(job.TIFFPageRangeCount, 2);
    EXPECT_EQ(job.TIFFPageRanges, values.TIFFPageRanges);
}

TEST(JobSettingsLoader, ToolJobsTakeFixedValuesAndTheirPageRanges)
{
    PDFJobSettings job;
    ResetRemoveJobSettings(job);
    // A value left by an earlier job, which LoadToolSettings must clear.
    job.Title = "left over";
    ToolPageRangeValues tool;
    tool.rangeMode = 2;
    tool.fromPage = 3;
    tool.toPage = 9;
    tool.rangeIndex = 4;
    tool.pageNumbers = QStringLiteral("2-4");
    tool.pageRanges = {{"2", "4"}};
    LoadToolSettings(job, JobKind::RemovePages, tool);
    // Tool jobs take fixed values for the whole record: the title is emptied and the build fields
    // get the single-file, adjust-page defaults checked below.
    EXPECT_EQ(job.Title, "");
    EXPECT_EQ(job.Creator, "Tamvero PDF Manager Professional 5.0");
    EXPECT_EQ(job.BuildMode, 0);
    EXPECT_EQ(job.ImageFitOptionList, " adjustpage ");
    EXPECT_EQ(job.DocumentOptionList, " pagelayout=default ");
    EXPECT_FLOAT_EQ(job.CellWidth, 595.0f);
    EXPECT_EQ(job.RotationOption, 1);
    EXPECT_EQ(job.HeaderBlock.FontName, "Helvetica-Bold");
    // The header colour is fixed to red, which packs to 255.
    EXPECT_EQ(job.Header.packedColor(), 255);
    // The page range fields come from the tool values one for one.
    EXPECT_EQ(job.PDFRangeOption, 2);
    EXPECT_EQ(job.PDFFromPage, 3);
    EXPECT_EQ(job.PDFToPage, 9);
    EXPECT_EQ(job.PDFPageNumbersText, "2-4");
    EXPECT_EQ(job.PDFPageRangeCount, 1);
    EXPECT_EQ(job.PDFPagesToOneFile, 1);  // the remover keeps its default

    ResetExtractJobSettings(job);
    // Only the extractor reads pagesToOneFile; the remover above kept its value of 1.
    tool.pagesToOneFile = 0;
    LoadToolSettings(job, JobKind::ExtractPages, tool);
    EXPECT_EQ(job.PDFPagesToOneFile, 0);

    ResetMergeJobSettings(job);
    LoadToolSettings(job, JobKind::Merge);
    // The merge job joins its sources into one document, so BuildMode is 1.
    EXPECT_EQ(job.BuildMode, 1);

    ResetPageToolJobSettings(job);
    LoadToolSettings(job, JobKind::Split);
    // The split range is loaded separately after the tool values, and it replaces the from and to
    // pages.
    LoadSplitPageRange(job, 4, 7);
    EXPECT_EQ(job.PDFFromPage, 4);
    EXPECT_EQ(job.PDFToPage, 7);
}

TEST(JobSettingsTransition, NamesDurationsAndJobOwnedRandom)
{
    // The 65536 part of the first argument is dropped: 10 plus 5 is 15, and 15 xor 5 is 10.
    EXPECT_EQ(transitionSeed(65536 + 10, 5), (10u + 5u) ^ 5u);
    // With a zero second argument the seed is the first argument itself.
    EXPECT_EQ(transitionSeed(3, 0), 3u);

    const int seconds[] = {1, 2, 3, 4, 5, 10, 15, 30};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(transitionDurationSeconds(i, 42), seconds[i]);
    // Any index past the table, or a negative one, falls back to the second argument, the custom
    // seconds.
    EXPECT_EQ(transitionDurationSeconds(8, 42), 42);
    EXPECT_EQ(transitionDurationSeconds(-1, 42), 42);

    PDFJobSettings job;
    job.TransitionNames = {"Blinds", "Box",   "Cover",   "Dissolve", "Fade", "Fly",   "Glitter",
                           "Push",   "Replace", "Split", "Uncover",  "Wipe", "Random"};
    job.TransitionIndex = 4;
    // TransitionIndex picks straight from the name table: entry 4 is Fade.
    EXPECT_EQ(transitionNameFor(job, 0, 0), "Fade");
    job.TransitionIndex = 40;  // a stored index outside the table: no transition
    EXPECT_EQ(transitionNameFor(job, 0, 0), "");

    // Random: the same seed and count always give the same name (no state
    // shared with other jobs), never "Random", and different seeds reach
    // several effects.
    job.TransitionIndex = 12;
    std::set<std::string> seen;
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        const std::string name = transitionNameFor(job, seed, 3);
        EXPECT_EQ(name, transitionNameFor(job, seed, 3));
        EXPECT_NE(name, "Random");
        EXPECT_FALSE(name.empty());
        seen.insert(name);
    }
    EXPECT_GT(seen.size(), 6u);
    // A random entry lies in 0..11, which leaves out entry 12 so that Random never chooses itself.
    const int entry = randomTransitionEntry(7, 2);
    EXPECT_GE(entry, 0);
    EXPECT_LT(entry, 12);
}
