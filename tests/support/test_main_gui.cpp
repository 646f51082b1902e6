// Test entry for suites that drive real widgets. They always run on the
// offscreen platform, whatever display the machine has.
#include "sysfile/openfilelimit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tamvero::sysfile::raiseOpenFileLimit();  // as the program does
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
