#pragma once
// Keeps the last multipage TIFF of a document open between loads, so that
// loading its pages 1..N in order reads each directory once. Which
// directories are pages (tiffpages.h) is learnt on the way, as far as the
// pages asked for. What libtiff reports on the file (errors and warnings)
// is kept by the open handle's own handlers, never libtiff's process-wide
// ones, so that files read on other threads at once keep theirs apart.
#include "pdfengine/image/imagedescription.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct tiff;

namespace pdfengine::image {

// The most directories looked at in one file (pages are numbered to 65536).
inline constexpr int MaxTiffDirectories = 65536;

class SourceFile;

// What libtiff reported on a file over some span of reading: its first error
// and its first warning, each with libtiff's routine, and how many of each.
struct TiffReports {
    std::string firstError;
    std::string firstWarning;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    bool empty() const { return errors == 0 && warnings == 0; }
    // The first error, else the first warning: what a line names.
    const std::string& first() const { return errors > 0 ? firstError : firstWarning; }
};

// Whether a directory's coded data decoded cleanly, and what libtiff
// reported otherwise.
struct TiffDataVerdict {
    bool clean = false;
    TiffReports reports;
};

// Adds one report of libtiff's to `reports` (the text of the first of each
// kind only), as the handlers of every handle here do.
void addTiffReport(TiffReports& reports, bool error, struct tiff* tif, const char* module, const char* format,
                   va_list args);

// "libtiff: " and the first report, with how many followed it: the part
// of a line that names what libtiff met.
std::string tiffReportsText(const TiffReports& reports);

// Reads every row of the current directory's data, keeping none: the check
// that coded data decodes cleanly. CCITT data is decoded without drawing
// its runs into the row (libtiff's fill routine is one that draws nothing
// for the while): the decoder reads every code and checks every row's
// length as it does when drawing, at a fraction of the time. A Group 4
// strip is read by the quick reader of faxscanread.h first, and decoded by
// libtiff only where that reader is unsure of it. `maxAllocation`: the
// handle's limit of one allocation. False where a row could not be read.
bool readEveryRow(struct tiff* tif, std::uint32_t height, std::uint64_t maxAllocation);

// An unsigned number of `bytes` bytes (at most 8) as a TIFF file stores it,
// in its byte order: a field of a directory read from the file itself.
std::uint64_t storedTiffNumber(const std::uint8_t* at, int bytes, bool bigEndian);

class TiffPageChecks;

class TiffReaderCache {
public:
    TiffReaderCache();
    ~TiffReaderCache();
    TiffReaderCache(const TiffReaderCache&) = delete;
    TiffReaderCache& operator=(const TiffReaderCache&) = delete;

    // The TIFF of file made current at the directory of page `page`
    // (0-based; reduced-resolution copies are no pages), or null with a
    // reason. The handle stays owned by the cache.
    struct tiff* directory(const SourceFile& file, int page, std::uint64_t maxAllocation, std::string& error);
    // Closes the open file, if any.
    void close();
    // What libtiff reported since the last call.
    TiffReports takeReports();
    // The verdict on the current directory's coded data made ahead on
    // another thread, if one was (tiffpagechecks.h).
    std::optional<TiffDataVerdict> takeCheckedAhead();

private:
    // Reads on along the directory chain until page `page` is known or the
    // chain ends. False when libtiff fails on the way.
    bool walkTo(int page);
    // Makes directory `index` current.
    bool setDirectory(int index);

    struct tiff* m_tiff = nullptr;
    // Checks of the directories after the current one; begun at the
    // second load, so a document of a single page costs no thread.
    std::unique_ptr<TiffPageChecks> m_ahead;
    FileIdentity m_identity;
    int m_current = -1;          // current directory; -1 when unknown
    std::vector<int> m_pages;    // directory of each page found so far
    int m_walked = 0;            // directories looked at so far
    bool m_walkEnded = false;    // the chain has no further directory
    int m_loads = 0;             // directories asked for since the file was opened
    TiffReports m_reports;
    friend int tiffCacheErrorHandler(struct tiff*, void*, const char*, const char*, va_list);
    friend int tiffCacheWarningHandler(struct tiff*, void*, const char*, const char*, va_list);
};

}  // namespace pdfengine::image
