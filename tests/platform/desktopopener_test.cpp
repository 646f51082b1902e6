// The desktop's opener, checked by its outcome: only an exit status of 0
// counts as shown (the help command's test walks the exit statuses and a
// missing opener); the path reaches it as one argument.
#include "platform/desktopopener.h"
#include "support/fakeopener.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using tamvero::platform::DesktopOpener;
using tamvero::test::FakeOpener;

namespace {

// Opens path and waits for the one answer; nullopt when none came.
std::optional<bool> openAndWait(DesktopOpener& opener, const QString& path)
{
    std::optional<bool> answer;
    int answers = 0;
    opener.open(path, [&](bool shown) {
        answer = shown;
        ++answers;
    });
    QDeadlineTimer deadline(30000);
    while (!answer && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_LE(answers, 1) << "one answer per open";
    return answer;
}

TEST(DesktopOpenerTest, APathReachesTheOpenerWholeAndAnOpenerThatDiesShowedNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Blanks, a quote, a dollar and a leading dash stay one argument, as
    // given (never through a shell).
    const QString path = dir.path() + QStringLiteral("/-user's guide $HOME.html");
    const struct {
        const char* opener;
        int exitCode;  // negative: killed by that signal
        bool shown;
    } rows[] = {
        {"opened", 0, true},
        {"killed", -9, false},
    };
    int folder = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opener);
        FakeOpener fake(dir.path() + QStringLiteral("/bin%1").arg(folder++), row.exitCode);
        DesktopOpener opener;
        EXPECT_EQ(openAndWait(opener, path), std::optional(row.shown));
        EXPECT_EQ(fake.arguments(), QStringList{path});
    }
}

}  // namespace
