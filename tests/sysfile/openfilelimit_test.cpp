// The limit of open files: raised at start-up up to the hard limit and never
// lowered; commit groups take their size from it and leave it alone.

#include <algorithm>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/childprocess.h"
#include "sysfile/commitgroup.h"
#include "sysfile/openfilelimit.h"

using namespace tamvero::sysfile;

namespace {

rlim_t softLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

bool setSoftLimit(rlim_t soft)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = soft;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The steps of the child below; the first that fails is its exit status.
TAMVERO_CHILD_FUNCTION(checkLimitSteps)(const std::vector<std::string>&)
{
    rlimit start{};
    if (::getrlimit(RLIMIT_NOFILE, &start) != 0 || start.rlim_max < 256)
        return 10;
    if (!setSoftLimit(256))
        return 11;
    // A group of a process that kept a small limit is small, and the limit stays.
    const CommitGroup group;
    if (group.limits().most != 64 || softLimit() != 256)
        return 12;
    if (!raiseOpenFileLimit())
        return 13;
    const rlim_t raised = std::min<rlim_t>(kWantedOpenFiles, start.rlim_max);
    if (softLimit() != raised)
        return 14;
    const rlim_t share = (raised - 128) / 3;  // three groups open at once, 128 files kept for the rest
    if (CommitGroup::openFileBudget() != std::clamp<std::size_t>(share, 64, 1024))
        return 15;
    // A limit above the wanted one stays as it is.
    if (!setSoftLimit(start.rlim_max) || !raiseOpenFileLimit() || softLimit() != start.rlim_max)
        return 16;
    return 0;
}

}  // namespace

TEST(OpenFileLimitTest, RaisedUpToTheHardLimitNeverLoweredAndLeftAloneByGroups)
{
    // In a child: the limit is the whole process's.
    EXPECT_EQ(tamvero::test::runChild("checkLimitSteps"), tamvero::test::ChildEnd::exited(0))
        << "the first step that failed (see checkLimitSteps)";
}
