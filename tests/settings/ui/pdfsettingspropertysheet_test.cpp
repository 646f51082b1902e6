// The settings sheet and the General page's widget, offscreen.
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/ui/generalsettingspagewidget.h"
#include "settings/ui/pageoptionssettingspagewidget.h"
#include "settings/ui/pdfsettingspropertysheet.h"
#include "settings/ui/updownbuttons.h"
#include "support/isolatedxdg.h"
#include "support/pagekeystep.h"
#include "support/scriptedmessageboxes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using namespace tamvero::settings;
using namespace tamvero::settings::ui;

// Each test gets a loaded sheet whose General page reads the current folder and active list from
// the fixture's fields, so a test sets them before show.
class SettingsSheetTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        sheet = std::make_unique<CPDFSettingsPropertySheet>(*store);
        sheet->LoadAllSettings();
        // The lambdas read the fields each time they run, so values set after SetUp still count.
        sheet->GetGeneralPage().setCurrentFolderSource([this] { return browserFolder; });
        sheet->GetGeneralPage().setLastActiveFileListSource([this] { return activeList; });
        QDir(root()).mkpath(u"out"_s);
    }

    void TearDown() override
    {
        // The chooser is reset to empty so that a lambda capturing a test's locals does not
        // outlive the test.
        GeneralSettingsPageWidget::setFolderChooser({});
        sheet.reset();
        IsolatedXdgTest::TearDown();
    }

    GeneralSettingsPageWidget* general() const
    {
        return dynamic_cast<GeneralSettingsPageWidget*>(sheet->pageWidget(0));
    }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<CPDFSettingsPropertySheet> sheet;
    tamvero::test::ScriptedMessageBoxes boxes;
    QString browserFolder;
    // The file browser list is the default active list; one test switches to the build list.
    int activeList = kFileBrowserListId;
};

TEST_F(SettingsSheetTest, CaptionTabsAndButtons)
{
    EXPECT_EQ(sheet->windowTitle(), u"Settings"_s);
    // "&&" in a tab text shows one literal "&", since a single "&" would mark a mnemonic.
    const QStringList expected = {u"General"_s, u"Page Options"_s, u"Page Header && Footer"_s,
                                  u"PDF Document Info"_s, u"PDF Security"_s, u"PDF / Image Layout"_s,
                                  u"TIFF Options"_s, u"PDF Viewer Options"_s, u"Watermarks"_s,
                                  u"Font Embedding"_s, u"PDF Optimizing"_s};
    QStringList tabs;
    for (int i = 0; i < sheet->tabBar()->count(); ++i)
        tabs.append(sheet->tabBar()->tabText(i));
    EXPECT_EQ(tabs, expected);
    EXPECT_NE(sheet->buttonBox()->button(QDialogButtonBox::Ok), nullptr);
    EXPECT_NE(sheet->buttonBox()->button(QDialogButtonBox::Cancel), nullptr);
    // The button box has OK and Cancel but no Apply.
    EXPECT_EQ(sheet->buttonBox()->button(QDialogButtonBox::Apply), nullptr);
}

TEST_F(SettingsSheetTest, RefusingPageBecomesActiveFocusesTheFieldAndKeepsTheSheetOpen)
{
    sheet->show();
    sheet->activateWindow();
    QApplication::processEvents();
    ASSERT_NE(general(), nullptr);
    general()->setNameRadio()->click();
    general()->nameEdit()->setText(QString());
    // setActivePage leaves page 0 even though its name is empty; the check comes at accept.
    ASSERT_TRUE(sheet->setActivePage(4));
    EXPECT_EQ(sheet->activeIndex(), 4);

    // accept refuses, brings back page 0 and its tab, shows the box under the page's caption, and
    // focuses the empty field.
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->activeIndex(), 0);
    EXPECT_EQ(sheet->tabBar()->currentIndex(), 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, u"Please enter destination PDF file name."_s);
    EXPECT_EQ(boxes.last().caption, u"General Settings"_s);
    EXPECT_EQ(sheet->focusWidget(), general()->nameEdit());

    general()->nameEdit()->setText(u"Fixed"_s);
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->GetGeneralPage().GetDestinationFileName(), u"Fixed"_s);
    // Option 1 is the set-name choice clicked above.
    EXPECT_EQ(sheet->GetGeneralPage().GetDestinationFileNameOption(), 1);
    EXPECT_EQ(sheet->pageWidget(0), nullptr);  // page windows exist only while shown
}

TEST_F(SettingsSheetTest, CancelRestoresEditsAndTheNextShowingShowsCommittedValues)
{
    sheet->show();
    // Existing-file choice 2 and all-to-one are changed, then dropped by reject.
    general()->existingFileGroup()->button(2)->click();
    general()->allToOneRadio()->click();
    ASSERT_TRUE(sheet->setActivePage(1));
    sheet->reject();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->GetGeneralPage().GetWhenDestinationExistsOption(), 0);
    // Both the committed and the working value are back to 0.
    EXPECT_EQ(sheet->GetGeneralPage().working().existingFilePolicy, 0);

    sheet->setActivePage(0);
    // The next showing reloads the controls from the committed values.
    sheet->show();
    EXPECT_TRUE(general()->existingFileGroup()->button(0)->isChecked());
    EXPECT_TRUE(general()->oneToOneRadio()->isChecked());
    sheet->reject();
    // Cancelling shows no box.
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(SettingsSheetTest, GeneralControlsFollowTheirRules)
{
    browserFolder = root() + u"/out"_s;
    sheet->show();
    GeneralSettingsPageWidget* page = general();
    EXPECT_EQ(page->folderEdit()->text(), browserFolder);  // first showing proposes it
    EXPECT_TRUE(page->sameNameRadio()->isEnabled());
    EXPECT_FALSE(page->nameEdit()->isEnabled());
    EXPECT_FALSE(page->folderEdit()->isEnabled());
    EXPECT_FALSE(page->browseButton()->isEnabled());

    // All-to-one disables same name and switches to set name, which enables the name field.
    page->allToOneRadio()->click();
    EXPECT_FALSE(page->sameNameRadio()->isEnabled());
    EXPECT_TRUE(page->setNameRadio()->isChecked());
    EXPECT_TRUE(page->nameEdit()->isEnabled());

    page->setFolderRadio()->click();
    EXPECT_TRUE(page->folderEdit()->isEnabled());
    EXPECT_TRUE(page->browseButton()->isEnabled());
    QString askedTitle, askedInitial;
    // The chooser records its title and initial folder and answers root().
    GeneralSettingsPageWidget::setFolderChooser(
        [&](QWidget*, const QString& title, const QString& initial) {
            askedTitle = title;
            askedInitial = initial;
            return root();
        });
    page->browseButton()->click();
    EXPECT_EQ(askedTitle, u"Set destination PDF file path:"_s);
    // The initial folder is the one the edit held, the proposed browser folder.
    EXPECT_EQ(askedInitial, browserFolder);
    EXPECT_EQ(page->folderEdit()->text(), root());
    page->nameEdit()->setText(u"Joined"_s);
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    // Build mode 1 is all-to-one, and path option 1 is set-folder.
    EXPECT_EQ(sheet->GetGeneralPage().GetBuildMode(), 1);
    EXPECT_EQ(sheet->GetGeneralPage().GetDestinationPath(), root());
    EXPECT_EQ(sheet->GetGeneralPage().GetDestinationPathOption(), 1);
}

// With the build list active, set-folder is forced, same-folder is disabled, and at OK the folder
// is stored for the build list only, leaving the file browser's folder empty.
TEST_F(SettingsSheetTest, BuildListShowsItsFolderWithTheSourceFolderChoiceDisabled)
{
    activeList = kBuildListId;
    browserFolder = root() + u"/out"_s;
    sheet->show();
    EXPECT_TRUE(general()->setFolderRadio()->isChecked());
    EXPECT_FALSE(general()->sameFolderRadio()->isEnabled());
    EXPECT_TRUE(general()->folderEdit()->isEnabled());
    sheet->accept();
    EXPECT_EQ(sheet->GetGeneralPage().buildListFolder(), browserFolder);
    EXPECT_EQ(sheet->GetGeneralPage().fileBrowserFolder(), QString());
}

TEST_F(SettingsSheetTest, DoModalWithoutOwnerAnswersTheClosingButton)
{
    // The zero-delay timer fires once DoModal's loop runs; the button clicked decides what DoModal
    // returns.
    QTimer::singleShot(0, sheet.get(), [this] { sheet->buttonBox()->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(sheet->DoModal(nullptr), IDCANCEL);
    QTimer::singleShot(0, sheet.get(), [this] { sheet->buttonBox()->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(sheet->DoModal(nullptr), IDOK);
}

// A page widget with one numeric field, to drive the framework's field exchange.
class NumericPageWidget : public SettingsPageWidget {
public:
    // The edit is parented to the widget, so Qt deletes it with the widget.
    NumericPageWidget(SettingsPage& page) : SettingsPageWidget(page), edit(new QLineEdit(this)) {}
    // exchangeInteger parses the edit into value within 1–100 and returns false on refusal.
    bool storeToModel() override { return exchangeInteger(edit, value, 1, 100); }
    QLineEdit* edit;
    int value = 0;
};

TEST_F(SettingsSheetTest, FieldExchangeRefusesWithTheFrameworkTextUnderThePageCaption)
{
    // The page that owns the widget gives the caption of its boxes.
    SettingsPage& page = sheet->settings().GetSecurityPage();
    NumericPageWidget widget(page);
    int activations = 0;
    QObject::connect(&page, &SettingsPage::activationRequested, [&] { ++activations; });

    widget.edit->setText(u"abc"_s);
    EXPECT_FALSE(widget.storeToModel());
    EXPECT_EQ(boxes.last().text, u"Please enter an integer."_s);
    EXPECT_EQ(boxes.last().caption, u"PDF Security"_s);
    // On refusal the field's text is selected.
    EXPECT_EQ(widget.edit->selectedText(), u"abc"_s);
    widget.edit->setText(u"250"_s);
    EXPECT_FALSE(widget.storeToModel());
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 1 and 100."_s);
    // Each of the two refusals asks for the page to be activated once.
    EXPECT_EQ(activations, 2);
    widget.edit->setText(u" 42 "_s);
    // Spaces around the number are accepted.
    EXPECT_TRUE(widget.storeToModel());
    EXPECT_EQ(widget.value, 42);
}

TEST_F(SettingsSheetTest, CtrlTabAndCtrlPageKeysChangePagesFromInsideAPageAndKeepTheLeaveCheck)
{
    sheet->show();
    sheet->activateWindow();
    QApplication::processEvents();
    const int last = sheet->tabBar()->count() - 1;
    // Each step names the key, its modifiers and the expected tab. Ctrl+Shift+Tab arrives as
    // Backtab, and stepping wraps from 0 to the last tab and from the last back to 0.
    const tamvero::test::PageKeyStep steps[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, 2},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, 0},
        {"Ctrl+PgUp wraps", Qt::Key_PageUp, Qt::ControlModifier, last},
        {"Ctrl+Tab wraps", Qt::Key_Tab, Qt::ControlModifier, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The keys reach the sheet from a field that has the focus.
        QWidget* focus = sheet->focusWidget() ? sheet->focusWidget() : sheet.get();
        QTest::keyClick(focus, step.key, step.modifiers);
        EXPECT_EQ(sheet->activeIndex(), step.expected);
        EXPECT_EQ(sheet->tabBar()->currentIndex(), step.expected);
        // The new page's widget exists as soon as it becomes active.
        EXPECT_NE(sheet->pageWidget(step.expected), nullptr);
    }

    // A page that refuses to be left keeps the user there.
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    auto* options = dynamic_cast<PageOptionsSettingsPageWidget*>(sheet->pageWidget(1));
    ASSERT_NE(options, nullptr);
    QLineEdit* width = options->lengthEdit(PageOptionsSettingsPageWidget::Width);
    width->setText(u"abc"_s);
    width->setFocus();
    // "abc" in Width refuses leaving, so the page stays at 1 and one box appears.
    QTest::keyClick(width, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(sheet->activeIndex(), 1);
    EXPECT_EQ(sheet->tabBar()->currentIndex(), 1);
    ASSERT_EQ(boxes.count(), 1u);
    width->setText(u"100"_s);
    // Once the width is valid, the same key moves to tab 2.
    QTest::keyClick(width, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(sheet->activeIndex(), 2);
}

TEST(UpDownButtonsTest, UpperArrowAddsLowerSubtractsDownToTheLimit)
{
    QLineEdit edit(u"2"_s);
    // As the steps below show, the 1 acts as the lower limit.
    UpDownButtons buttons(&edit, 1);
    buttons.upButton()->click();
    EXPECT_EQ(edit.text(), u"3"_s);
    buttons.downButton()->click();
    buttons.downButton()->click();
    buttons.downButton()->click();
    // From 3, three down clicks give 2, 1, and 1 again.
    EXPECT_EQ(edit.text(), u"1"_s);
    edit.setText(u"x"_s);
    buttons.upButton()->click();
    // A text that is not a number is left unchanged.
    EXPECT_EQ(edit.text(), u"x"_s);
}

}  // namespace
