// The "Other Application..." chooser: searching narrows the list and picks
// the first match; OK and double-click choose, Cancel chooses nothing.
#include <QDialogButtonBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "browser/ui/applicationchooserdialog.h"

namespace tamvero::browser {
namespace {

// Three applications. Each id is the name in lower case with spaces turned into hyphens, plus
// ".desktop". For example, "Text Editor" becomes "text-editor.desktop", which the first test
// checks.
std::vector<DesktopApplication> applications()
{
    std::vector<DesktopApplication> apps;
    for (const char* name : {"Document Viewer", "Image Viewer", "Text Editor"}) {
        DesktopApplication app;
        app.id = QString::fromUtf8(name).toLower().replace(u' ', u'-') + QStringLiteral(".desktop");
        app.name = QString::fromUtf8(name);
        app.exec = QStringLiteral("true %f");
        apps.push_back(app);
    }
    return apps;
}

// Finds the dialog's single button box and returns its OK button.
QPushButton* okButton(const CApplicationChooserDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Counts rows that are not hidden. Searching hides rows that do not match rather than removing
// them.
int visibleRows(const QListWidget& list)
{
    int n = 0;
    for (int i = 0; i < list.count(); ++i)
        n += !list.item(i)->isHidden();
    return n;
}

TEST(ApplicationChooser, SearchNarrowsTheListAndOkChoosesTheSelectedApplication)
{
    CApplicationChooserDialog dialog(applications(), QStringLiteral("report.pdf"));
    EXPECT_EQ(visibleRows(*dialog.applicationList()), 3);
    EXPECT_FALSE(okButton(dialog)->isEnabled()) << "nothing chosen yet";

    // "viewer" matches two names. OK becomes enabled, so the first match was picked.
    dialog.searchField()->setText(QStringLiteral("viewer"));
    EXPECT_EQ(visibleRows(*dialog.applicationList()), 2);
    ASSERT_TRUE(okButton(dialog)->isEnabled());
    // "IMAGE" still finds "Image Viewer", so matching ignores case.
    dialog.searchField()->setText(QStringLiteral("IMAGE"));
    EXPECT_EQ(visibleRows(*dialog.applicationList()), 1);
    dialog.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(visibleRows(*dialog.applicationList()), 0);
    // With no match left, nothing is picked and OK is disabled.
    EXPECT_FALSE(okButton(dialog)->isEnabled());

    dialog.searchField()->setText(QStringLiteral("edit"));
    // "edit" picks only Text Editor, and clicking OK records it as the choice.
    okButton(dialog)->click();
    auto chosen = dialog.chosenApplication();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, u"text-editor.desktop");
}

TEST(ApplicationChooser, DoubleClickChoosesAndCancelChoosesNothing)
{
    CApplicationChooserDialog activated(applications(), QStringLiteral("a.pdf"));
    QListWidget* list = activated.applicationList();
    list->setCurrentRow(1);
    // Emits itemActivated directly, as a double-click on row 1 would.
    Q_EMIT list->itemActivated(list->item(1));
    ASSERT_TRUE(activated.chosenApplication());
    EXPECT_EQ(activated.chosenApplication()->name, u"Image Viewer");

    CApplicationChooserDialog cancelled(applications(), QStringLiteral("a.pdf"));
    cancelled.applicationList()->setCurrentRow(0);
    // Cancel leaves no choice even though a row is current.
    cancelled.reject();
    EXPECT_FALSE(cancelled.chosenApplication());

    // With no applications, accepting still chooses nothing.
    CApplicationChooserDialog empty({}, QStringLiteral("a.pdf"));
    empty.applicationList()->setCurrentRow(0);  // the "No applications" row cannot be chosen
    empty.accept();
    EXPECT_FALSE(empty.chosenApplication());
}

}  // namespace
}  // namespace tamvero::browser
