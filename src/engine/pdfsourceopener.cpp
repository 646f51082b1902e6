#include "engine/pdfsourceopener.h"

#include "engine/enginedocument.h"
#include "pdfengine/context.h"
#include "platform/dataprotection.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "platform/profilestore.h"

#include <QFileInfo>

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

// Why a protected source was skipped: triedPassword when a password (the
// fallback or the one the job remembers) was tried and did not open it.
QString skippedText(bool triedPassword)
{
    return triedPassword ? QStringLiteral("The source PDF is protected and the password tried does not open it; "
                                          "skipped as the password dialog asked")
                         : QStringLiteral("The source PDF is protected; skipped as the password dialog asked");
}

int pageCountOf(pdfengine::Context& context, int document)
{
    const double value = context.pdiValue("/Root/Pages/Count", document, -1);
    if (!std::isfinite(value) || value < 0)
        return 0;
    return value > 2147483647.0 ? 2147483647 : int(value);
}

}  // namespace

PDFSourceOpener::PDFSourceOpener(OwnerPasswordState& state, OwnerPasswordAsker ask, QObject* messageOwner)
    : m_state(state), m_ask(std::move(ask)), m_owner(messageOwner)
{
}

int PDFSourceOpener::OpenSourcePDF(pdfengine::Context& context, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return -1;
    m_refusal.clear();
    const std::string file = platform::nativePath(path);
    int document = context.openPdi(file, "");
    if (document != -1)
        return document;
    // Only a source that needs its password is asked for one: a damaged
    // file or a non-PDF fails at once instead of prompting for a password
    // that cannot help.
    if (context.errnum() != pdfengine::errc::ProtectedSource)
        return -1;
    if (!m_state.rememberedPassword.empty()) {
        document = context.openPdi(file, "", m_state.rememberedPassword);
        if (document != -1)
            return document;
        if (m_state.skipChosen) {
            m_state.skipPdfPages = true;
            m_refusal = skippedText(true);
            return -1;
        }
    }
    return OpenPDFWithOwnerPassword(context, path);
}

int PDFSourceOpener::OpenPDFWithOwnerPassword(pdfengine::Context& context, const QString& path)
{
    const std::string file = platform::nativePath(path);
    for (;;) {
        if (m_state.skipChosen) {
            m_refusal = skippedText(!m_state.rememberedPassword.empty());
            return -1;
        }
        if (!m_ask) {
            m_refusal = QStringLiteral("The source PDF is protected and no one could be asked for its password");
            return -1;
        }
        const OwnerPasswordAnswer answer = m_ask(path);
        if (!answer.accepted) {
            m_refusal = QStringLiteral("The source PDF is protected and its password was not given "
                                       "(the password dialog was cancelled)");
            return -1;
        }
        m_state.tryRemembered = false;  // the default-password box is never offered
        m_state.skipChosen = answer.skip;
        m_state.rememberedPassword = answer.skip ? m_state.fallbackOwnerPassword : answer.password;
        if (answer.skip && m_state.rememberedPassword.empty()) {
            m_state.skipPdfPages = true;
            m_refusal = skippedText(false);
            return -1;
        }
        const int document = context.openPdi(file, "", m_state.rememberedPassword);
        if (document != -1)
            return document;
        if (answer.skip) {
            m_state.skipPdfPages = true;
            m_refusal = skippedText(true);
            return -1;
        }
        platform::messageBox(QStringLiteral("Current owner password is invalid, please enter again."),
                             QString::fromUtf16(kPasswordCaption), platform::MB_OK | platform::MB_ICONWARNING,
                             m_owner);
    }
}

int GetPDFPageCount(const QString& path, PDFSourceOpener& opener, int& count, QObject* messageOwner,
                    QString* reason, const pdfengine::StopCheck& stop)
{
    try {
        pdfengine::Context context;
        context.setStopCheck(stop);
        beginProbe(context);
        const int document = opener.OpenSourcePDF(context, path);
        if (document == -1) {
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
        const int document = QFileInfo(path).isFile() ? context.openPdi(platform::nativePath(path), "") : -1;
        if (document == -1) {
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
    return platform::DataProtection::user().unprotect(store.getProfileString(kPasswordSection, kFallbackValue),
                                                      kFallbackValue);
}

bool writeFallbackOwnerPassword(platform::ProfileStore& store, const QString& password)
{
    if (password.isEmpty())
        return store.writeProfileString(kPasswordSection, kFallbackValue, QString());
    const std::optional<QString> stored = platform::DataProtection::user().tryProtect(password, kFallbackValue);
    // Never stored in the clear: without a protected form nothing is written.
    if (!stored)
        return false;
    return store.writeProfileString(kPasswordSection, kFallbackValue, *stored);
}

}  // namespace tamvero::engine
