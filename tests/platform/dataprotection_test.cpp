/*
 * Checks the per-user secret protection service against a key file inside an isolated XDG data
 * home. It covers round trips of protected texts, creation of the key file with private
 * permissions, and plain legacy values passed through unchanged. It also checks that damaged,
 * foreign or wrongly bound values read as empty, that key files others can reach, owned by someone
 * else or not regular files are refused, and that racing first uses agree on one key. Most tests
 * build DataProtection objects on the default key path, so later steps of a test see the key file
 * its earlier steps made.
 */
#include "platform/dataprotection.h"
#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tamvero::platform::DataProtection;
using tamvero::test::readFile;
using tamvero::test::writeFile;

namespace {

// Returns only the nine permission bits, read with lstat so a symlink reports its own mode rather
// than its target's; a failed lstat is recorded as a test failure and the zeroed stat then yields
// 0.
unsigned permissions(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

class DataProtectionTest : public tamvero::test::IsolatedXdgTest {
protected:
    QString keyPath() const { return DataProtection::defaultKeyFilePath(); }
    // A key file made by hand, as a careless user or another program might.
    void writeKeyFile(mode_t mode)
    {
        // 32 bytes is the size the service writes itself (see the first-use test), so only the
        // mode decides whether such a file is refused.
        writeFile(keyPath(), QByteArray(32, 'k'));
        // chmod after writing, so the mode is exactly the one asked for whatever the process umask
        // would have given.
        ASSERT_EQ(::chmod(QFile::encodeName(keyPath()).constData(), mode), 0);
    }
};

TEST_F(DataProtectionTest, KeyFileLiesUnderXdgDataHome)
{
    EXPECT_EQ(keyPath(), dataHome() + QStringLiteral("/Norvalde Software/Tamvero PDF Manager "
                                                      "(Professional Edition)/protect.key"));
    // Reset before asking user(), so the shared instance's path is checked against this test's
    // data home.
    DataProtection::resetUser();
    EXPECT_EQ(DataProtection::user().keyFilePath(), keyPath());
}

TEST_F(DataProtectionTest, ProtectedTextsRoundTripAndHideThePlainText)
{
    const DataProtection protection(keyPath());
    const QString plains[] = {
        QStringLiteral("owner-secret"),
        QStringLiteral("pässwörd 😀 \" \\ \n"),
        QString(10000, u'x'),
    };
    for (const QString& plain : plains) {
        // Both the empty purpose and a named one are covered, since the purpose is bound into the
        // stored text and must match on reading.
        for (const QString& purpose : {QString(), QStringLiteral("PDFSecurity_OwnerPassword")}) {
            SCOPED_TRACE(testing::Message() << "plain text of " << plain.size() << " characters, purpose \"" << purpose.toStdString() << '"');
            const auto stored = protection.tryProtect(plain, purpose);
            ASSERT_TRUE(stored.has_value()) << protection.lastProblem().toStdString();
            EXPECT_TRUE(stored->startsWith(QStringLiteral("tvp1:")));
            EXPECT_TRUE(DataProtection::isProtected(*stored));
            EXPECT_FALSE(stored->contains(plain));
            EXPECT_EQ(protection.unprotect(*stored, purpose), plain);
            // A fresh nonce each time: equal secrets do not give equal texts.
            EXPECT_NE(protection.protect(plain, purpose), *stored);
            // Another service object on the same key file reads it too.
            EXPECT_EQ(DataProtection(keyPath()).unprotect(*stored, purpose), plain);
        }
    }
    // An empty secret is stored as an empty string, not as a marked text.
    EXPECT_EQ(protection.protect(QString()), QString());
}

TEST_F(DataProtectionTest, KeyFileIsCreatedPrivateOnFirstUse)
{
    const DataProtection protection(keyPath());
    // A value without the marker is returned unchanged and needs no key, so reading it must not
    // create the key file.
    EXPECT_EQ(protection.unprotect(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_FALSE(QFileInfo::exists(keyPath()));  // reading legacy text makes no key

    // The first protect creates the key: 32 bytes, mode 0600, in a directory of mode 0700.
    ASSERT_FALSE(protection.protect(QStringLiteral("s")).isEmpty());
    EXPECT_EQ(readFile(keyPath()).size(), 32);
    EXPECT_EQ(permissions(keyPath()), 0600u);
    EXPECT_EQ(permissions(QFileInfo(keyPath()).absolutePath()), 0700u);
    // Hidden files are listed too, so no temporary or lock file may be left beside the key after
    // creation.
    EXPECT_EQ(QDir(QFileInfo(keyPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("protect.key")});
}

TEST_F(DataProtectionTest, LegacyPlainValuesReadAsTheyAre)
{
    const DataProtection protection(keyPath());
    // The marker is case-sensitive: an upper-case TVP1: prefix is not protected text and passes
    // through as is.
    for (const QString& legacy : {QString(), QStringLiteral("hunter2"), QStringLiteral("TVP1:upper case is not the marker")})
        EXPECT_EQ(protection.unprotect(legacy), legacy);
}

TEST_F(DataProtectionTest, DamagedOrForeignValuesReadAsEmpty)
{
    const DataProtection protection(keyPath());
    const QString stored = protection.protect(QStringLiteral("secret"), QStringLiteral("A"));
    ASSERT_FALSE(stored.isEmpty());

    QString flipped = stored;
    const qsizetype middle = stored.size() / 2;
    // Swaps one middle character between A and B, so the text stays valid base64 and keeps its
    // marker but no longer matches its content.
    flipped[middle] = flipped[middle] == u'A' ? u'B' : u'A';
    // Every variant keeps the tvp1: marker, so none can fall back to the legacy pass-through and
    // each must read as empty.
    const QString damaged[] = {
        flipped,
        stored.left(stored.size() - 4),
        QStringLiteral("tvp1:"),
        QStringLiteral("tvp1:not base64 !!"),
        QStringLiteral("tvp1:AAAA"),
        stored + QStringLiteral("AAAA"),
    };
    for (const QString& text : damaged)
        EXPECT_EQ(protection.unprotect(text, QStringLiteral("A")), QString()) << text.toStdString();
    // Bound to its purpose.
    EXPECT_EQ(protection.unprotect(stored, QStringLiteral("B")), QString());
    // No purpose is not the same as purpose A, so this read fails too.
    EXPECT_EQ(protection.unprotect(stored), QString());

    // Another user's key (here: a key made afresh) cannot read it.
    ASSERT_TRUE(QFile::remove(keyPath()));
    EXPECT_EQ(protection.unprotect(stored, QStringLiteral("A")), QString());  // no key at all
    // protect makes a fresh key file, and the value sealed under the old key must stay unreadable
    // with it.
    ASSERT_FALSE(protection.protect(QStringLiteral("other")).isEmpty());
    EXPECT_EQ(protection.unprotect(stored, QStringLiteral("A")), QString());
}

TEST_F(DataProtectionTest, KeyFilesOthersCanReachAreRefused)
{
    const DataProtection protection(keyPath());
    writeKeyFile(0600);
    const QString stored = protection.protect(QStringLiteral("topsecret"));
    ASSERT_FALSE(stored.isEmpty());

    // Each mode grants group or others read or write access: group read, other read, group
    // read-write and other read-write are all covered.
    for (const mode_t mode : {0644, 0640, 0604, 0660, 0606}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(keyPath()).constData(), mode), 0);
        EXPECT_FALSE(protection.tryProtect(QStringLiteral("new")).has_value());
        EXPECT_EQ(protection.protect(QStringLiteral("new")), QString());
        EXPECT_EQ(protection.unprotect(stored), QString());
        EXPECT_TRUE(protection.lastProblem().contains(QStringLiteral("not private")));
        // The problem text names the cause but never the secret that was being protected or
        // unprotected.
        EXPECT_FALSE(protection.lastProblem().contains(QStringLiteral("topsecret")));
    }
    // The refused file is left for the user to inspect, not replaced.
    EXPECT_EQ(readFile(keyPath()), QByteArray(32, 'k'));
}

TEST_F(DataProtectionTest, KeyFileOfAnotherOwnerIsRefused)
{
    // Changing a file's owner needs root, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    writeKeyFile(0600);
    ASSERT_EQ(::chown(QFile::encodeName(keyPath()).constData(), 65534, 65534), 0);
    const DataProtection protection(keyPath());
    EXPECT_FALSE(protection.tryProtect(QStringLiteral("s")).has_value());
}

TEST_F(DataProtectionTest, KeyFileThatIsNotARegularFileIsRefused)
{
    const QString target = QDir(root()).filePath(QStringLiteral("planted.key"));
    writeFile(target, QByteArray(32, 'p'));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(keyPath()).absolutePath()));
    // The link points at a well-formed private key elsewhere, so only its being a link can cause
    // the refusal, and the link is left in place.
    ASSERT_TRUE(QFile::link(target, keyPath()));
    const DataProtection protection(keyPath());
    EXPECT_FALSE(protection.tryProtect(QStringLiteral("s")).has_value());
    EXPECT_TRUE(QFileInfo(keyPath()).isSymLink());

    ASSERT_TRUE(QFile::remove(keyPath()));
    // Opening a FIFO for reading waits for a writer, so the service has to notice the file type
    // without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(keyPath()).constData(), 0600), 0);
    EXPECT_FALSE(protection.tryProtect(QStringLiteral("s")).has_value());  // must not block

    ASSERT_TRUE(QFile::remove(keyPath()));
    writeKeyFile(0600);
    // Right mode and type but only 16 bytes: the file is refused for its length alone.
    ASSERT_EQ(::truncate(QFile::encodeName(keyPath()).constData(), 16), 0);
    EXPECT_FALSE(protection.tryProtect(QStringLiteral("s")).has_value());
}

// Two programs that protect their first value at the same moment must agree
// on one key, or one of them would write values nobody can read.
TEST_F(DataProtectionTest, RacingFirstUsesEndWithOneKey)
{
    constexpr int kWorkers = 8;
    std::vector<QString> stored(kWorkers);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([this, i, &stored] {
            // Each thread uses its own DataProtection, so they share nothing but the key file, as
            // separate programs would.
            stored[i] = DataProtection(keyPath()).protect(QStringLiteral("secret %1").arg(i));
        });
    }
    for (auto& worker : workers)
        worker.join();
    // A reader made after all workers joined can decrypt every value only if all eight ended up
    // using the same key.
    const DataProtection reader(keyPath());
    for (int i = 0; i < kWorkers; ++i)
        EXPECT_EQ(reader.unprotect(stored[i]), QStringLiteral("secret %1").arg(i));
}

}  // namespace
