/*
 * Fills a job's settings record with the defaults for its kind of job. The build defaults are the
 * record's own initialisers. Each tool kind starts from a build reset, or from the page-tool
 * reset, and then overrides a few fields: the image fit list, the standard size index, the
 * rotation option, the one-file mode and the build mode. newJobSettings allocates a record and
 * resets it in one step.
 */
#include "engine/pdfjobsettings.h"

#include <algorithm>

namespace tamvero::engine {

void ResetJobSettings(PDFJobSettings& job)
{
    // Every field with a default takes it; the record's own initialisers are
    // those defaults, so a fresh record is the build's reset.
    job = PDFJobSettings{};
}

void ResetPageToolJobSettings(PDFJobSettings& job)
{
    ResetJobSettings(job);
    // Tool pages start from "Auto Size" (index 0) with the page adjusted to the image, instead of
    // the build's A4 default.
    job.ImageFitOptionList = " adjustpage ";
    job.StandardSizeIndex = 0;
    job.RotationOption = 1;
    job.PDFPagesToOneFile = 0;
}

void ResetExtractJobSettings(PDFJobSettings& job)
{
    ResetPageToolJobSettings(job);
}

void ResetRemoveJobSettings(PDFJobSettings& job)
{
    ResetPageToolJobSettings(job);
    // Removal differs from split only here: it restores the record default of 1 that the page-tool
    // reset cleared.
    job.PDFPagesToOneFile = 1;
}

void ResetMergeJobSettings(PDFJobSettings& job)
{
    ResetJobSettings(job);
    job.ImageFitOptionList = " adjustpage ";
    // Merge keeps PDFPagesToOneFile at the record default of 1.
    job.BuildMode = 1;
    job.StandardSizeIndex = 0;
    job.RotationOption = 1;
}

void resetJobSettings(PDFJobSettings& job, JobKind kind)
{
    switch (kind) {
    case JobKind::Build:
        ResetJobSettings(job);
        break;
    case JobKind::Split:
        ResetPageToolJobSettings(job);
        break;
    case JobKind::ExtractPages:
        ResetExtractJobSettings(job);
        break;
    case JobKind::RemovePages:
        ResetRemoveJobSettings(job);
        break;
    case JobKind::Merge:
        ResetMergeJobSettings(job);
        break;
    }
}

std::unique_ptr<PDFJobSettings> newJobSettings(JobKind kind)
{
    auto job = std::make_unique<PDFJobSettings>();
    resetJobSettings(*job, kind);
    return job;
}

void copyPageRanges(const std::vector<PAGERANGETEXT>& from, std::vector<PAGERANGETEXT>& to,
                    int& count)
{
    // A longer table is cut to its first kMaxPageRangeEntries entries rather than refused; count
    // always equals the copied size, so an empty table gives 0.
    const std::size_t kept = std::min(from.size(), kMaxPageRangeEntries);
    to.assign(from.begin(), from.begin() + std::ptrdiff_t(kept));
    count = int(kept);
}

}  // namespace tamvero::engine
