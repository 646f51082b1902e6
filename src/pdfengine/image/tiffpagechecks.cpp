/*
 * Checks upcoming TIFF directories on worker threads, each of which opens its own libtiff handle
 * on the same file. A worker handles every `workers`-th directory from m_first and waits until
 * that directory falls inside the window past m_reached. It then finds the directory through the
 * shared chain walk in directoryOffset and decodes its rows. Entries move Waiting, Checking, Done
 * under m_mutex, and take marks them Taken. The writer must call loading to move the window
 * forward, and take accepts a verdict only when its offset matches.
 */
#include "pdfengine/image/tiffpagechecks.h"

#include "pdfengine/image/sourcefile.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

namespace pdfengine::image {

namespace {

int errorHandler(TIFF* tif, void* reports, const char* module, const char* format, va_list args)
{
    // Reports go into the worker's own TiffReports, given as user data at open; answering 1 marks
    // them handled.
    addTiffReport(*static_cast<TiffReports*>(reports), true, tif, module, format, args);
    return 1;
}

int warningHandler(TIFF* tif, void* reports, const char* module, const char* format, va_list args)
{
    addTiffReport(*static_cast<TiffReports*>(reports), false, tif, module, format, args);
    return 1;
}

// Whether the current directory's data is one a check decodes here: coded
// in a way the loader may pass through, in small coded size.
bool takenOn(TIFF* tif)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool coded = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4 ||
                       compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
                       compression == COMPRESSION_DEFLATE || compression == COMPRESSION_PACKBITS ||
                       compression == COMPRESSION_JPEG;
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    // Tiled data, zero strips, or several strips in any coding but PackBits are left to the load
    // to check.
    if (!coded || TIFFIsTiled(tif) || strips == 0 || (strips != 1 && compression != COMPRESSION_PACKBITS))
        return false;
    std::uint64_t codedBytes = 0;
    // Summing stops once the total passes MaxCodedBytes; for example, three strips of 10 MiB stop
    // after the second at 20 MiB, and the directory is refused.
    for (std::uint32_t s = 0; s < strips && codedBytes <= TiffPageChecks::MaxCodedBytes; ++s)
        codedBytes += TIFFGetStrileByteCount(tif, s);
    return codedBytes <= TiffPageChecks::MaxCodedBytes;
}

// The check the loader makes (tiffloader.cpp): every row decoded, nothing
// reported. Subsampled YCbCr in JPEG is read by row only converted.
TiffDataVerdict decodeRows(TIFF* tif, TiffReports& reports, std::uint64_t maxAllocation)
{
    uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    bool read = true;
    // A failed set makes the verdict unclean rather than absent.
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR)
        read = TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // A zero or negative scanline size becomes 0 and fails the read, and so does a row larger than
    // maxAllocation.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(std::max<tmsize_t>(0, TIFFScanlineSize64(tif)));
    read = read && rowBytes > 0 && rowBytes <= maxAllocation && readEveryRow(tif, height, maxAllocation);
    TiffDataVerdict verdict;
    // Clean only when every row decoded and no report arrived since the reset made after the
    // directory was set.
    verdict.clean = read && reports.empty();
    verdict.reports = reports;
    return verdict;
}

}  // namespace

TiffPageChecks::TiffPageChecks(const FileIdentity& file, int first, unsigned workers, std::size_t window,
                               std::uint64_t maxAllocation)
    : m_file(file), m_first(first), m_window(std::max<std::size_t>(1, window)), m_maxAllocation(maxAllocation),
      m_reached(first)
{
    // Between 1 and 64 threads; worker i takes indexes m_first+i, m_first+i+workers, and so on.
    workers = std::clamp(workers, 1u, 64u);
    for (unsigned i = 0; i < workers; ++i)
        m_workers.emplace_back([this, i, workers] { work(i, workers); });
}

TiffPageChecks::~TiffPageChecks()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that a worker between its predicate test and its wait cannot miss
        // the notify. Workers finish the check under way, then break out of their loops.
        m_stopping = true;
    }
    m_windowMoved.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

TiffPageChecks::Entry& TiffPageChecks::entry(int index)
{
    // index must be at least m_first. For example, m_first 5 and index 8 give at 3, and the deque
    // grows to 4 entries.
    const std::size_t at = std::size_t(index - m_first);
    if (at >= m_entries.size())
        m_entries.resize(at + 1);
    return m_entries[at];
}

void TiffPageChecks::loading(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a later index widens the window; reloading an earlier directory leaves m_reached as it
    // is.
    if (index + 1 > m_reached) {
        m_reached = index + 1;
        m_windowMoved.notify_all();
    }
}

std::optional<TiffDataVerdict> TiffPageChecks::take(int index, std::uint64_t offset)
{
    if (index < m_first)
        return std::nullopt;
    std::unique_lock<std::mutex> lock(m_mutex);
    Entry& e = entry(index);
    // Taken stays Taken, so a worker that reaches this index later skips it.
    if (e.state == State::Waiting || e.state == State::Taken) {
        // No worker has begun it: checking it in the load is quicker than
        // waiting.
        e.state = State::Taken;
        return std::nullopt;
    }
    // A worker is checking it; that worker's notify_all on m_checked wakes this wait.
    m_checked.wait(lock, [&] { return e.state == State::Done; });
    e.state = State::Taken;
    // A verdict made for another offset is dropped, including 0 when the walk found no directory.
    // In that case the shared walk reached something other than what libtiff loaded.
    if (e.offset != offset)
        return std::nullopt;
    return std::move(e.verdict);
}

std::optional<std::uint64_t> TiffPageChecks::directoryOffset(int index, const SourceFile& file, bool big,
                                                             bool bigEndian)
{
    const auto number = [bigEndian](const std::uint8_t* at, int bytes) { return storedTiffNumber(at, bytes, bigEndian); };
    std::lock_guard<std::mutex> lock(m_chainMutex);
    // The first directory's offset is at byte 4 in classic TIFF and at byte 8 in BigTIFF.
    if (m_offsets.empty() && !m_chainEnded) {
        // The first directory's offset, from the header.
        std::uint8_t head[16];
        const bool read = file.readAt(0, head, big ? 16 : 8);
        const std::uint64_t first = read ? (big ? number(head + 8, 8) : number(head + 4, 4)) : 0;
        m_chainEnded = first == 0;
        if (first != 0) {
            m_offsets.push_back(first);
            m_seenOffsets.insert(first);
        }
    }
    // Each directory: its count of entries, then the entries, then the
    // offset of the next one (0 at the chain's end).
    const std::uint64_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, nextBytes = big ? 8 : 4;
    while (!m_chainEnded && std::size_t(index) >= m_offsets.size()) {
        const std::uint64_t at = m_offsets.back();
        std::uint8_t field[8];
        std::uint64_t next = 0;
        if (file.readAt(at, field, countBytes)) {
            const std::uint64_t count = number(field, int(countBytes));
            // The count is compared with what the rest of the file could hold before it is
            // multiplied by entryBytes; a count that is too large leaves next at 0 and ends the
            // chain.
            if (count <= (file.size() - at) / entryBytes &&
                file.readAt(at + countBytes + count * entryBytes, field, nextBytes))
                next = number(field, int(nextBytes));
        }
        // The chain ends at a zero offset, an offset at or past the file's end, an offset seen
        // before (a loop), or after MaxTiffDirectories offsets.
        m_chainEnded = next == 0 || next >= file.size() || !m_seenOffsets.insert(next).second ||
                       m_offsets.size() >= std::size_t(MaxTiffDirectories);
        if (!m_chainEnded)
            m_offsets.push_back(next);
    }
    if (std::size_t(index) >= m_offsets.size())
        return std::nullopt;
    return m_offsets[std::size_t(index)];
}

void TiffPageChecks::work(unsigned worker, unsigned workers)
{
    // A handle of this worker's own, on the very file the writer reads.
    std::string error;
    const auto file = SourceFile::open(m_file.path, error);
    // If the file is no longer the one the checks were made for, this worker does nothing; its
    // entries stay Waiting, and their loads check themselves.
    if (!file || !(file->identity() == m_file))
        return;
    // A duplicate, because libtiff closes the descriptor it is given while the SourceFile keeps
    // its own.
    const int fd = ::fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    TiffReports reports;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(m_maxAllocation));
    TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, &reports);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, &reports);
    TIFF* tif = TIFFFdOpenExt(fd, m_file.path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        ::close(fd);
        return;
    }
    // This worker's share is every `workers`-th directory from the first,
    // each read at its offset.
    const bool big = TIFFIsBigTIFF(tif) != 0, bigEndian = TIFFIsBigEndian(tif) != 0;
    for (int index = m_first + int(worker); index < MaxTiffDirectories; index += int(workers)) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits until index is below m_reached plus m_window; for example, with m_reached 10
            // and window 6, this allows indexes up to 15.
            m_windowMoved.wait(lock, [&] { return m_stopping || index < m_reached + int(m_window); });
            if (m_stopping)
                break;
            Entry& e = entry(index);
            // The writer took it first, or another state already holds it.
            if (e.state != State::Waiting)
                continue;
            e.state = State::Checking;
        }
        std::optional<TiffDataVerdict> verdict;
        // The walk and the decode run outside m_mutex so that loading and take are not held up by
        // them.
        const std::optional<std::uint64_t> offset = directoryOffset(index, *file, big, bigEndian);
        try {
            if (offset && TIFFSetSubDirectory(tif, *offset)) {
                // Clears the reports left from earlier directories and from the directory switch
                // itself.
                reports = TiffReports{};
                if (takenOn(tif))
                    verdict = decodeRows(tif, reports, m_maxAllocation);
            }
        } catch (const std::exception&) {
            // No verdict: the load checks the directory itself.
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& e = entry(index);
        e.verdict = std::move(verdict);
        e.offset = offset.value_or(0);
        e.state = State::Done;
        m_checked.notify_all();
        // Every later index of this worker lies further along the ended chain, so none of them
        // would be found either.
        if (!offset)
            break;  // the chain ends before this directory
    }
    TIFFClose(tif);
}

}  // namespace pdfengine::image
