// The Security page's model: protected passwords in the profile (plain
// values still read), the checks in their order with their texts, the
// encodability refusal and the enabling rules.
#include "platform/dataprotection.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/pdfsettingspdfsecuritypropertypage.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using SecurityPage = tamvero::settings::CPDFSettingsPDFSecurityPropertyPage;

// Section used by load() and stored() for every test here.
const QString kSecuritySection = u"Settings\\PDFSecurity"_s;

// Fixture with its own protection key, profile and page, plus recorded message boxes.
class SecurityPageTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        // Points DataProtection at a key file inside the isolated root, before the page is made.
        DataProtection::resetUser(root() + u"/protect.key"_s);
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        page = std::make_unique<SecurityPage>(*store);
    }
    void TearDown() override
    {
        // The page goes before DataProtection is reset, so it is gone while the test's key setting
        // still applies.
        page.reset();
        DataProtection::resetUser();
        IsolatedXdgTest::TearDown();
    }
    void load() { page->LoadSettings(kSecuritySection, u"PDFSecurity"_s); }
    QString stored(const QString& key) const
    {
        // Reads the raw stored text, protected or not, with the PDFSecurity_ prefix added.
        return store->getProfileString(kSecuritySection, u"PDFSecurity_"_s + key);
    }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<SecurityPage> page;
    // Records the boxes the page shows, read by the refusal test through count() and last().
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(SecurityPageTest, DefaultsAreSavedUnderTheirNamesTypesAndOrder)
{
    load();
    EXPECT_EQ(page->GetSecurityLevel(), 0);
    EXPECT_EQ(page->GetUserPasswordEnabled(), 0);
    EXPECT_EQ(page->GetOwnerPassword(), QString());
    page->SaveSettings();
    // The exact names, in the exact order, that SaveSettings writes.
    const QStringList names = {
        u"PDFSecurity_SecurityLevel"_s, u"PDFSecurity_UserPasswordEnabled"_s,
        u"PDFSecurity_UserPassword"_s, u"PDFSecurity_UserPasswordConfirm"_s,
        u"PDFSecurity_OwnerPasswordEnabled"_s, u"PDFSecurity_OwnerPassword"_s,
        u"PDFSecurity_OwnerPasswordConfirm"_s, u"PDFSecurity_ShowPassword"_s,
        u"PDFSecurity_DisablePrintPermission"_s, u"PDFSecurity_DisableModifyPermission"_s,
        u"PDFSecurity_DisableAssemblePermission"_s, u"PDFSecurity_DisableAccessPermission"_s,
        u"PDFSecurity_DisableCopyAndExtractPermission"_s, u"PDFSecurity_DisableCommentPermission"_s,
        u"PDFSecurity_DisableFormFieldFillingPermission"_s, u"PDFSecurity_DisableHRPrintPermission"_s,
    };
    EXPECT_EQ(store->valueNames(kSecuritySection), names);
    for (const QString& name : names) {
        // Passwords and confirmations are text; ShowPassword ends with "Password" but is a switch,
        // hence its exclusion, and every other value is a DWORD 0.
        const bool isText = (name.endsWith(u"Password"_s) && !name.endsWith(u"ShowPassword"_s))
                            || name.endsWith(u"Confirm"_s);
        EXPECT_EQ(store->value(kSecuritySection, name),
                  isText ? RegistryValue::fromString({}) : RegistryValue::fromDword(0))
            << name.toStdString();
    }
}

TEST_F(SecurityPageTest, PasswordsAndConfirmationsAreStoredProtectedAndReadBack)
{
    load();
    SecurityPage::WorkingValues v = page->working();
    v.securityLevel = 4;
    v.userPasswordEnabled = 1;
    v.userPassword = v.userConfirmation = u"open sesame"_s;
    v.ownerPasswordEnabled = 1;
    // A non-ASCII owner password checks that protection keeps such characters intact.
    v.ownerPassword = v.ownerConfirmation = u"Gärtner€"_s;
    v.permissions[SecurityPage::DisableModify] = 1;
    v.permissions[SecurityPage::DisableHighResolutionPrint] = 1;
    page->setWorking(v);
    ASSERT_TRUE(page->OnApply());
    // OnApply commits the working values; only then does SaveSettings write them.
    page->SaveSettings();
    for (const QString& key : {u"UserPassword"_s, u"UserPasswordConfirm"_s, u"OwnerPassword"_s,
                              u"OwnerPasswordConfirm"_s}) {
        EXPECT_TRUE(DataProtection::isProtected(stored(key))) << key.toStdString();
        EXPECT_FALSE(stored(key).contains(u"sesame"_s));
    }

    // A second page over the same store must read back every working value, permissions included.
    SecurityPage reread(*store);
    reread.LoadSettings(kSecuritySection, u"PDFSecurity"_s);
    EXPECT_EQ(reread.working(), v);
    EXPECT_EQ(reread.GetUserPassword(), u"open sesame"_s);
    EXPECT_EQ(reread.GetOwnerPassword(), u"Gärtner€"_s);
    EXPECT_EQ(reread.GetDisableModify(), 1);
    EXPECT_EQ(reread.GetDisableHighResolutionPrint(), 1);
    EXPECT_EQ(reread.GetDisablePrint(), 0);
}

TEST_F(SecurityPageTest, PlainStoredPasswordReadsAndIsWrittenProtectedNextTime)
{
    store->writeProfileString(kSecuritySection, u"PDFSecurity_UserPassword"_s, u"legacy"_s);
    // The marker followed by text that does not decrypt.
    store->writeProfileString(kSecuritySection, u"PDFSecurity_OwnerPassword"_s,
                              DataProtection::marker() + u"garbage"_s);
    store->writeProfileInt(kSecuritySection, u"PDFSecurity_SecurityLevel"_s, 9);
    load();
    EXPECT_EQ(page->GetUserPassword(), u"legacy"_s);
    EXPECT_EQ(page->GetOwnerPassword(), QString());  // does not decrypt: empty
    EXPECT_EQ(page->GetSecurityLevel(), 0);           // no such level: default
    page->SaveSettings();
    // Saving again writes the plain value back in protected form.
    EXPECT_TRUE(DataProtection::isProtected(stored(u"UserPassword"_s)));
}

TEST(SecurityPageRules, ChecksInOrderWithTheirTexts)
{
    using V = SecurityPage::WorkingValues;
    const QString sameText = u"Owner password is same with user password.\nFor the sake of "
                             u"security, please make them different."_s;
    struct Case {
        const char* name;
        V values;
        QString problem;
    };
    // Builds working values from the two switches and the four password fields.
    const auto make = [](int userOn, QString user, QString userConfirm, int ownerOn,
                         QString owner, QString ownerConfirm) {
        V v;
        v.securityLevel = 0;  // the checks look at the switches only
        v.userPasswordEnabled = userOn;
        v.userPassword = std::move(user);
        v.userConfirmation = std::move(userConfirm);
        v.ownerPasswordEnabled = ownerOn;
        v.ownerPassword = std::move(owner);
        v.ownerConfirmation = std::move(ownerConfirm);
        return v;
    };
    // An empty user password gets the missing-password text only when its confirmation is empty
    // too; "Abc" against "abc" shows the comparison respects case; a user password alone asks for
    // an owner one; equal passwords are refused with sameText.
    const std::vector<Case> cases = {
        {"nothing on", make(0, {}, {}, 0, {}, {}), {}},
        {"user empty", make(1, {}, {}, 1, u"o"_s, u"o"_s), u"Please enter user password."_s},
        {"user empty but confirmation typed", make(1, {}, u"u"_s, 1, u"o"_s, u"o"_s),
         u"User password do not match, please enter again."_s},
        {"user differs in case", make(1, u"Abc"_s, u"abc"_s, 1, u"o"_s, u"o"_s),
         u"User password do not match, please enter again."_s},
        {"user needs an owner", make(1, u"u"_s, u"u"_s, 0, {}, {}),
         u"Please enter owner password."_s},
        {"owner mismatch", make(0, {}, {}, 1, u"o"_s, u"O"_s),
         u"Owner password do not match, please enter again."_s},
        {"owner empty", make(0, {}, {}, 1, {}, {}), u"Please enter owner password."_s},
        {"same passwords", make(1, u"same"_s, u"same"_s, 1, u"same"_s, u"same"_s), sameText},
        {"good pair", make(1, u"u"_s, u"u"_s, 1, u"o"_s, u"o"_s), {}},
        {"owner only", make(0, {}, {}, 1, u"o"_s, u"o"_s), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecurityPage::validationProblem(c.values), c.problem) << c.name;
}

TEST(SecurityPageRules, PasswordsTheEngineCannotEncodeAreRefusedNotChanged)
{
    EXPECT_TRUE(SecurityPage::isEncodablePassword(u"Gärtner €15 – “ok”"_s));
    // 32 characters are accepted and 33 refused, so 32 is the inclusive maximum.
    EXPECT_TRUE(SecurityPage::isEncodablePassword(QString(32, u'x')));
    EXPECT_FALSE(SecurityPage::isEncodablePassword(QString(33, u'x')));
    EXPECT_FALSE(SecurityPage::isEncodablePassword(u"пароль"_s));
    EXPECT_FALSE(SecurityPage::isEncodablePassword(u"日本"_s));
    // Cyrillic, Japanese and a single NUL character are all refused.
    EXPECT_FALSE(SecurityPage::isEncodablePassword(QString(QChar(0))));

    SecurityPage::WorkingValues v;
    v.securityLevel = 2;
    v.ownerPasswordEnabled = 1;
    v.ownerPassword = v.ownerConfirmation = u"пароль"_s;
    // The owner password fails the encodability check with the "at most 32" message.
    EXPECT_TRUE(SecurityPage::validationProblem(v).startsWith(u"Owner password can hold at most 32"_s));
    v.userPasswordEnabled = 1;
    v.userPassword = v.userConfirmation = QString(40, u'u');
    // Once the user password is on and 40 characters long, its message comes before the owner's.
    EXPECT_TRUE(SecurityPage::validationProblem(v).startsWith(u"User password can hold at most 32"_s));
}

TEST_F(SecurityPageTest, RefusalKeepsCommittedValuesAndNamesThePage)
{
    load();
    SecurityPage::WorkingValues v = page->working();
    v.userPasswordEnabled = 1;  // level 0 and empty fields: still refused
    page->setWorking(v);
    // A refused apply shows a single box captioned with the page's name and leaves the committed
    // switch at 0.
    EXPECT_FALSE(page->OnApply());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, u"PDF Security"_s);
    EXPECT_EQ(boxes.last().text, u"Please enter user password."_s);
    EXPECT_EQ(page->GetUserPasswordEnabled(), 0);
    // Cancel resets the working copy to the committed values.
    page->OnCancel();
    EXPECT_EQ(page->working().userPasswordEnabled, 0);
}

TEST(SecurityPageRules, PermissionSwitchesFollowLevelAndPasswordBoxes)
{
    // For each permission: level 0 disables them all, level 1 with both flags off disables them
    // all, level 1 with only the first flag set enables only non-extended ones, and level 2 with
    // only the second flag set enables them all.
    for (int p = 0; p < SecurityPage::kPermissionCount; ++p) {
        EXPECT_FALSE(SecurityPage::isPermissionEnabled(p, 0, true, true));
        EXPECT_FALSE(SecurityPage::isPermissionEnabled(p, 1, false, false));
        EXPECT_EQ(SecurityPage::isPermissionEnabled(p, 1, true, false), !SecurityPage::isExtendedPermission(p));
        EXPECT_TRUE(SecurityPage::isPermissionEnabled(p, 2, false, true));
    }
    // Print and CopyAndExtract are the basic permissions; Assemble and HighResolutionPrint are
    // extended ones.
    EXPECT_FALSE(SecurityPage::isExtendedPermission(SecurityPage::DisablePrint));
    EXPECT_FALSE(SecurityPage::isExtendedPermission(SecurityPage::DisableCopyAndExtract));
    EXPECT_TRUE(SecurityPage::isExtendedPermission(SecurityPage::DisableAssemble));
    EXPECT_TRUE(SecurityPage::isExtendedPermission(SecurityPage::DisableHighResolutionPrint));
}

}  // namespace
