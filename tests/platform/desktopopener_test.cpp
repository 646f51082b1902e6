// The desktop's opener, checked by its outcome: only an exit status of 0
// counts as shown; an opener that is missing, reports a failure or dies
// does not.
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

TEST(DesktopOpenerTest, OnlyASuccessfulOpenerCountsAsShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path with blanks, quotes and a dollar reaches the opener as one argument.
    const QString path = dir.path() + QStringLiteral("/user's guide $HOME.html");
    const struct {
        const char* opener;
        std::optional<int> exitCode;  // nullopt: no opener on PATH
        bool shown;
    } rows[] = {
        {"opened", 0, true},
        {"no program for the type", 3, false},
        {"the program failed", 4, false},
        {"no opener at all", std::nullopt, false},
    };
    int folder = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opener);
        const QString bin = dir.path() + QStringLiteral("/bin%1").arg(folder++);
        FakeOpener fake = row.exitCode ? FakeOpener(bin, *row.exitCode) : FakeOpener::none(bin);
        DesktopOpener opener;
        EXPECT_EQ(openAndWait(opener, path), std::optional(row.shown));
        if (row.exitCode) {
            EXPECT_EQ(fake.arguments(), QStringList{path});
        }
    }
}

}  // namespace
