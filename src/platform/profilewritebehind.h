#pragma once
// Keeps the profile file as current as the registry keeps its values: a
// change made through the store is written to the file within about a second
// (changes made meanwhile go with it), and commit points write at once with
// saveNow(). So a crash, a kill or a lost session costs at most the last
// second of changes, and never a confirmed setting.
//
// Lives on the thread that made it (the GUI thread); changes may come from
// any thread. A failed write keeps the changes in the store (its problem
// text says why) and is tried again with the next change or at exit.
#include <QObject>
#include <QTimer>

namespace tamvero::platform {

class ProfileStore;

class ProfileWriteBehind : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 1000;

    // store must outlive this object.
    explicit ProfileWriteBehind(ProfileStore& store, QObject* parent = nullptr);
    ~ProfileWriteBehind() override;

    // Writes the store's changes now; answers ProfileStore::save().
    bool saveNow();

private:
    void onChanged();

    ProfileStore& m_store;
    QTimer m_timer;
};

}  // namespace tamvero::platform
