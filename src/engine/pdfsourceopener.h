#pragma once
// Opening a source PDF for page import in a job: without a password, with
// the owner password remembered in the job, or after asking the user with
// the owner-password dialog; the page count of a source with the same
// handling (GetPDFPageCount) and without any password (TryGetPDFPageCount).
// The build and the four tools open their sources through it.
//
// Passwords travel only as the engine's separate password argument, are
// kept only in the job's OwnerPasswordState, and are never logged or shown.
// The fallback owner password (what the dialog's skip choice tries once)
// is a program setting stored protected for the current user.
#include "pdfengine/stop.h"

#include <QObject>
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

// The answer of the owner-password dialog.
struct OwnerPasswordAnswer {
    bool accepted = false;  // false: cancelled
    std::string password;
    bool skip = false;      // "Skip loading protected PDF files ..."
};

// The password state of one job; everything starts anew with each job.
struct OwnerPasswordState {
    // Where the remembered password came from: what the lines of a source
    // it does not open call it.
    enum class Origin { None, Options, Typed, Fallback };

    std::string rememberedPassword;  // the last accepted password
    Origin rememberedOrigin = Origin::None;
    bool tryRemembered = false;      // the dialog's default-password box (never ticked)
    bool skipChosen = false;         // the dialog's committed skip box
    bool skipPdfPages = false;       // the always-skip flag for PDF pages
    std::string fallbackOwnerPassword;
};

// Asks the owner-password dialog for `path` (on the GUI thread).
using OwnerPasswordAsker = std::function<OwnerPasswordAnswer(const QString& path)>;

// When a protected source is tried with the remembered password before the
// dialog asks: whenever one is remembered (the build, split, extract,
// remove), or only with the try-remembered flag (merge: the options'
// "apply the password" mode; an answered dialog clears the flag).
enum class RememberedPasswordRule { WheneverRemembered, OnlyWhenFlagged };

class PDFSourceOpener {
public:
    // messageOwner: the owner of the retry box (may be null).
    PDFSourceOpener(OwnerPasswordState& state, OwnerPasswordAsker ask, QObject* messageOwner = nullptr,
                    RememberedPasswordRule rule = RememberedPasswordRule::WheneverRemembered);

    // Opens `path` in `context`: without a password; then, when a password
    // is remembered, with it (a failure after a skip choice skips the file
    // without asking); then with the prompt loop. -1 when it stays closed.
    int OpenSourcePDF(pdfengine::Context& context, const QString& path);
    // The prompt loop: asks until the file opens, the user cancels or skips.
    // A wrong password shows "Current owner password is invalid, please
    // enter again." and asks again.
    int OpenPDFWithOwnerPassword(pdfengine::Context& context, const QString& path);

    const OwnerPasswordState& state() const { return m_state; }
    // Why the last file stayed closed when its password was the cause, in
    // words the user can act on: which password did not open it (the one
    // typed, the fallback, the one given earlier) and how the asking ended
    // (the dialog cancelled, the file skipped as chosen in it, no one to
    // ask). Empty otherwise (the engine's error then says why).
    const QString& refusal() const { return m_refusal; }

private:
    enum class Closed { Cancelled, Skipped, NoOneToAsk };
    // Notes the refusal; answers -1.
    int closedBecause(Closed how);
    // Opens with the remembered password; a failure is noted for the refusal.
    int openWithRemembered(pdfengine::Context& context, const std::string& file);

    OwnerPasswordState& m_state;
    QString m_refusal;
    OwnerPasswordAsker m_ask;
    QObject* m_owner;
    RememberedPasswordRule m_rule;
    // The passwords that did not open the file in hand, by their origin.
    bool m_typedFailed = false;
    bool m_fallbackFailed = false;
    bool m_earlierFailed = false;   // typed for an earlier file
    bool m_optionsFailed = false;
};

// The page count of the source, opened with the opener (so a protected file
// asks once and the job remembers the password). 1 with `count` set when
// counted; 0 when the file stayed closed (*reason, when given, then holds
// the opener's refusal or the engine's last error). An engine failure shows
// the engine error box captioned "Open PDF File". `stop`: the job's stop
// check for the probe's context (an opening that stops answers 0, the
// engine's reason errc::Stopped).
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
