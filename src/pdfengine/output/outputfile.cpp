#include "pdfengine/output/outputfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sysfile/commitgroup.h"
#include "pdfengine/error.h"
#include "sysfile/folders.h"
#include "sysfile/provisionalfiles.h"
#include "pdfengine/output/randombits.h"

namespace pdfengine {

namespace sysfile = tamvero::sysfile;

namespace {

Error cannotCreate(const std::string& why, int systemError = 0)
{
    return Error(errc::CannotCreateOutput, "Cannot create the output file: " + why, systemError);
}

Error writeFailed(int systemError)
{
    return Error(errc::WriteFailed, "Writing the output file failed", systemError);
}

std::string baseOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::begin(const std::string& target)
{
    discard();
    std::string path = target;
    struct stat st {};
    // A build document's provisional name of this process is new: nothing
    // to look up (a lookup a document, in a folder that may hold thousands
    // of files), and a file another process left under it (a reused process
    // id) is replaced as it stands, never followed where it links.
    if (sysfile::isOwnBuildName(baseOf(path))) {
        m_copyMode = false;
    } else if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw cannotCreate("the target is not a regular file");
        if (::access(path.c_str(), W_OK) != 0)
            throw cannotCreate("the target is read-only or in use", failedCallError());
        // Replace the file a symbolic link names, not the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
        m_copyMode = true;
        m_mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw cannotCreate("the target cannot be examined", failedCallError());
    } else {
        m_copyMode = false;
    }
    std::string base = baseOf(path);
    if (base.empty())
        throw cannotCreate("the target names a folder");
    std::string folder = sysfile::folderOf(path);
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string candidate = folder + "/" + sysfile::provisionalOutputName(base, static_cast<unsigned>(randomBits()));
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = candidate;
            m_givenTarget = target;
            m_target = path;
            if (m_copyMode)
                ::fchmod(m_fd, m_mode);
            return;
        }
        if (errno != EEXIST)
            throw cannotCreate("the folder is not writable or does not exist", failedCallError());
    }
    throw cannotCreate("no temporary name is free");
}

FILE* OutputFile::stream()
{
    if (!m_file && m_fd >= 0) {
        m_file = ::fdopen(m_fd, "wb");
        if (!m_file)
            throw Error(errc::WriteFailed, "Cannot write the output file", failedCallError());
        m_fd = -1;
        // A buffer of our own and our size: the stream's would be the file
        // system's block (a write call every 4 KiB of a large document),
        // sized by a stat of the file for every document. Given no buffer,
        // setvbuf makes that one and ignores the size asked for.
        constexpr std::size_t BufferSize = 64 * 1024;
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
        std::setvbuf(m_file, m_buffer.get(), _IOFBF, BufferSize);
    }
    return m_file;
}

void OutputFile::commit()
{
    // The errno of the first step that failed.
    int error = 0;
    const auto step = [&error](bool ok) {
        if (!ok && error == 0)
            error = failedCallError();
    };
    if (m_file) {
        errno = 0;  // a stream error flagged earlier leaves none of its own
        step(std::fflush(m_file) == 0 && !std::ferror(m_file));
        if (error == 0)
            step(::fsync(::fileno(m_file)) == 0);
        step(std::fclose(m_file) == 0);
        m_file = nullptr;
    } else if (m_fd >= 0) {
        step(::fsync(m_fd) == 0);
        step(::close(m_fd) == 0);
        m_fd = -1;
    }
    if (error == 0 && !m_tempPath.empty())
        step(::rename(m_tempPath.c_str(), m_target.c_str()) == 0);
    if (error != 0) {
        discard();
        throw writeFailed(error);
    }
    m_tempPath.clear();
    // Make the new name durable as well.
    sysfile::syncFolder(sysfile::folderOf(m_target));
}

void OutputFile::handOver(sysfile::CommitGroup& group, bool replaceExisting)
{
    handOver(group, replaceExisting, m_target, m_givenTarget);
}

void OutputFile::handOver(sysfile::CommitGroup& group, bool replaceExisting, const std::string& target)
{
    handOver(group, replaceExisting, target, target);
}

void OutputFile::handOver(sysfile::CommitGroup& group, bool replaceExisting, const std::string& target,
                          const std::string& givenName)
{
    int fd = -1;
    int error = 0;  // the errno of the first step that failed
    if (m_file) {
        // The group needs a descriptor of its own: the stream's goes with fclose.
        errno = 0;  // a stream error flagged earlier leaves none of its own
        if (std::fflush(m_file) != 0 || std::ferror(m_file))
            error = failedCallError();
        else if ((fd = ::fcntl(::fileno(m_file), F_DUPFD_CLOEXEC, 0)) < 0)
            error = failedCallError();
        if (std::fclose(m_file) != 0 && error == 0)
            error = failedCallError();
        m_file = nullptr;
    } else {
        fd = m_fd;
        m_fd = -1;
    }
    if (error != 0 || fd < 0 || m_tempPath.empty()) {
        if (fd >= 0)
            ::close(fd);
        discard();
        throw writeFailed(error != 0 ? error : EBADF);
    }
    group.add(fd, std::move(m_tempPath), target, replaceExisting, givenName);
    m_tempPath.clear();
}

void OutputFile::discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

}  // namespace pdfengine
