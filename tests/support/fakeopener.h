#pragma once
// A stand-in for the desktop's opener (xdg-open) for the test's lifetime:
// PATH names only a folder that holds a script of that name, which records
// its arguments and exits with the given status, or (noOpener) holds
// nothing at all. The previous PATH comes back on destruction.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamvero::test {

class FakeOpener {
public:
    // folder: an empty folder of the test's own; exitCode: the script's
    // status, or, when negative, the signal that kills it.
    FakeOpener(const QString& folder, int exitCode);
    // No opener on PATH at all.
    static FakeOpener none(const QString& folder);
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The arguments of every run so far, one run after another.
    QStringList arguments() const;

private:
    FakeOpener(const QString& folder, std::optional<int> exitCode);

    QString m_folder;
    std::optional<QByteArray> m_savedPath;
};

}  // namespace tamvero::test
