#pragma once
// Keeps the profile file as current as the registry keeps its values: a
// change made through the store is written to the file within about a second
// (changes made meanwhile go with it), and commit points write at once with
// saveNow() or ProfileStore::save(). So a crash, a kill or a lost session
// costs at most the last second of changes, and never a confirmed setting.
//
// The writes behind run on a saver thread of this object's own: a save may
// wait seconds for another process's lock or for a sync of a busy file
// system, which the thread that changed a value (the GUI thread) must not.
// Changes may come from any thread. A failed write keeps the changes in the
// store (its problem text says why) and is tried again with the next change
// or at the end. The destructor writes what is still waiting before it
// returns, so the last changes of a process that ends are not lost.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tamvero::platform {

class ProfileStore;

class ProfileWriteBehind {
public:
    static constexpr int kDelayMs = 1000;

    // store must outlive this object.
    explicit ProfileWriteBehind(ProfileStore& store);
    ~ProfileWriteBehind();
    ProfileWriteBehind(const ProfileWriteBehind&) = delete;
    ProfileWriteBehind& operator=(const ProfileWriteBehind&) = delete;

    // Writes the store's changes now, on the calling thread, after a write
    // behind in progress; answers ProfileStore::save().
    bool saveNow();

private:
    void onChanged();
    void runSaver();

    ProfileStore& m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_changed = false;  // a change not yet taken by a write behind
    bool m_ending = false;
    std::thread m_saver;
};

}  // namespace tamvero::platform
