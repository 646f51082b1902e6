/*
 * Runs xdg-open as a child process for each open and turns its end into one yes-or-no callback.
 * Each process is scheduled for deletion once it answers, and the destructor kills those still
 * running.
 */
#include "platform/desktopopener.h"

#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace tamvero::platform {

namespace {

constexpr int kEndWaitMs = 2000;

}  // namespace

DesktopOpener::DesktopOpener(QObject* parent) : QObject(parent) {}

DesktopOpener::~DesktopOpener()
{
    // Disconnecting first keeps the kill from reaching the callbacks, so no outcome runs while the
    // opener is destroyed. Each kill waits at most 2000 ms.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kEndWaitMs);
        }
    }
}

QString DesktopOpener::programName() { return QStringLiteral("xdg-open"); }

void DesktopOpener::open(const QString& path, Outcome outcome)
{
    const QString program = QStandardPaths::findExecutable(programName());
    if (program.isEmpty()) {
        outcome(false);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments({path});
    // The opener's own messages are of no use to the user here; its exit
    // status says all.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // One answer, from whichever comes first: the end, or a start that failed.
    auto answer = std::make_shared<Outcome>(std::move(outcome));
    const auto reply = [process, answer](bool shown) {
        // exchange empties the shared callback before calling it, so a second signal for the same
        // process finds it empty and calls nothing.
        if (*answer)
            std::exchange(*answer, {})(shown);
        process->deleteLater();
    };
    connect(process, &QProcess::finished, this, [reply](int exitCode, QProcess::ExitStatus status) {
        reply(status == QProcess::NormalExit && exitCode == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [reply](QProcess::ProcessError error) {
        // Only a failed start answers here; for other errors the answer waits for finished.
        if (error == QProcess::FailedToStart)
            reply(false);
    });
    process->start();
}

}  // namespace tamvero::platform
