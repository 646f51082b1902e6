#pragma once
// A fixture with its own XDG folders, a folder of sample files and a fake
// main program that records the arguments it was started with.
#include "shellext/places.h"
#include "support/isolatedxdg.h"

#include <optional>
#include <string>
#include <vector>

namespace tamvero::shellext::test {

class ShellExtTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override;

    // The places of the isolated user; the installed program never exists.
    ExtensionPlaces places() const;
    std::string stdConfigHome() const;
    std::string stdDataHome() const;

    // Creates an empty file (and its folder) under the fixture's root.
    std::string makeFile(const std::string& relativePath) const;
    std::string rootPath(const std::string& relativePath) const;

    // A shell script that writes its arguments, one per line, to a file of
    // its own in callsFolder() each time it runs.
    std::string fakeProgram() const { return m_fakeProgram; }
    std::string callsFolder() const;
    // The argument lists of the runs so far (in no particular order).
    std::vector<std::vector<std::string>> recordedCalls() const;
    // Waits up to ten seconds for count runs of the detached fake program.
    std::vector<std::vector<std::string>> waitForCalls(size_t count) const;
    void clearCalls() const;
    // The arguments of the first run; nullopt when it never ran.
    std::optional<std::vector<std::string>> waitForRecordedArguments() const;

private:
    std::string m_fakeProgram;
};

std::string readWholeFile(const std::string& path);
// The names in a folder, sorted; empty when the folder does not exist.
std::vector<std::string> folderEntries(const std::string& folder);
// The permission bits of a path (not following a final link); -1 if missing.
int modeOf(const std::string& path);

}  // namespace tamvero::shellext::test
