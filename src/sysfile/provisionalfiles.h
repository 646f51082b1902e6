#pragma once
// Hidden provisional files: the names under which jobs write files before
// they get their final names, and the removal of the ones a process left
// behind when it ended without cleaning up (killed, power lost).
//
// A process id means something only on the machine, in the boot of its
// kernel and in the process-id namespace where it was given: a folder may
// be shared over the network (NFS, SMB) or with a container, where the
// writer's id says nothing about this system's processes. Every provisional
// name therefore carries its writer's identity (ProvisionalWriter):
//   .<target name>.tamvero-<id>-<pid>-<8 hex digits>.part   an output file being written
//   .tamvero-build-<id>-<pid>-<n>.pdf                       a build document before its rename
// where <id> is 24 lowercase hex digits: 8 each for the machine, the boot
// and the process-id namespace.
//
// A regular file of this user with such a name is stale when
//   - its writer ran on this machine, in this boot and namespace, and its
//     process no longer exists; or
//   - its writer ran on this machine in an earlier boot, and the file was
//     last changed before this system started.
// Names of earlier versions carry the process id alone
// (.<target>.tamvero-<pid>-<8 hex>.part, .tamvero-build-<pid>-<n>.pdf); such
// a file is stale only on a local file system and when it was last changed
// before this system started (no process of this system can hold it).
// Nothing else is ever removed: other hidden files, files of other machines
// or namespaces, of live processes, links, folders and other users' files
// stay.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tamvero::sysfile {

// Who writes a provisional file.
struct ProvisionalWriter {
    std::uint32_t machine = 0;   // the machine's id and host name
    std::uint32_t boot = 0;      // this boot of the kernel
    std::uint32_t pidSpace = 0;  // the process-id namespace
    long pid = 0;

    // The calling process (read once per process; the process id is taken
    // at each call).
    static ProvisionalWriter current();

    friend bool operator==(const ProvisionalWriter&, const ProvisionalWriter&) = default;
};

// The name (no folder) of an output file's temporary file beside a target
// named `targetName` (its first 180 bytes, cut at a whole UTF-8 character);
// `random` makes it unique among this process's files.
std::string provisionalOutputName(std::string_view targetName, unsigned random,
                                  const ProvisionalWriter& writer = ProvisionalWriter::current());
// The name (no folder) of a build document's provisional file.
std::string provisionalBuildName(unsigned serial, const ProvisionalWriter& writer = ProvisionalWriter::current());

// What a name tells about its writer.
struct ProvisionalName {
    bool ours = false;        // one of our patterns
    bool identified = false;  // carries the writer's identity (else the process id alone)
    ProvisionalWriter writer;
};
ProvisionalName parseProvisionalName(std::string_view name);

// True for a build document's provisional name of the calling process
// (provisionalBuildName with its own writer): a name it makes new, one
// serial at a time, which no file of its own holds yet.
bool isOwnBuildName(std::string_view name);

// The process id in a provisional name; 0 when the name is not one of ours.
long provisionalOwner(std::string_view name);

// The system a sweep runs on.
struct SweepHost {
    ProvisionalWriter self = ProvisionalWriter::current();
    std::int64_t bootTime = 0;  // when this system started (seconds since 1970)

    static SweepHost current();
};

// True for file systems whose files only processes of this system write
// (disk and memory file systems); false for network, cluster and
// user-space file systems and for unknown types. `type` is statfs's f_type.
bool isLocalFileSystemType(long type);

// Removes the stale provisional files in `folder`; answers how many.
int removeStaleProvisionalFiles(const std::string& folder, const SweepHost& host = SweepHost::current());

// One job's sweep: each folder the job writes into is swept once, before the
// job's first file there, so a job writing thousands of files reads each
// folder only once.
class ProvisionalSweep {
public:
    void visit(const std::string& folder);

private:
    std::set<std::string> m_visited;
};

}  // namespace tamvero::sysfile
