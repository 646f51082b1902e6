// Changes reach the profile file within about a second without a save
// call, from any thread; saveNow() writes at once.
#include "platform/profilestore.h"
#include "platform/profilewritebehind.h"
#include "support/isolatedxdg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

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

}  // namespace
