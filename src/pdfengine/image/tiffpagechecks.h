#pragma once
// Checks the coded data of a multipage TIFF's coming directories on worker
// threads while the writer loads the ones before them: libtiff decodes each
// directory's data through a handle of the worker's own (libtiff handles are
// not shared between threads), and the load of that directory takes the
// verdict instead of decoding the data a second time itself. A directory no
// worker has begun is checked by its load, so the writer waits only for a
// check already under way.
//
// Each worker reads the directory chain itself, one directory after the
// other (a walk linear in the chain), and decodes the directories that fall
// to it; it stays at most `window` directories ahead of the one the writer
// took last. Only data a check decodes row by row in small memory is taken
// on: one strip (or PackBits strips) of coded data of at most
// MaxCodedBytes, so that the workers together hold little more than the
// writer.
#include "pdfengine/image/imagedescription.h"
#include "pdfengine/image/tiffreadercache.h"

#include <condition_variable>
#include <deque>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct tiff;

namespace pdfengine::image {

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
    // The verdict on directory `index`, waiting while a worker checks it;
    // nullopt when none is made (not begun, not taken on, or the file is not
    // the one the checks were made for): the load then checks itself.
    std::optional<TiffDataVerdict> take(int index);

private:
    enum class State { Waiting, Checking, Done, Taken };
    struct Entry {
        State state = State::Waiting;
        std::optional<TiffDataVerdict> verdict;
    };
    void work(unsigned worker, unsigned workers);
    Entry& entry(int index);  // under the lock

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
};

}  // namespace pdfengine::image
