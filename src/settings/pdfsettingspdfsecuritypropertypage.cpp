/*
 * Checks, loads and stores the security page's values: the encryption level, the user and owner
 * passwords with their confirmations, a show-password switch and eight permission switches.
 * validationProblem runs its checks in a fixed order and answers the first refusal; OnApply
 * commits only when that answer is empty. Passwords and confirmations go through the profile's
 * protected-text calls, the other values as ints. isEncodablePassword limits a password to
 * kMaximumPasswordLength code points, each passing isPdfDocCharacter.
 */
#include "settings/pdfsettingspdfsecuritypropertypage.h"

#include "platform/messagebox.h"
#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kLevel = u"SecurityLevel";
constexpr auto kUserEnabled = u"UserPasswordEnabled";
constexpr auto kUserPassword = u"UserPassword";
constexpr auto kUserConfirmation = u"UserPasswordConfirm";
constexpr auto kOwnerEnabled = u"OwnerPasswordEnabled";
constexpr auto kOwnerPassword = u"OwnerPassword";
constexpr auto kOwnerConfirmation = u"OwnerPasswordConfirm";
constexpr auto kShowPassword = u"ShowPassword";
// Key i is stored in permissions[i] and the order follows permissionTexts, so reordering either
// changes which switch a stored value belongs to.
constexpr std::array<const char16_t*, CPDFSettingsPDFSecurityPropertyPage::kPermissionCount>
    kPermissionKeys{u"DisablePrintPermission",        u"DisableModifyPermission",
                    u"DisableAssemblePermission",     u"DisableAccessPermission",
                    u"DisableCopyAndExtractPermission", u"DisableCommentPermission",
                    u"DisableFormFieldFillingPermission", u"DisableHRPrintPermission"};

// The characters of PDFDocEncoding's upper half and its 0x18..0x1F row that
// differ from Latin-1 (bytes 0x18..0x1F and 0x80..0xA0).
constexpr std::array<char32_t, 40> kPdfDocSpecials{
    0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC,  // 0x18..0x1F
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 0x80..0x87
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 0x88..0x8F
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 0x90..0x97
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x20AC,  // 0x98..0x9E, 0xA0
};

// Code point 0 is refused; 1..0x17, printable ASCII 0x20..0x7E and 0xA1..0xFF except 0xAD pass at
// once. Anything else, including 0x7F and the 0x18..0x1F and 0x80..0xA0 code points themselves,
// passes only when kPdfDocSpecials lists it. Example: 'A' (0x41) passes, U+00AD fails.
bool isPdfDocCharacter(char32_t c)
{
    if (c == 0)
        return false;
    if (c < 0x18 || (c >= 0x20 && c < 0x7F))
        return true;
    if (c >= 0xA1 && c <= 0xFF && c != 0xAD)
        return true;
    return std::find(kPdfDocSpecials.begin(), kPdfDocSpecials.end(), c) != kPdfDocSpecials.end();
}

QString encodingProblem(const QString& which)
{
    // which names the password: "User" gives "User password can hold at most 32 characters...".
    return which
           + u" password can hold at most 32 characters, and only letters, digits and signs of "
             u"the PDF document encoding (Western European characters).\nPlease enter another "
             u"password."_s;
}

}  // namespace

using SecurityPage = CPDFSettingsPDFSecurityPropertyPage;

SecurityPage::CPDFSettingsPDFSecurityPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"PDF Security"_s, u"PDF Security"_s, store)
{
}

QStringList SecurityPage::levelComboTexts()
{
    // Row i is the stored securityLevel i; readValues passes kLevelCount as its row count.
    return {u"No Password (Default)"_s, u"40-bit RC4 Encryption for Acrobat 3.x, 4.x"_s,
            u"128-bit RC4 Encryption for Acrobat 5.x"_s,
            u"128-bit RC4 Encryption for Acrobat 6.x"_s,
            u"128-bit AES Encryption for Acrobat 7.x & above"_s};
}

QStringList SecurityPage::permissionTexts()
{
    return {u"Disable printing"_s,   u"Disable modifying"_s,
            u"Disable assembling"_s, u"Disable accessibility"_s,
            u"Disable copying && extracting"_s, u"Disable comments"_s,
            u"Disable form field filling"_s,    u"Disable high-resolution printing"_s};
}

bool SecurityPage::isExtendedPermission(int permission)
{
    // True for four of the eight permissions; any other value answers false.
    return permission == DisableAssemble || permission == DisableAccessibility
           || permission == DisableFormFieldFilling || permission == DisableHighResolutionPrint;
}

bool SecurityPage::isEncodablePassword(const QString& password)
{
    // toUcs4 counts code points, so a character outside the Basic Multilingual Plane counts once,
    // not twice; an empty password passes both tests.
    const QList<uint> characters = password.toUcs4();
    if (characters.size() > kMaximumPasswordLength)
        return false;
    return std::all_of(characters.cbegin(), characters.cend(),
                       [](uint c) { return isPdfDocCharacter(char32_t(c)); });
}

QString SecurityPage::validationProblem(const WorkingValues& v)
{
    const QString ownerEmpty = u"Please enter owner password."_s;
    const QString ownerMismatch = u"Owner password do not match, please enter again."_s;
    const auto ownerProblem = [&]() -> QString {
        // Only both fields empty counts as missing; one empty and one filled is reported as a
        // mismatch.
        if (v.ownerPassword.isEmpty() && v.ownerConfirmation.isEmpty())
            return ownerEmpty;
        if (v.ownerPassword != v.ownerConfirmation)
            return ownerMismatch;
        return {};
    };
    // An enabled user password also demands an owner password, checked right after the user's own
    // two checks.
    if (v.userPasswordEnabled == 1) {
        if (v.userPassword.isEmpty() && v.userConfirmation.isEmpty())
            return u"Please enter user password."_s;
        if (v.userPassword != v.userConfirmation)
            return u"User password do not match, please enter again."_s;
        if (QString problem = ownerProblem(); !problem.isEmpty())
            return problem;
    }
    // Reached with the user password off, or with both on and the owner already checked, in which
    // case the lambda answers empty again.
    if (v.ownerPasswordEnabled == 1)
        if (QString problem = ownerProblem(); !problem.isEmpty())
            return problem;
    // Compared only after both pairs match, so the confirmations need no check of their own.
    // Example: user "abc" and owner "abc", both enabled, are refused here.
    if (v.userPasswordEnabled == 1 && v.ownerPasswordEnabled == 1
        && v.userPassword == v.ownerPassword)
        return u"Owner password is same with user password.\nFor the sake of security, please "
               u"make them different."_s;
    // Encoding comes last, so a missing or mismatched password is reported before an overlong or
    // unencodable one.
    if (v.userPasswordEnabled == 1 && !isEncodablePassword(v.userPassword))
        return encodingProblem(u"User"_s);
    if (v.ownerPasswordEnabled == 1 && !isEncodablePassword(v.ownerPassword))
        return encodingProblem(u"Owner"_s);
    return {};
}

bool SecurityPage::OnApply()
{
    // Unlike the header and footer page, no signal follows the commit.
    return commitUnless(validationProblem(m_working));
}

void SecurityPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    v.securityLevel = readStoredIndex(profile, kLevel, 0, kLevelCount);
    // 0 is passed as each switch's default.
    v.userPasswordEnabled = readStoredSwitch(profile, kUserEnabled, 0);
    // Passwords and confirmations use the protected-text reads, matching writeValues.
    v.userPassword = profile.readProtectedText(kUserPassword);
    v.userConfirmation = profile.readProtectedText(kUserConfirmation);
    v.ownerPasswordEnabled = readStoredSwitch(profile, kOwnerEnabled, 0);
    v.ownerPassword = profile.readProtectedText(kOwnerPassword);
    v.ownerConfirmation = profile.readProtectedText(kOwnerConfirmation);
    v.showPassword = readStoredSwitch(profile, kShowPassword, 0);
    for (std::size_t i = 0; i < kPermissionKeys.size(); ++i)
        v.permissions[i] = readStoredSwitch(profile, QStringView(kPermissionKeys[i]), 0);
    takeReadValues(v);
}

void SecurityPage::writeValues(PageProfile& profile) const
{
    // Only the committed values are written; working edits not yet applied are left out.
    const WorkingValues& v = m_committed;
    profile.writeInt(kLevel, v.securityLevel);
    profile.writeInt(kUserEnabled, v.userPasswordEnabled);
    profile.writeProtectedText(kUserPassword, v.userPassword);
    profile.writeProtectedText(kUserConfirmation, v.userConfirmation);
    profile.writeInt(kOwnerEnabled, v.ownerPasswordEnabled);
    profile.writeProtectedText(kOwnerPassword, v.ownerPassword);
    profile.writeProtectedText(kOwnerConfirmation, v.ownerConfirmation);
    profile.writeInt(kShowPassword, v.showPassword);
    for (std::size_t i = 0; i < kPermissionKeys.size(); ++i)
        profile.writeInt(QStringView(kPermissionKeys[i]), v.permissions[i]);
}

}  // namespace tamvero::settings
