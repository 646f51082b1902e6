// TamveroManager: turns images and PDF pages into PDF documents.
#include "platform/appidentity.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(tamvero::platform::companyName());
    QApplication::setApplicationName(tamvero::platform::applicationTitle());
    QApplication::setApplicationDisplayName(QStringLiteral("Tamvero PDF Manager"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tamvero PDF Manager"));
    window.resize(1000, 700);
    window.show();
    return QApplication::exec();
}
