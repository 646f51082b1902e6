#pragma once
// Checks the coded data of a multipage TIFF's coming directories on worker
// threads while the writer loads the ones before them: libtiff decodes each
// directory's data through a handle of the worker's own (libtiff handles are
// not shared between threads), and the load of that directory takes the
// verdict instead of decoding the data a second time itself. A directory no
// worker has begun is checked by its load, so the writer waits only for a
// check already under way.
//
// The workers share one walk of the directory chain that reads no more of
// each directory than where the next one is (linear in the chain, at most
// once over it); each worker reads in full only the directories that fall
// to it, and decodes their data. It stays at most `window` directories
// ahead of the one the writer took last. A verdict is taken only for the
// directory at the very offset it was made for. Only data a check decodes
// row by row in small memory is taken on: one strip (or PackBits strips) of
// coded data of at most MaxCodedBytes, so that the workers together hold
// little more than the writer.
#include "pdfengine/image/imagedescription.h"
#include "pdfengine/image/tiffreadercache.h"

#include <condition_variable>
#include <deque>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

struct tiff;

namespace pdfengine::image {

class SourceFile;

class TiffPageChecks {
public:
    // The coded data of one directory a worker decodes at most.
    static constexpr std::uint64_t MaxCodedBytes = 16ull << 20;

    // Checks the directories of `file` from directory `first` on.
    TiffPageChecks(const FileIdentity& file, int first, unsigned workers, std::size_t window,
                   std::uint64_t maxAllocation);
    // Stops the workers after the checks they are in.
    ~TiffPageChecks();
    TiffPageChecks(const TiffPageChecks&) = delete;
    TiffPageChecks& operator=(const TiffPageChecks&) = delete;

    // The writer loads directory `index`: workers go on to the window past it.
    void loading(int index);
    // The verdict on directory `index`, found at `offset` in the file,
    // waiting while a worker checks it; nullopt when none is made (not
    // begun, not taken on, the file is not the one the checks were made for,
    // or the walk found another directory there): the load then checks
    // itself.
    std::optional<TiffDataVerdict> take(int index, std::uint64_t offset);

private:
    enum class State { Waiting, Checking, Done, Taken };
    struct Entry {
        State state = State::Waiting;
        std::optional<TiffDataVerdict> verdict;
        std::uint64_t offset = 0;  // of the directory checked
    };
    void work(unsigned worker, unsigned workers);
    Entry& entry(int index);  // under the lock
    // Where directory `index` begins, walking the chain on from the last
    // directory found (through `file`, a worker's own); nullopt past the
    // chain's end, at a loop, or where the file holds no further directory.
    std::optional<std::uint64_t> directoryOffset(int index, const SourceFile& file, bool big, bool bigEndian);

    const FileIdentity m_file;
    const int m_first;
    const std::size_t m_window;
    const std::uint64_t m_maxAllocation;
    std::mutex m_mutex;
    std::condition_variable m_windowMoved;  // workers wait for it
    std::condition_variable m_checked;      // the writer waits for it
    std::deque<Entry> m_entries;            // from m_first on
    int m_reached = 0;                      // one past the latest directory loaded
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
    // The walk of the chain the workers share: the offset of every
    // directory found so far, and every offset seen (against loops).
    std::mutex m_chainMutex;
    std::vector<std::uint64_t> m_offsets;
    std::unordered_set<std::uint64_t> m_seenOffsets;
    bool m_chainEnded = false;
};

}  // namespace pdfengine::image
