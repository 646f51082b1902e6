// TamveroManager: turns images and PDF pages into PDF documents.
#include "app/appicons.h"
#include "app/tamveromanagerapp.h"
#include "controls/widgetmessageboxpresenter.h"
#include "platform/appidentity.h"
#include "platform/terminationrequests.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(tamvero::platform::companyName());
    QApplication::setApplicationName(tamvero::platform::applicationTitle());
    QApplication::setApplicationDisplayName(QStringLiteral("Tamvero PDF Manager"));
    QApplication::setWindowIcon(tamvero::app::mainIcon());
    // The program ends when its main window's close path has run, not when
    // its last window closes: the main window stays hidden in some starts
    // and may sit in the notification area.
    QApplication::setQuitOnLastWindowClosed(false);
    tamvero::controls::installWidgetMessageBoxPresenter();

    tamvero::app::CTamveroManagerApp app(QCoreApplication::arguments());
    QObject::connect(&app, &tamvero::app::CTamveroManagerApp::finished, &application,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // SIGTERM (a session end, kill), SIGINT and SIGHUP end the program as
    // File > Exit does, after cancelling a running job.
    tamvero::platform::TerminationRequests terminationRequests;
    QObject::connect(&terminationRequests, &tamvero::platform::TerminationRequests::requested, &app,
                     [&app] { app.RequestTermination(); });
    QTimer::singleShot(0, &app, [&app] {
        if (!app.InitInstance())
            QCoreApplication::exit(app.ExitCode());
    });
    return QApplication::exec();
}
