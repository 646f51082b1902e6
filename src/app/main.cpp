// TamveroManager: turns images and PDF pages into PDF documents.
#include "app/displaychoice.h"
#include "app/fontwarmup.h"
#include "app/listmodenotices.h"
#include "app/programidentity.h"
#include "app/startphases.h"
#include "app/startupmode.h"
#include "app/tamveromanagerapp.h"
#include "controls/widgetmessageboxpresenter.h"
#include "controls/minimizedwindows.h"
#include "controls/topmostdialogs.h"
#include "controls/windowfit.h"
#include "platform/questiongate.h"
#include "platform/terminationrequests.h"
#include "sysfile/openfilelimit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// The start-up mode from the raw arguments, before Qt has read them: the
// arguments as Qt leaves them, without its options that name a platform or
// a display (they may come before the mode's word).
int startupModeOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument = argv[i];
        if (i > 0 && i + 1 < argc
            && (argument == "-platform" || argument == "--platform" || argument == "-display"
                || argument == "--display")) {
            ++i;
            continue;
        }
        arguments.append(QString::fromLocal8Bit(argument));
    }
    return tamvero::app::parseStartupCommandLine(arguments).mode;
}

// A sanitized build takes every end through the teardown, so that
// LeakSanitizer's check at the process's end covers the list starts' too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTeardownChecked = true;
#else
constexpr bool kTeardownChecked = false;
#endif

// A line for the person who started the program, before the application
// object can report anything.
void sayOnStandardError(const QString& line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    tamvero::app::markStartPhase("loading");
    // Before any thread starts: jobs that write many small files keep them
    // open until they are committed together.
    tamvero::sysfile::raiseOpenFileLimit();
    // A request to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT) that comes while
    // the program starts waits until the application object can take it,
    // so that a list start still reads its list and names its sources.
    tamvero::platform::TerminationRequests::installHandlers();
    // Qt ends the process inside the application object's construction when
    // its platform finds no display: decided here, before it is made.
    const int mode = startupModeOf(argc, argv);
    // A list start's standard error holds its own report.
    if (tamvero::app::isListMode(mode))
        tamvero::app::keepIdleQtNoticesOffStandardError();
    const tamvero::app::DisplayEnvironment displayEnvironment = tamvero::app::currentDisplayEnvironment(argc, argv);
    const tamvero::app::DisplayChoice display = tamvero::app::chooseDisplay(mode, displayEnvironment);
    if (display == tamvero::app::DisplayChoice::NoDisplay) {
        sayOnStandardError(tamvero::app::noDisplayText());
        return tamvero::app::CTamveroManagerApp::kExitFailed;
    }
    tamvero::app::DisplaySetup displaySetup(display, displayEnvironment, argv);
    // Beside the platform's start and the settings read, up to the first
    // window; it must have ended before the application object goes.
    tamvero::app::FontConfigurationWarmUp fontWarmUp;
    QApplication application(argc, argv);
    displaySetup.after(QGuiApplication::platformName());
    if (displaySetup.displayUnreachable()) {
        const bool goesOn = tamvero::app::isListMode(mode);
        sayOnStandardError(tamvero::app::unreachableDisplayText(displayEnvironment, goesOn));
        if (!goesOn)
            return tamvero::app::CTamveroManagerApp::kExitFailed;
    }
    fontWarmUp.platformReady();
    tamvero::app::markStartPhase("qt");
    tamvero::app::applyProgramIdentity();
    tamvero::app::markStartPhase("identity");
    // The program ends when its main window's close path has run, not when
    // its last window closes: the main window stays hidden in some starts
    // and may sit in the notification area.
    QApplication::setQuitOnLastWindowClosed(false);
    // Questions need a screen someone looks at. On a platform that shows no
    // window (offscreen, minimal) none could ever be answered: every
    // question (box, password or new-name dialog, continue prompt) then
    // answers at once for an absent user, and the list modes still report
    // every problem on stderr.
    const QString platformName = QGuiApplication::platformName();
    tamvero::platform::QuestionGate::setNoScreen(platformName == QLatin1StringView("offscreen")
                                                 || platformName == QLatin1StringView("minimal"));
    tamvero::controls::installWidgetMessageBoxPresenter();
    // Every window and dialog opens at the size of its contents, on screen.
    tamvero::controls::installWindowFitter();
    // Dialogs and boxes open above a window that stays on top.
    tamvero::controls::installTopmostDialogKeeper();
    // A minimised window stays minimised while its contents change.
    tamvero::controls::installMinimizedWindowKeeper();

    tamvero::app::CTamveroManagerApp app(QCoreApplication::arguments());
    tamvero::app::markStartPhase("profile");
    QObject::connect(&app, &tamvero::app::CTamveroManagerApp::finished, &application,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // SIGTERM (a session end, kill), SIGINT, SIGHUP and SIGQUIT end the
    // program as File > Exit does, after cancelling a running job.
    tamvero::platform::TerminationRequests terminationRequests;
    QObject::connect(&terminationRequests, &tamvero::platform::TerminationRequests::requested, &app,
                     [&app] { app.RequestTermination(); });
    QTimer::singleShot(0, &app, [&app, &terminationRequests, &fontWarmUp] {
        // A request that came during the start is known before it goes on.
        terminationRequests.readPending();
        fontWarmUp.wait();
        tamvero::app::markStartPhase("fonts");
        if (!app.InitInstance())
            QCoreApplication::exit(app.ExitCode());
    });
    const int exitCode = QApplication::exec();
    // Qt's font list is never filled while the application object goes.
    fontWarmUp.wait();
    // A requested end and the end of a list start end here, their close
    // path run: the jobs have ended (joined, their documents committed to
    // disk) and removed their provisional files, the kept documents are
    // named, the report is said and the profile saved. What is left is the
    // teardown of the windows, Qt and the engine's state, which saves
    // nothing and costs hundreds of milliseconds on a loaded machine (and
    // a JPEG 2000 decode that a stop left to finish alone would run on
    // meanwhile), and a list start's caller waits for it: the process ends
    // at once, its standard streams flushed.
    if (app.IsEnding() || (tamvero::app::isListMode(mode) && app.IsFinished() && !kTeardownChecked)) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
