#pragma once
// The "PDF Security" page: whether built PDFs are encrypted and how, the
// user password that opens them, the owner password that guards their
// permissions, and eight switches that withdraw permissions.
// Section "Settings\\PDFSecurity", prefix "PDFSecurity".
//
// The four password values are stored protected for the current user
// (platform/dataprotection.h); a plain stored value still reads and is
// written protected at the next save. A password the PDF engine cannot hand
// to the security handler unchanged (a character outside PDFDocEncoding, or
// more than 32 characters) is refused here with a warning rather than being
// altered when a document is built.
#include "settings/valuespage.h"

#include <QStringList>

#include <array>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace security {
inline constexpr int kPermissionCount = 8;
}  // namespace security

// The values the page's controls are bound to (the page's WorkingValues).
struct SecurityValues {
    int securityLevel = 0;
    int userPasswordEnabled = 0;
    QString userPassword;
    QString userConfirmation;
    int ownerPasswordEnabled = 0;
    QString ownerPassword;
    QString ownerConfirmation;
    int showPassword = 0;
    std::array<int, security::kPermissionCount> permissions{};
    friend bool operator==(const SecurityValues&, const SecurityValues&) = default;
};

class CPDFSettingsPDFSecurityPropertyPage : public ValuesPage<SecurityValues> {
    Q_OBJECT
public:
    static constexpr int kLevelCount = 5;
    static constexpr int kPermissionCount = security::kPermissionCount;
    static constexpr int kMaximumPasswordLength = 32;

    // The permission switches in the order of their controls and values.
    enum Permission {
        DisablePrint = 0,
        DisableModify,
        DisableAssemble,
        DisableAccessibility,
        DisableCopyAndExtract,
        DisableComments,
        DisableFormFieldFilling,
        DisableHighResolutionPrint,
    };

    explicit CPDFSettingsPDFSecurityPropertyPage(platform::ProfileStore& store);

    int GetSecurityLevel() const { return m_committed.securityLevel; }
    int GetUserPasswordEnabled() const { return m_committed.userPasswordEnabled; }
    QString GetUserPassword() const { return m_committed.userPassword; }
    int GetOwnerPasswordEnabled() const { return m_committed.ownerPasswordEnabled; }
    QString GetOwnerPassword() const { return m_committed.ownerPassword; }
    int GetDisablePrint() const { return permission(DisablePrint); }
    int GetDisableModify() const { return permission(DisableModify); }
    int GetDisableAssemble() const { return permission(DisableAssemble); }
    int GetDisableAccessibility() const { return permission(DisableAccessibility); }
    int GetDisableCopyAndExtract() const { return permission(DisableCopyAndExtract); }
    int GetDisableComments() const { return permission(DisableComments); }
    int GetDisableFormFieldFilling() const { return permission(DisableFormFieldFilling); }
    int GetDisableHighResolutionPrint() const { return permission(DisableHighResolutionPrint); }

    bool OnApply() override;

    static QStringList levelComboTexts();
    static QStringList permissionTexts();  // in Permission order
    // True for the four permissions that need a level above 1.
    static bool isExtendedPermission(int permission);
    // The first refusal text of the working values, empty when they pass.
    static QString validationProblem(const WorkingValues& values);
    // True when the engine's security handler takes the text unchanged:
    // PDFDocEncoding characters only (no NUL), at most 32 of them.
    static bool isEncodablePassword(const QString& password);

    // ---- Enabling rules (switches as the controls hold them) ------------------
    static bool isPasswordBoxEnabled(int level) { return level > 0; }
    static bool isShowBoxEnabled(int level) { return level > 0; }
    static bool isPermissionEnabled(int permission, int level, bool userOn, bool ownerOn)
    {
        if (level <= 0 || !(userOn || ownerOn))
            return false;
        return !isExtendedPermission(permission) || level > 1;
    }

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

private:
    int permission(Permission which) const { return m_committed.permissions[std::size_t(which)]; }

};

}  // namespace tamvero::settings
