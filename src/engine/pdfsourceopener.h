#pragma once
// Opening a source PDF for page import in a build: without a password,
// with the owner password remembered in the job, or after asking the user
// with the owner-password dialog; the page count of a source with the same
// handling (GetPDFPageCount) and without any password (TryGetPDFPageCount).
//
// Passwords travel only as the engine's separate password argument, are
// kept only in the job's OwnerPasswordState, and are never logged or shown.
// The fallback owner password (what the dialog's skip choice tries once)
// is a program setting stored protected for the current user.
#include "engine/tooljobs.h"

#include "pdfengine/stop.h"

#include <QString>

#include <functional>
#include <string>

namespace pdfengine {
class Context;
}

namespace tamvero::platform {
class ProfileStore;
}

namespace tamvero::engine {

// The password state of one job; everything starts anew with each job.
struct OwnerPasswordState {
    std::string rememberedPassword;  // the last accepted password
    bool tryRemembered = false;      // the dialog's default-password box (never ticked)
    bool skipChosen = false;         // the dialog's committed skip box
    bool skipPdfPages = false;       // the always-skip flag for PDF pages
    std::string fallbackOwnerPassword;
};

// Asks the owner-password dialog for `path` (on the GUI thread).
using OwnerPasswordAsker = std::function<OwnerPasswordAnswer(const QString& path)>;

class PDFSourceOpener {
public:
    // messageOwner: the owner of the retry box (may be null).
    PDFSourceOpener(OwnerPasswordState& state, OwnerPasswordAsker ask, QObject* messageOwner = nullptr);

    // Opens `path` in `context`: without a password; then, when a password
    // is remembered, with it (a failure after a skip choice skips the file
    // without asking); then with the prompt loop. -1 when it stays closed.
    int OpenSourcePDF(pdfengine::Context& context, const QString& path);
    // The prompt loop: asks until the file opens, the user cancels or skips.
    // A wrong password shows "Current owner password is invalid, please
    // enter again." and asks again.
    int OpenPDFWithOwnerPassword(pdfengine::Context& context, const QString& path);

    const OwnerPasswordState& state() const { return m_state; }
    // Why the last file stayed closed when its password was the cause (the
    // dialog cancelled, the file skipped as asked, no one to ask); empty
    // otherwise (the engine's error then says why).
    const QString& refusal() const { return m_refusal; }

private:
    OwnerPasswordState& m_state;
    QString m_refusal;
    OwnerPasswordAsker m_ask;
    QObject* m_owner;
};

// The page count of the source, opened with the opener (so a protected file
// asks once and the job remembers the password). 1 with `count` set when
// counted; 0 when the file stayed closed (*reason, when given, then holds
// the engine's last error). An engine failure shows the engine error box
// captioned "Open PDF File". `stop`: the job's stop check for the probe's
// context (an opening that stops answers 0, the engine's reason errc::Stopped).
int GetPDFPageCount(const QString& path, PDFSourceOpener& opener, int& count, QObject* messageOwner = nullptr,
                    QString* reason = nullptr, const pdfengine::StopCheck& stop = {});

// The page count without any password, never asking: (count, 0), or
// (-2, 1) for any file that does not open. 1 when the probe ran, 0 on an
// engine failure.
int TryGetPDFPageCount(const QString& path, int& count, int& protectedFlag);

// The fallback owner password in the profile ("Settings\\PDFPasswordOptions",
// value "FallbackOwnerPassword"), stored protected (platform/dataprotection.h).
QString readFallbackOwnerPassword(const platform::ProfileStore& store);
bool writeFallbackOwnerPassword(platform::ProfileStore& store, const QString& password);

}  // namespace tamvero::engine
