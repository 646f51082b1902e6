#pragma once
// Hidden provisional files: the names under which jobs write files before
// they get their final names, and the removal of the ones a process left
// behind when it ended without cleaning up (killed, power lost).
//
// Every provisional name carries the id of the process that made it:
//   .<target name>.tamvero-<pid>-<8 hex digits>.part   an output file being written
//   .tamvero-build-<pid>-<n>.pdf                       a build document before its rename
// A regular file of this user with such a name whose process no longer
// exists is stale. Nothing else is ever removed: other hidden files, files
// of live processes, links, folders and other users' files stay.

#include <set>
#include <string>
#include <string_view>

namespace pdfengine {

// The name (no folder) of an output file's temporary file beside a target
// named `targetName`; `random` makes it unique among this process's files.
std::string provisionalOutputName(std::string_view targetName, unsigned random);
// The name (no folder) of a build document's provisional file.
std::string provisionalBuildName(unsigned serial);

// The process id in a provisional name; 0 when the name is not one of ours.
long provisionalOwner(std::string_view name);

// Removes the stale provisional files in `folder`; answers how many.
int removeStaleProvisionalFiles(const std::string& folder);

// One job's sweep: each folder the job writes into is swept once, before the
// job's first file there, so a job writing thousands of files reads each
// folder only once.
class ProvisionalSweep {
public:
    void visit(const std::string& folder);

private:
    std::set<std::string> m_visited;
};

}  // namespace pdfengine
