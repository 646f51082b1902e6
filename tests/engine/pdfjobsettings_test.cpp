// The job record's defaults for each kind of job and its copied tables.
#include "engine/pdfjobsettings.h"

#include <gtest/gtest.h>

namespace {

using namespace tamvero::engine;

TEST(PDFJobSettingsTest, BuildDefaults)
{
    // A build record starts with an empty fit option list, Letter-free defaults as asserted below,
    // and no font or image handles loaded.
    const auto job = newJobSettings(JobKind::Build);
    EXPECT_EQ(job->ImageFitOptionList, "");
    EXPECT_EQ(job->BuildMode, 0);
    EXPECT_EQ(job->StandardSizeIndex, 5);
    EXPECT_EQ(job->ImagesPerPage, 1);
    EXPECT_EQ(job->HorizontalPosition, 1);
    EXPECT_EQ(job->VerticalPosition, 1);
    EXPECT_EQ(job->ScalingFactor, 100);
    EXPECT_EQ(job->CustomDpi, 72);
    EXPECT_EQ(job->PageFitOption, 1);
    EXPECT_EQ(job->CustomDurationSeconds, 1);
    EXPECT_EQ(job->DefaultFontName, "Helvetica-Bold");
    EXPECT_EQ(job->FontEncoding, "host");
    EXPECT_EQ(job->FontLoadOptions, "embedding false");
    EXPECT_EQ(job->FontSubsetting, 1);
    // The header and footer blocks carry identical defaults: automatic font size, no handles
    // loaded, no text source and no lines.
    for (const DecorationBlock* block : {&job->HeaderBlock, &job->FooterBlock}) {
        EXPECT_EQ(block->FontSize, kAutoFontSize);
        EXPECT_EQ(block->Font, kHandleNotLoaded);
        EXPECT_EQ(block->Image, kHandleNotLoaded);
        EXPECT_TRUE(block->TextSource.empty());
        EXPECT_EQ(block->LineCount, 0);
    }
    EXPECT_EQ(job->Header.Position, 1);
    EXPECT_EQ(job->Header.packedColor(), 255);
    EXPECT_EQ(job->Footer.packedColor(), 255);
    EXPECT_EQ(job->WatermarkFontSize, 58);
    EXPECT_EQ(job->WatermarkFont, kHandleNotLoaded);
    EXPECT_EQ(job->WatermarkImage, kHandleNotLoaded);
    EXPECT_EQ(job->Watermark.packedColor(), 255);
    EXPECT_EQ(job->Watermark.HorizontalPosition, 1);
    EXPECT_EQ(job->TIFFRangeOption, 1);
    EXPECT_EQ(job->TIFFFromPage, 1);
    EXPECT_EQ(job->TIFFRangeIndex, 1);
    EXPECT_EQ(job->PDFPagesToOneFile, 1);
    EXPECT_EQ(job->PDFRangeOption, 0);
    EXPECT_EQ(job->PDFRangeIndex, 1);
    EXPECT_TRUE(job->TIFFPageRanges.empty());
}

TEST(PDFJobSettingsTest, ToolDefaultsDifferOnlyWhereNoted)
{
    struct Case {
        JobKind kind;
        int buildMode;
        int pagesToOneFile;
    };
    // Every tool kind shares the fit list " adjustpage ", auto size and rotation option 1. Only
    // BuildMode and PDFPagesToOneFile vary between the four kinds checked.
    for (const Case c : {Case{JobKind::Split, 0, 0}, Case{JobKind::ExtractPages, 0, 0},
                         Case{JobKind::RemovePages, 0, 1}, Case{JobKind::Merge, 1, 1}}) {
        SCOPED_TRACE(int(c.kind));
        const auto job = newJobSettings(c.kind);
        EXPECT_EQ(job->ImageFitOptionList, " adjustpage ");
        EXPECT_EQ(job->BuildMode, c.buildMode);
        EXPECT_EQ(job->PDFPagesToOneFile, c.pagesToOneFile);
        EXPECT_EQ(job->StandardSizeIndex, 0);  // "Auto Size"
        EXPECT_EQ(job->RotationOption, 1);
        EXPECT_TRUE(job->HeaderBlock.TextSource.empty());
        EXPECT_TRUE(job->WatermarkTextSource.empty());
        EXPECT_EQ(job->DefaultFontName, "Helvetica-Bold");
    }
}

TEST(PDFJobSettingsTest, ResetClearsAPreviouslyUsedRecord)
{
    // The record is made as a Merge job and then dirtied. After the reset, BuildMode and the fit
    // list match the build defaults rather than Merge's, so a reset does not keep the kind a
    // record was made with.
    auto job = newJobSettings(JobKind::Merge);
    job->HeaderBlock.Font = 3;
    job->HeaderBlock.LineFormats.assign(4, "x %d");
    job->UserPassword = "secret";
    ResetJobSettings(*job);
    EXPECT_EQ(job->HeaderBlock.Font, kHandleNotLoaded);
    EXPECT_TRUE(job->HeaderBlock.LineFormats.empty());
    EXPECT_TRUE(job->UserPassword.empty());
    EXPECT_EQ(job->BuildMode, 0);
    EXPECT_EQ(job->ImageFitOptionList, "");
}

TEST(PDFJobSettingsTest, PageRangeTablesAreCopiedAndCapped)
{
    std::vector<PAGERANGETEXT> table = {{"1", "3"}, {"8", "2"}, {"6", "99999999"}};
    auto job = newJobSettings(JobKind::ExtractPages);
    copyPageRanges(table, job->PDFPageRanges, job->PDFPageRangeCount);
    // Changing and then clearing the caller's table leaves the job's copy intact, so the job holds
    // its own entries. The text "99999999" is kept as it stands.
    table[0].first = "5";  // the page's table changes after the job started
    table.clear();
    ASSERT_EQ(job->PDFPageRangeCount, 3);
    EXPECT_EQ(job->PDFPageRanges[0], (PAGERANGETEXT{"1", "3"}));
    EXPECT_EQ(job->PDFPageRanges[1], (PAGERANGETEXT{"8", "2"}));

    // A table of 600 entries is cut to its first 511, and both the stored table and its count
    // reflect the cap.
    const std::vector<PAGERANGETEXT> huge(600, PAGERANGETEXT{"1", "1"});
    copyPageRanges(huge, job->TIFFPageRanges, job->TIFFPageRangeCount);
    EXPECT_EQ(job->TIFFPageRangeCount, 511);
    EXPECT_EQ(job->TIFFPageRanges.size(), 511u);
}

}  // namespace
