// Test entry for suites that drive real widgets. They always run on the
// offscreen platform, whatever display the machine has.
#include "support/childprocess.h"
#include "sysfile/openfilelimit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A child a test started (see childprocess.h) runs its function alone.
    if (const std::optional<int> childStatus = tamvero::test::runChildIfAsked(argc, argv))
        return *childStatus;
    ::testing::InitGoogleTest(&argc, argv);
    tamvero::sysfile::raiseOpenFileLimit();  // as the program does
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
