/*
 * Gives each test a temporary home and XDG tree and restores the process environment afterwards.
 * SetUp records the current value, or the absence, of each variable in kIsolatedVariables. It then
 * creates five subfolders under the temporary root and points the variables at them. TearDown puts
 * back what SetUp recorded, so SetUp must run first. childEnvironment produces the same folder
 * settings for a child process. writeFile and readFile are small file helpers for the tests.
 */
#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamvero::test {
namespace {
// SetUp saves, and TearDown restores, exactly these names, so any variable SetUp sets must appear
// here or it would stay changed after the test.
constexpr const char* kIsolatedVariables[] = {
    "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
};
}

void IsolatedXdgTest::SetUp()
{
    // If the temporary folder could not be made, the assertion returns before anything is saved or
    // set, and TearDown then has nothing to restore.
    ASSERT_TRUE(m_root.isValid());
    for (const char* name : kIsolatedVariables) {
        // nullopt marks a variable that was unset, so TearDown removes it instead of leaving it
        // set to an empty value.
        m_savedEnvironment[name] =
            qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    const QDir dir(m_root.path());
    for (const char* sub : {"home", "config", "data", "cache", "runtime"}) {
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(sub)));
    }
    // The runtime folder is made readable, writable and searchable by its owner only, the
    // permissions the XDG base directory rules ask of XDG_RUNTIME_DIR.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(homeDir()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
}

void IsolatedXdgTest::TearDown()
{
    for (const auto& [name, value] : m_savedEnvironment) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString IsolatedXdgTest::configHome() const { return m_root.filePath(QStringLiteral("config")); }
QString IsolatedXdgTest::dataHome() const { return m_root.filePath(QStringLiteral("data")); }
QString IsolatedXdgTest::cacheHome() const { return m_root.filePath(QStringLiteral("cache")); }
QString IsolatedXdgTest::homeDir() const { return m_root.filePath(QStringLiteral("home")); }

// Starts from the current process environment, then overrides the five folder variables with the
// same paths SetUp uses and adds the offscreen platform, so these values win whether or not
// SetUp's own settings are in force.
QProcessEnvironment IsolatedXdgTest::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), homeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root() + QStringLiteral("/runtime"));
    return env;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_* in a void function fails the test and returns from the helper only; the message
    // names the path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // A short write counts as a failure, as does -1.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace tamvero::test
