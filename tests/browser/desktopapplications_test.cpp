/*
 * Tests desktop entry handling. splitExecLine splits an Exec value into arguments, and
 * launchCommands turns an application and files into program-and-argument lists.
 * DesktopApplications gathers entries from data folders and mimeapps.list files to answer which
 * applications open a type or a file. The fixture writes entries into a user data folder, listed
 * before a system one, and a config folder for the mimeapps lists. It then builds the lookup for a
 * given list of desktop names. The expected results are id lists where a trailing star marks the
 * default application.
 */
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "browser/desktopapplications.h"
#include "support/isolatedxdg.h"

namespace tamvero::browser {
namespace {

TEST(ExecLineTest, SplitsByTheDesktopEntryQuotingRules)
{
    struct Case {
        QString exec;
        bool ok;
        QStringList arguments;
    };
    const Case cases[] = {
        {QStringLiteral("viewer  %f"), true, {QStringLiteral("viewer"), QStringLiteral("%f")}},
        {QStringLiteral("\"/opt/My Viewer/run\" -a \"x \\\"y\\\" \\\\ \\$HOME\""),
         true,
         {QStringLiteral("/opt/My Viewer/run"), QStringLiteral("-a"), QStringLiteral("x \"y\" \\ $HOME")}},
        {QStringLiteral("a\"b c\"d"), true, {QStringLiteral("ab cd")}},
        {QStringLiteral("viewer \"open"), false, {}},
        {QStringLiteral("   "), true, {}},
    };
    for (const Case& c : cases) {
        QStringList arguments;
        // The arguments are compared only when the split succeeds.
        EXPECT_EQ(splitExecLine(c.exec, &arguments), c.ok) << c.exec.toStdString();
        if (c.ok) {
            EXPECT_EQ(arguments, c.arguments) << c.exec.toStdString();
        }
    }
}

TEST(ExecLineTest, FilesBecomeArgumentsOfTheirOwn)
{
    const QStringList paths{QStringLiteral("/data/a b;rm -rf ~.pdf"), QStringLiteral("/data/c.pdf")};
    DesktopApplication app;
    app.name = QStringLiteral("Viewer");
    app.iconName = QStringLiteral("viewer-icon");
    app.entryPath = QStringLiteral("/usr/share/applications/viewer.desktop");
    struct Case {
        QString exec;
        std::vector<QStringList> commands;  // program first
    };
    // With %U each path becomes a file URL, and the space is encoded as %20. With %f or no file
    // code one process is started per file. %i becomes the two arguments --icon and the icon name,
    // %c the name, %k the entry path and %% a single %, and %d is dropped. An empty expected list
    // means no command is produced at all.
    const Case cases[] = {
        // All files in one process, as paths or as URLs.
        {QStringLiteral("viewer %F"), {{QStringLiteral("viewer"), paths[0], paths[1]}}},
        {QStringLiteral("viewer --new %U"),
         {{QStringLiteral("viewer"), QStringLiteral("--new"), QStringLiteral("file:///data/a%20b;rm%20-rf%20~.pdf"),
           QStringLiteral("file:///data/c.pdf")}}},
        // One file per process.
        {QStringLiteral("viewer %f"), {{QStringLiteral("viewer"), paths[0]}, {QStringLiteral("viewer"), paths[1]}}},
        // No file code: each file appended.
        {QStringLiteral("viewer -x"),
         {{QStringLiteral("viewer"), QStringLiteral("-x"), paths[0]}, {QStringLiteral("viewer"), QStringLiteral("-x"), paths[1]}}},
        // %i, %c, %k and %% expand; deprecated codes go.
        {QStringLiteral("viewer %i --title %c --from %k --scale 50%% %d %F"),
         {{QStringLiteral("viewer"), QStringLiteral("--icon"), QStringLiteral("viewer-icon"), QStringLiteral("--title"),
           QStringLiteral("Viewer"), QStringLiteral("--from"), app.entryPath, QStringLiteral("--scale"),
           QStringLiteral("50%"), paths[0], paths[1]}}},
        // A file name is never pasted into a longer argument.
        {QStringLiteral("sh -c \"viewer %f\""), {}},
        {QStringLiteral("viewer --file=%u"), {}},
        // A field code never becomes the program.
        {QStringLiteral("%f --x"), {}},
        {QStringLiteral("viewer \"unclosed"), {}},
    };
    // One application is reused, and only its Exec line changes from case to case.
    for (const Case& c : cases) {
        app.exec = c.exec;
        const std::vector<LaunchCommand> commands = launchCommands(app, paths);
        // The counts must match before commands are indexed.
        ASSERT_EQ(commands.size(), c.commands.size()) << c.exec.toStdString();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const QStringList argv = QStringList{commands[i].program} + commands[i].arguments;
            EXPECT_EQ(argv, c.commands[i]) << c.exec.toStdString();
        }
    }
}

class DesktopApplicationsTest : public test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        userData = dataHome();
        systemData = root() + QStringLiteral("/system-data");
        config = configHome();
    }
    // Writes a whole entry: a comment line, the Desktop Entry group with Type=Application, and a
    // trailing action group whose Exec must not replace the main one.
    void entry(const QString& dataFolder, const QString& relative, const QByteArray& body)
    {
        test::writeFile(dataFolder + QStringLiteral("/applications/") + relative,
                        "# comment\n[Desktop Entry]\nType=Application\n" + body + "\n[Desktop Action new]\nExec=ignored\n");
    }
    QStringList ids(const std::vector<DesktopApplication>& apps)
    {
        QStringList out;
        for (const DesktopApplication& app : apps)
            out << app.id + (app.isDefault ? QStringLiteral("*") : QString());
        return out;
    }
    // The user data folder comes first in the search list, so its entries replace system entries
    // with the same id. The desktop names choose the desktop-specific mimeapps list and the
    // OnlyShowIn checks.
    DesktopApplications make(QStringList desktops = {QStringLiteral("gnome")})
    {
        return DesktopApplications({userData, systemData}, {config}, desktops);
    }
    QString userData, systemData, config;
};

TEST_F(DesktopApplicationsTest, OrdersDefaultAddedAndDeclaredAndLeavesOutWhatMustNotShow)
{
    entry(systemData, QStringLiteral("viewer.desktop"), "Name=Viewer\nExec=true %U\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("alpha.desktop"), "Name=Alpha\nExec=true %f\nMimeType=application/x-pdf;text/plain;");
    entry(systemData, QStringLiteral("kde/reader.desktop"), "Name=Reader\nExec=true %f\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("added.desktop"), "Name=Added\nExec=true %f");
    entry(systemData, QStringLiteral("removed.desktop"), "Name=Removed\nExec=true %f\nMimeType=application/pdf;");
    // Never offered: masked by a hidden user entry, a program that is not
    // installed, a terminal program, another desktop's, not an application.
    entry(systemData, QStringLiteral("masked.desktop"), "Name=Masked\nExec=true %f\nMimeType=application/pdf;");
    entry(userData, QStringLiteral("masked.desktop"), "Name=Masked\nHidden=true");
    entry(systemData, QStringLiteral("missing.desktop"),
          "Name=Missing\nExec=no-such-program-tamvero %f\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("term.desktop"), "Name=Term\nExec=true %f\nTerminal=true\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("kdeonly.desktop"),
          "Name=KdeOnly\nExec=true %f\nOnlyShowIn=KDE;\nMimeType=application/pdf;");
    test::writeFile(systemData + QStringLiteral("/applications/link.desktop"),
                    "[Desktop Entry]\nType=Link\nName=Link\nURL=x\nMimeType=application/pdf;\n");
    test::writeFile(config + QStringLiteral("/mimeapps.list"),
                    "[Default Applications]\napplication/pdf=nothere.desktop;kde-reader.desktop;\n"
                    "[Added Associations]\napplication/pdf=added.desktop;\n"
                    "[Removed Associations]\napplication/pdf=removed.desktop;\n");

    // Expected order: the default first, then the added association, then the entries declaring
    // the type. The default is kde-reader.desktop, the id of kde/reader.desktop, because
    // nothere.desktop is not installed. The removed entry is absent, and reader is listed only
    // once.
    const DesktopApplications apps = make();
    EXPECT_EQ(ids(apps.applicationsFor(QStringLiteral("application/pdf"))),
              (QStringList{QStringLiteral("kde-reader.desktop*"), QStringLiteral("added.desktop"),
                           QStringLiteral("alpha.desktop"), QStringLiteral("viewer.desktop")}));
    // An alias of the type finds the same applications.
    EXPECT_EQ(ids(apps.applicationsFor(QStringLiteral("application/x-pdf"))).size(), 4);
    // A type derived from text/plain gets text/plain's applications after its own.
    EXPECT_EQ(ids(apps.applicationsFor(QStringLiteral("text/x-csrc"))), QStringList{QStringLiteral("alpha.desktop")});
    // No entry declares image/png, so the result is empty.
    EXPECT_TRUE(apps.applicationsFor(QStringLiteral("image/png")).empty());
    // The desktop named in OnlyShowIn sees its entry.
    EXPECT_TRUE(ids(make({QStringLiteral("kde")}).applicationsFor(QStringLiteral("application/pdf")))
                    .contains(QStringLiteral("kdeonly.desktop")));
}

TEST_F(DesktopApplicationsTest, DesktopSpecificListComesFirstAndUserEntriesWin)
{
    entry(systemData, QStringLiteral("viewer.desktop"), "Name=System Viewer\nExec=true %f\nMimeType=application/pdf;");
    entry(userData, QStringLiteral("viewer.desktop"), "Name=My Viewer\nExec=true --mine %f\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("other.desktop"), "Name=Other\nExec=true %f\nMimeType=application/pdf;");
    test::writeFile(config + QStringLiteral("/mimeapps.list"), "[Default Applications]\napplication/pdf=viewer.desktop\n");
    test::writeFile(config + QStringLiteral("/gnome-mimeapps.list"),
                    "[Default Applications]\napplication/pdf=other.desktop\n");
    const std::vector<DesktopApplication> apps = make().applicationsFor(QStringLiteral("application/pdf"));
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].id, u"other.desktop");
    EXPECT_TRUE(apps[0].isDefault);
    EXPECT_EQ(apps[1].name, u"My Viewer");
    EXPECT_EQ(apps[1].exec, u"true --mine %f");
}

TEST_F(DesktopApplicationsTest, ForFileUsesTheFileType)
{
    entry(systemData, QStringLiteral("files.desktop"), "Name=Files\nExec=true %U\nMimeType=inode/directory;");
    entry(systemData, QStringLiteral("pdf.desktop"), "Name=Pdf\nExec=true %U\nMimeType=application/pdf;");
    test::writeFile(root() + QStringLiteral("/doc.pdf"), "%PDF-1.4\n");
    const DesktopApplications apps = make();
    // The file's type comes from the file itself, and the root folder is matched as
    // inode/directory.
    EXPECT_EQ(ids(apps.applicationsForFile(root() + QStringLiteral("/doc.pdf"))), QStringList{QStringLiteral("pdf.desktop")});
    EXPECT_EQ(ids(apps.applicationsForFile(root())), QStringList{QStringLiteral("files.desktop")});
}

TEST_F(DesktopApplicationsTest, AllApplicationsAreTheRunnableListedEntriesByName)
{
    entry(systemData, QStringLiteral("viewer.desktop"), "Name=Viewer\nExec=true %U\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("editor.desktop"), "Name=editor\nExec=true %f");
    entry(userData, QStringLiteral("alpha.desktop"), "Name=Alpha\nExec=true");
    // Left out: a helper marked NoDisplay, a hidden entry, a missing program, a terminal program.
    entry(systemData, QStringLiteral("helper.desktop"), "Name=Helper\nExec=true %f\nNoDisplay=true\nMimeType=application/pdf;");
    entry(systemData, QStringLiteral("gone.desktop"), "Name=Gone\nExec=true\nHidden=true");
    entry(systemData, QStringLiteral("missing.desktop"), "Name=Missing\nExec=no-such-program-tamvero %f");
    entry(systemData, QStringLiteral("term.desktop"), "Name=Term\nExec=true %f\nTerminal=true");
    const DesktopApplications apps = make();
    // Names are ordered without regard to case: Alpha, editor, Viewer. A case-sensitive order
    // would put Viewer before editor. An entry with no MimeType is still listed.
    EXPECT_EQ(ids(apps.allApplications()), (QStringList{QStringLiteral("alpha.desktop"), QStringLiteral("editor.desktop"),
                                                        QStringLiteral("viewer.desktop")}));
    // A NoDisplay helper is still offered for the types it declares.
    EXPECT_EQ(ids(apps.applicationsFor(QStringLiteral("application/pdf"))).size(), 2);
}

}  // namespace
}  // namespace tamvero::browser
