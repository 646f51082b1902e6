/*
 * Gives the program's fixed names and applies them, with the company name and the main icon, to
 * the application.
 */
#include "app/programidentity.h"

#include "app/appicons.h"
#include "platform/appidentity.h"

#include <QApplication>

namespace tamvero::app {

QString desktopEntryName() { return QStringLiteral("tamveromanager"); }

QString programName() { return QStringLiteral("TamveroManager"); }

// The names must be set before anything reads them, such as the profile store.
void applyProgramIdentity()
{
    QApplication::setOrganizationName(platform::companyName());
    QApplication::setApplicationName(programName());
    QGuiApplication::setDesktopFileName(desktopEntryName());
    QApplication::setWindowIcon(mainIcon());
}

}  // namespace tamvero::app
