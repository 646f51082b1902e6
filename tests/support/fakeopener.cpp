/*
 * Replaces the program named xdg-open for as long as the object lives. The constructor optionally
 * writes a shell script of that name that appends each argument as one line of arguments.txt and
 * then exits or kills itself. It then sets PATH to the folder alone. arguments() reads the record
 * back, and the destructor restores PATH as it was or unsets it.
 */
#include "support/fakeopener.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tamvero::test {

namespace {

QString recordName() { return QStringLiteral("arguments.txt"); }

}  // namespace

FakeOpener::FakeOpener(const QString& folder, int exitCode) : FakeOpener(folder, std::optional(exitCode)) {}

FakeOpener FakeOpener::none(const QString& folder) { return FakeOpener(folder, std::nullopt); }

FakeOpener::FakeOpener(const QString& folder, std::optional<int> exitCode) : m_folder(folder)
{
    EXPECT_TRUE(QDir().mkpath(folder));
    if (exitCode) {
        // Built-ins only: PATH holds nothing else.
        QFile script(folder + QStringLiteral("/xdg-open"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // A negative code such as -9 becomes "kill -9 $$", so the shell ends by that signal
        // instead of an exit status.
        const QString ending = *exitCode < 0 ? QStringLiteral("kill -%1 $$\n").arg(-*exitCode)
                                             : QStringLiteral("exit %1\n").arg(*exitCode);
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1/%2'; done\n")
                         .arg(folder, recordName())
                         .toUtf8()
                     + ending.toUtf8());
        script.close();
        EXPECT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // PATH is saved only when set, so the destructor can unset it again rather than leave it
    // empty.
    if (qEnvironmentVariableIsSet("PATH"))
        m_savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder));
}

FakeOpener::~FakeOpener()
{
    if (m_savedPath)
        qputenv("PATH", *m_savedPath);
    else
        qunsetenv("PATH");
}

QStringList FakeOpener::arguments() const
{
    QFile record(m_folder + QLatin1Char('/') + recordName());
    // With no run so far the record does not exist yet, which gives an empty list.
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(record.readAll()).split(u'\n');
    // The final newline leaves an empty last piece after the split.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace tamvero::test
