#pragma once
// The file an output document is written to. begin() checks at once that the
// target can be replaced and creates a temporary file beside it; nothing
// touches an existing target until commit() renames the finished temporary
// file over it. discard() (and the destructor) removes the temporary file.

#include <cstdio>
#include <memory>
#include <string>

namespace tamvero::sysfile {
class CommitGroup;
}

namespace pdfengine {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws Error 1012 when the target is not a writable regular file (or a
    // new name in a writable folder) or the temporary file cannot be created.
    // An existing target is replaced at its own path: a symbolic link keeps
    // naming the file it names.
    void begin(const std::string& target);
    // A stdio stream on the temporary file, for the writer. Owned by this object.
    FILE* stream();
    // Flushes, syncs and closes the temporary file and renames it over the
    // target. Throws Error 1014 on failure, after removing the temporary file.
    void commit();
    // Flushes the temporary file and hands it to `group`, which makes it
    // durable and renames it to the target together with the group's other
    // files (replacing an existing file only with replaceExisting). Throws
    // Error 1014 on failure, after removing the temporary file. The group
    // names the file `target`, which must lie in the target's folder (the
    // temporary file is there, and a rename does not cross file systems).
    // Without `target`, the group names the path begin() settled on and
    // reports the file by the name begin() was given.
    void handOver(tamvero::sysfile::CommitGroup& group, bool replaceExisting);
    void handOver(tamvero::sysfile::CommitGroup& group, bool replaceExisting, const std::string& target);
    void discard();

    bool active() const { return m_fd >= 0 || m_file != nullptr; }
    // The path the file gets: the target begin() was given, or the path of
    // the file it named when that file existed.
    const std::string& target() const { return m_target; }
    const std::string& temporaryPath() const { return m_tempPath; }

private:
    void handOver(tamvero::sysfile::CommitGroup& group, bool replaceExisting, const std::string& target,
                  const std::string& givenName);

    std::string m_givenTarget;  // as begin() was given it
    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
    FILE* m_file = nullptr;
    // The stream's buffer: made with the first stream, freed after its
    // fclose (never while a stream uses it).
    std::unique_ptr<char[]> m_buffer;
    bool m_copyMode = false;
    unsigned m_mode = 0;
};

}  // namespace pdfengine
