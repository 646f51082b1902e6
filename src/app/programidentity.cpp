#include "app/programidentity.h"

#include "app/appicons.h"
#include "platform/appidentity.h"

#include <QApplication>

namespace tamvero::app {

QString desktopEntryName() { return QStringLiteral("tamveromanager"); }

void applyProgramIdentity()
{
    QApplication::setOrganizationName(platform::companyName());
    QApplication::setApplicationName(platform::applicationTitle());
    QGuiApplication::setDesktopFileName(desktopEntryName());
    QApplication::setWindowIcon(mainIcon());
}

}  // namespace tamvero::app
