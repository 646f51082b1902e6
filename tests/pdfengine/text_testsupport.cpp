/*
 * Runs outside tools as test oracles and reads output PDFs. runProgram starts a program found
 * through PATH. It collects the program's standard output through a pipe, discards its standard
 * error and reports its exit status. haveProgram, extractText, qpdfCheckPasses and familyInstalled
 * each turn that output or status into an answer. openPdf and pageContent instead load a document
 * with libqpdf and return a page's decoded content stream.
 */
#include "text_testsupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

extern char** environ;

namespace pdfengine::test {

std::string runProgram(const std::vector<std::string>& argv, int* status)
{
    if (status)
        *status = -1;
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks args[0] up through PATH; when it fails, rc is nonzero, nothing is read
    // and status stays -1.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end first; otherwise read below never sees end of
    // file, because an open writer keeps the pipe alive after the child exits.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (status)
            *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    close(fds[0]);
    return out;
}

bool haveProgram(const std::string& name)
{
    int status = -1;
    // command -v exits 0 only when the shell can resolve the name, so the status alone answers.
    runProgram({"sh", "-c", "command -v " + name}, &status);
    return status == 0;
}

std::string extractText(const std::string& pdfPath)
{
    return runProgram({"pdftotext", "-enc", "UTF-8", pdfPath, "-"});
}

bool qpdfCheckPasses(const std::string& pdfPath)
{
    int status = -1;
    runProgram({"qpdf", "--check", pdfPath}, &status);
    return status == 0;
}

std::unique_ptr<QPDF> openPdf(const std::string& path)
{
    auto q = std::make_unique<QPDF>();
    q->processFile(path.c_str());
    return q;
}

std::string pageContent(QPDF& pdf, int index)
{
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // qpdf_dl_all undoes every filter, so the string holds the operators themselves; at() throws
    // for an index past the last page.
    auto buffer = pages.at(static_cast<size_t>(index)).getObjectHandle().getKey("/Contents").getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

bool familyInstalled(const std::string& family)
{
    // fc-list prints one line per matching family and nothing when none match, so empty output
    // means not installed.
    return !runProgram({"fc-list", family, "family"}).empty();
}

}  // namespace pdfengine::test
