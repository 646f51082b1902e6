// Test entry for suites that need no widgets: a QCoreApplication so that
// queued calls, timers and QStandardPaths behave as in the program.
#include "support/childprocess.h"
#include "sysfile/openfilelimit.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A child a test started (see childprocess.h) runs its function alone.
    if (const std::optional<int> childStatus = tamvero::test::runChildIfAsked(argc, argv))
        return *childStatus;
    ::testing::InitGoogleTest(&argc, argv);
    tamvero::sysfile::raiseOpenFileLimit();  // as the program does
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
