/*
 * Implements ShellExtTest on top of IsolatedXdgTest. SetUp writes a shell script as the fake main
 * program. Each run writes its arguments to a .tmp file named after its process id in
 * callsFolder(), then renames it to .txt. Because recordedCalls reads only .txt files, it never
 * sees a half-written list. waitForCalls polls recordedCalls, and clearCalls empties the folder
 * between runs.
 */
#include "shellextfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tamvero::shellext::test {

void ShellExtTest::SetUp()
{
    IsolatedXdgTest::SetUp();
    // The space in "fake bin" means the script's quoting of $0 and of its folder actually matters.
    m_fakeProgram = rootPath("fake bin/TamveroManager");
    tamvero::test::writeFile(QString::fromStdString(m_fakeProgram),
                             "#!/bin/sh\n"
                             "dir=$(dirname \"$0\")\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/calls/$$.tmp\"\n"
                             "mv \"$dir/calls/$$.tmp\" \"$dir/calls/$$.txt\"\n");
    // The script's redirect fails if the calls folder is missing, so the folder is created before
    // any run.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(callsFolder())));
    // 0700 makes the script executable by its owner; registration refuses a program without
    // execute bits.
    ASSERT_EQ(::chmod(m_fakeProgram.c_str(), 0700), 0);
}

ExtensionPlaces ShellExtTest::places() const
{
    return ExtensionPlaces(stdConfigHome(), stdDataHome(), rootPath("not installed/TamveroManager"));
}

std::string ShellExtTest::stdConfigHome() const { return configHome().toStdString(); }
std::string ShellExtTest::stdDataHome() const { return dataHome().toStdString(); }

std::string ShellExtTest::rootPath(const std::string& relativePath) const
{
    return root().toStdString() + '/' + relativePath;
}

std::string ShellExtTest::makeFile(const std::string& relativePath) const
{
    const std::string path = rootPath(relativePath);
    tamvero::test::writeFile(QString::fromStdString(path), "x");
    return path;
}

std::string ShellExtTest::callsFolder() const
{
    return rootPath("fake bin/calls");
}

std::vector<std::vector<std::string>> ShellExtTest::recordedCalls() const
{
    std::vector<std::vector<std::string>> calls;
    for (const std::string& name : folderEntries(callsFolder())) {
        if (!name.ends_with(".txt"))
            continue;
        // Each line is one argument as printf wrote it, so an argument that contains a newline
        // would come back as two.
        std::istringstream text(readWholeFile(callsFolder() + '/' + name));
        std::vector<std::string> arguments;
        for (std::string line; std::getline(text, line);)
            arguments.push_back(line);
        calls.push_back(std::move(arguments));
    }
    return calls;
}

std::vector<std::vector<std::string>> ShellExtTest::waitForCalls(size_t count) const
{
    // Polls every 20 ms until count runs are recorded or ten seconds pass. It then returns
    // whatever it has, which may be fewer, so callers must check the size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto calls = recordedCalls();
    while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        calls = recordedCalls();
    }
    return calls;
}

void ShellExtTest::clearCalls() const
{
    for (const std::string& name : folderEntries(callsFolder()))
        QFile::remove(QString::fromStdString(callsFolder() + '/' + name));
}

std::optional<std::vector<std::string>> ShellExtTest::waitForRecordedArguments() const
{
    // Only the first recorded run is returned; with several runs it is the first in folderEntries'
    // sorted name order.
    const auto calls = waitForCalls(1);
    if (calls.empty())
        return std::nullopt;
    return calls.front();
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot)) {
        names.push_back(name.toStdString());
    }
    // Sorting makes the result independent of directory order, so tests can compare exact vectors.
    std::sort(names.begin(), names.end());
    return names;
}

int modeOf(const std::string& path)
{
    // lstat reports a symbolic link itself rather than its target. The 07777 mask keeps the
    // permission, setuid, setgid and sticky bits and drops the file-type bits.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

}  // namespace tamvero::shellext::test
