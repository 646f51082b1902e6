#pragma once
// A fixture base that gives each test its own home and XDG folders, so that
// no test reads or writes the developer's real profile, keys or trash.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace tamvero::test {

class IsolatedXdgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary root that holds home/, config/, data/ and cache/.
    QString root() const { return m_root.path(); }
    QString configHome() const;
    QString dataHome() const;
    QString cacheHome() const;
    QString homeDir() const;
    // The environment of a child process that uses these folders, with Qt's
    // offscreen platform for a program with windows.
    QProcessEnvironment childEnvironment() const;

private:
    QTemporaryDir m_root;
    std::map<QByteArray, std::optional<QByteArray>> m_savedEnvironment;
};

// An X display no server can answer on: no socket of that number exists,
// and its TCP port (6000 + 65000) is beyond the last one.
inline const QString kUnreachableDisplay = QStringLiteral(":65000");

// Writes bytes to a file, creating its folder; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace tamvero::test
