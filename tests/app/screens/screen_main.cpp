// Entry of the suite that opens the program's windows on a screen of a
// given size: TAMVERO_TEST_SCREEN="WIDTHxHEIGHT" or "WIDTHxHEIGHT@SCALE"
// (device pixels and Qt's scale factor) makes the offscreen platform's one
// screen that size; without it the platform's default screen is used. The
// windows are fitted to the screen as in the program.
#include "controls/windowfit.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QByteArray platform = QByteArrayLiteral("offscreen");
    QTemporaryFile config;
    const QString screen = QString::fromLocal8Bit(qgetenv("TAMVERO_TEST_SCREEN"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^(\d+)x(\d+)(?:@(\d+))?$)")).match(screen);
    if (match.hasMatch() && config.open()) {
        config.write(QStringLiteral(R"({"screens":[{"name":"test","x":0,"y":0,"width":%1,"height":%2,)"
                                    R"("logicalDpi":96}]})")
                         .arg(match.captured(1), match.captured(2))
                         .toUtf8());
        config.flush();
        platform += ":configfile=" + config.fileName().toLocal8Bit();
        if (!match.captured(3).isEmpty())
            qputenv("QT_SCALE_FACTOR", match.captured(3).toLatin1());
    }
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    tamvero::controls::installWindowFitter();
    return RUN_ALL_TESTS();
}
