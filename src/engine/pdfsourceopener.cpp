/*
 * Opens source PDFs for the engine, including protected ones, and reads their page counts.
 * OpenSourcePDF first tries the file with no password. Only when the engine reports a protected
 * source does it try the owner password remembered in the shared OwnerPasswordState, and then ask
 * for one in a loop. Each password that fails sets a per-file flag, and closedBecause turns those
 * flags into the refusal text that GetPDFPageCount hands back as the reason. A page count is read
 * from a throwaway probe context. The fallback owner password is stored in the profile only in
 * protected form.
 */
#include "engine/pdfsourceopener.h"

#include "engine/enginedocument.h"
#include "pdfengine/context.h"
#include "platform/dataprotection.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "platform/profilestore.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace tamvero::engine {
namespace {

constexpr auto kPasswordCaption = u"Enter PDF Password";
const QString kPasswordSection = QStringLiteral("Settings\\PDFPasswordOptions");
const QString kFallbackValue = QStringLiteral("FallbackOwnerPassword");

// The probe document of a page count: an in-memory document with one page.
void beginProbe(pdfengine::Context& context)
{
    context.setParameter("pdiwarning", "false");
    context.beginDocument("", "");
    context.beginPage(595, 842);
}

int pageCountOf(pdfengine::Context& context, int document)
{
    // The default of -1 marks a count the document does not give; it becomes 0 below like any
    // other unusable value.
    const double value = context.pdiValue("/Root/Pages/Count", document, -1);
    if (!std::isfinite(value) || value < 0)
        return 0;
    // A count beyond the int range is clamped instead of overflowing the cast, so 3e9 gives
    // 2147483647.
    return value > 2147483647.0 ? 2147483647 : int(value);
}

}  // namespace

PDFSourceOpener::PDFSourceOpener(OwnerPasswordState& state, OwnerPasswordAsker ask, QObject* messageOwner,
                                 RememberedPasswordRule rule)
    : m_state(state), m_ask(std::move(ask)), m_owner(messageOwner), m_rule(rule)
{
}

// The flags checked here are cleared at the start of each OpenSourcePDF, so the text names only
// passwords tried for this file.
int PDFSourceOpener::closedBecause(Closed how)
{
    // The passwords that were tried for this file and did not open it.
    QStringList failed;
    if (m_typedFailed)
        failed.append(QStringLiteral("the owner password typed"));
    if (m_earlierFailed)
        failed.append(QStringLiteral("the owner password typed for an earlier file"));
    if (m_optionsFailed)
        failed.append(QStringLiteral("the owner password of the options"));
    if (m_fallbackFailed)
        failed.append(QStringLiteral("the fallback owner password"));
    QString tried;
    // With the typed and the fallback passwords failed, this gives " and the owner password typed
    // and the fallback owner password do not open it".
    if (!failed.isEmpty())
        tried = QStringLiteral(" and ") + failed.join(QStringLiteral(" and "))
                + (failed.size() == 1 ? QStringLiteral(" does not open it") : QStringLiteral(" do not open it"));
    switch (how) {
    case Closed::Cancelled:
        m_refusal = tried.isEmpty() ? QStringLiteral("The source PDF is protected and its password was not given "
                                                     "(the password dialog was cancelled)")
                                    : QStringLiteral("The source PDF is protected") + tried
                                          + QStringLiteral("; the password dialog was then cancelled");
        break;
    case Closed::Skipped:
        m_refusal = QStringLiteral("The source PDF is protected") + tried
                    + QStringLiteral("; skipped as chosen in the password dialog");
        break;
    case Closed::NoOneToAsk:
        m_refusal = tried.isEmpty()
                        ? QStringLiteral("The source PDF is protected and no one could be asked for its password")
                        : QStringLiteral("The source PDF is protected") + tried
                              + QStringLiteral("; no one could be asked for another");
        break;
    }
    // Returns the engine's failed-handle value, so the open routines can return this call
    // directly.
    return -1;
}

int PDFSourceOpener::openWithRemembered(pdfengine::Context& context, const std::string& file)
{
    const int document = context.openPdi(file, "", m_state.rememberedPassword);
    if (document != -1)
        return document;
    // The failure is charged to where the remembered password came from, which picks the phrase
    // closedBecause uses.
    switch (m_state.rememberedOrigin) {
    case OwnerPasswordState::Origin::Typed: m_earlierFailed = true; break;
    case OwnerPasswordState::Origin::Options: m_optionsFailed = true; break;
    case OwnerPasswordState::Origin::Fallback: m_fallbackFailed = true; break;
    case OwnerPasswordState::Origin::None: break;
    }
    return -1;
}

int PDFSourceOpener::OpenSourcePDF(pdfengine::Context& context, const QString& path)
{
    m_refusal.clear();
    m_typedFailed = m_fallbackFailed = m_earlierFailed = m_optionsFailed = false;
    // The engine opens regular files only: a missing file, a folder or a
    // device fails here with the engine's reason.
    const std::string file = platform::nativePath(path);
    int document = context.openPdi(file, "");
    if (document != -1)
        return document;
    // Only a source that needs its password is asked for one: a damaged
    // file or a non-PDF fails at once instead of prompting for a password
    // that cannot help.
    if (context.errnum() != pdfengine::errc::ProtectedSource)
        return -1;
    // With the rule set to WheneverRemembered the remembered password is tried for every protected
    // file; otherwise only while the state still allows it.
    const bool tryRemembered =
        m_rule == RememberedPasswordRule::WheneverRemembered || m_state.tryRemembered;
    if (tryRemembered && !m_state.rememberedPassword.empty()) {
        document = openWithRemembered(context, file);
        if (document != -1)
            return document;
        // A skip chosen earlier also covers later files: once the remembered password fails, the
        // file is skipped without asking again.
        if (m_state.skipChosen) {
            m_state.skipPdfPages = true;
            return closedBecause(Closed::Skipped);
        }
    }
    return OpenPDFWithOwnerPassword(context, path);
}

int PDFSourceOpener::OpenPDFWithOwnerPassword(pdfengine::Context& context, const QString& path)
{
    const std::string file = platform::nativePath(path);
    // Loops until a password opens the file or the user cancels or skips. An invalid typed
    // password warns and asks again.
    for (;;) {
        if (m_state.skipChosen)
            return closedBecause(Closed::Skipped);
        if (!m_ask)
            return closedBecause(Closed::NoOneToAsk);
        const OwnerPasswordAnswer answer = m_ask(path);
        if (!answer.accepted)
            return closedBecause(Closed::Cancelled);
        m_state.tryRemembered = false;  // the default-password box is never offered
        m_state.skipChosen = answer.skip;
        // Skipping still tries the fallback owner password, remembered so the following files try
        // it first.
        m_state.rememberedPassword = answer.skip ? m_state.fallbackOwnerPassword : answer.password;
        m_state.rememberedOrigin = answer.skip ? OwnerPasswordState::Origin::Fallback
                                               : OwnerPasswordState::Origin::Typed;
        // With no fallback password, skipping refuses the file at once without another open
        // attempt.
        if (answer.skip && m_state.rememberedPassword.empty()) {
            m_state.skipPdfPages = true;
            return closedBecause(Closed::Skipped);
        }
        const int document = context.openPdi(file, "", m_state.rememberedPassword);
        if (document != -1)
            return document;
        // A failed fallback ends in a skip instead of a new prompt, and skipPdfPages records that
        // a file was skipped.
        if (answer.skip) {
            m_fallbackFailed = true;
            m_state.skipPdfPages = true;
            return closedBecause(Closed::Skipped);
        }
        m_typedFailed = true;
        platform::messageBox(QStringLiteral("Current owner password is invalid, please enter again."),
                             QString::fromUtf16(kPasswordCaption), platform::MB_OK | platform::MB_ICONWARNING,
                             m_owner);
    }
}

int GetPDFPageCount(const QString& path, PDFSourceOpener& opener, int& count, QObject* messageOwner,
                    QString* reason, const pdfengine::StopCheck& stop)
{
    try {
        // The context lives only for this call, so the probe document and the opened source end
        // when it returns.
        pdfengine::Context context;
        context.setStopCheck(stop);
        beginProbe(context);
        const int document = opener.OpenSourcePDF(context, path);
        if (document == -1) {
            // The opener's refusal is preferred because it names the passwords tried; otherwise
            // the engine's own message is used.
            if (reason)
                *reason = !opener.refusal().isEmpty() ? opener.refusal() : QString::fromStdString(context.errmsg());
            return 0;
        }
        count = pageCountOf(context, document);
        return 1;
    } catch (const pdfengine::Error& e) {
        platform::messageBox(engineErrorText(e, path),
                             QStringLiteral("Open PDF File"), platform::MB_OK | platform::MB_ICONERROR,
                             messageOwner);
        return 0;
    }
}

int TryGetPDFPageCount(const QString& path, int& count, int& protectedFlag)
{
    try {
        pdfengine::Context context;
        beginProbe(context);
        // Unlike GetPDFPageCount, this opens with no password and asks no one; a path that is not
        // a regular file is not handed to the engine.
        const int document = QFileInfo(path).isFile() ? context.openPdi(platform::nativePath(path), "") : -1;
        if (document == -1) {
            // Any failure to open, protected or not, gives count -2 and protectedFlag 1, yet still
            // returns 1. Only an engine exception returns 0.
            count = -2;
            protectedFlag = 1;
            return 1;
        }
        count = pageCountOf(context, document);
        protectedFlag = 0;
        return 1;
    } catch (const pdfengine::Error&) {
        return 0;
    }
}

QString readFallbackOwnerPassword(const platform::ProfileStore& store)
{
    // The value name is also the second argument of protect and unprotect, so reading and writing
    // must use the same name.
    return platform::DataProtection::user().unprotect(store.getProfileString(kPasswordSection, kFallbackValue),
                                                      kFallbackValue);
}

bool writeFallbackOwnerPassword(platform::ProfileStore& store, const QString& password)
{
    // An empty password clears the stored value instead of protecting an empty text.
    if (password.isEmpty())
        return store.writeProfileString(kPasswordSection, kFallbackValue, QString());
    const std::optional<QString> stored = platform::DataProtection::user().tryProtect(password, kFallbackValue);
    // Never stored in the clear: without a protected form nothing is written.
    if (!stored)
        return false;
    return store.writeProfileString(kPasswordSection, kFallbackValue, *stored);
}

}  // namespace tamvero::engine
