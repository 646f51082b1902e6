// Changes reach the profile file within about a second without a save
// call, from any thread, written on a thread of the writer's own; saveNow()
// writes at once, and the end writes what still waits.
#include "platform/privatefile.h"
#include "platform/profilestore.h"
#include "platform/profilewritebehind.h"
#include "support/isolatedxdg.h"
#include "support/opendescriptors.h"
#include "support/watchdog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using tamvero::platform::ProfileStore;
using tamvero::platform::ProfileWriteBehind;

namespace {

class ProfileWriteBehindTest : public tamvero::test::IsolatedXdgTest {
protected:
    // The value as a process starting now would read it.
    int onDisk(const QString& entry) const
    {
        return ProfileStore(ProfileStore::defaultFilePath()).getProfileInt(QStringLiteral("S"), entry, -1);
    }

    // Runs the event loop until the value is on disk; false after 10 s.
    bool waitUntilOnDisk(const QString& entry, int value) const
    {
        QDeadlineTimer deadline(10000);
        while (onDisk(entry) != value) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

TEST_F(ProfileWriteBehindTest, ChangesFromAnyThreadReachTheFileWithoutASave)
{
    ProfileStore store(ProfileStore::defaultFilePath());
    ProfileWriteBehind writeBehind(store);
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Gui"), 1);
    EXPECT_EQ(onDisk(QStringLiteral("Gui")), -1);  // written behind, not at each change
    EXPECT_TRUE(waitUntilOnDisk(QStringLiteral("Gui"), 1));

    std::thread worker([&store] { store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Worker"), 2); });
    worker.join();
    EXPECT_TRUE(waitUntilOnDisk(QStringLiteral("Worker"), 2));
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST_F(ProfileWriteBehindTest, SaveNowWritesAtOnceAndAnEndedWriterNoLongerListens)
{
    ProfileStore store(ProfileStore::defaultFilePath());
    {
        ProfileWriteBehind writeBehind(store);
        store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Now"), 3);
        EXPECT_TRUE(writeBehind.saveNow());
        EXPECT_EQ(onDisk(QStringLiteral("Now")), 3);
    }
    // Without a writer, changes wait for save() as before.
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Later"), 4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST_F(ProfileWriteBehindTest, AWriteWaitingForAnotherProcessHoldsUpNoThreadThatChangesValues)
{
    const QString lockFile = ProfileStore::defaultFilePath() + QStringLiteral(".lock");
    ProfileStore store(ProfileStore::defaultFilePath());
    ProfileWriteBehind writeBehind(store);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lockFile).absolutePath()));
    auto held = std::make_unique<tamvero::platform::privatefile::FileLock>(lockFile);
    ASSERT_TRUE(held->lock(1000, nullptr));
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("First"), 1);
    // No event loop runs here: the writer needs none, and waits for the lock
    // on its own thread.
    ASSERT_TRUE(tamvero::test::waitWithoutEvents([&] { return tamvero::test::descriptorsOpenOn(lockFile) == 2; }))
        << "the change was never written behind";
    {
        tamvero::test::Watchdog watchdog(60, "a change did not return while a write behind waited");
        store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Second"), 2);
    }
    held.reset();
    EXPECT_TRUE(tamvero::test::waitWithoutEvents([&] {
        return onDisk(QStringLiteral("First")) == 1 && onDisk(QStringLiteral("Second")) == 2;
    }));
}

TEST_F(ProfileWriteBehindTest, TheEndWritesWhatStillWaits)
{
    ProfileStore store(ProfileStore::defaultFilePath());
    {
        ProfileWriteBehind writeBehind(store);
        store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Last"), 5);
    }
    EXPECT_EQ(onDisk(QStringLiteral("Last")), 5);
    EXPECT_FALSE(store.hasUnsavedChanges());
}

}  // namespace
