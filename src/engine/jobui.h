#pragma once
// What the build job asks of its window. The job engine (CPDFConverterDialog)
// calls these from its worker thread; the window implements them on the GUI
// thread (platform/workerguicalls.h), and tests implement them with scripted
// answers. Message boxes go through platform/messagebox.h with messageOwner()
// as their owner.
#include "engine/destinationnaming.h"
#include "engine/tooljobs.h"

#include <QObject>
#include <QString>

namespace tamvero::engine {

class JobUi {
public:
    virtual ~JobUi() = default;
    // The owner of the job's message boxes (may be null).
    virtual QObject* messageOwner() const = 0;
    // The "Get New PDF File Name" dialog for an existing destination.
    virtual NewFileNameAnswer askNewFileName(const QString& existingFileName,
                                             bool overwriteDisabled) = 0;
    // The job has ended its work: leave the background, bring the windows
    // back (not in the list modes).
    virtual void endBackgroundMode(bool restoreWindows) = 0;
    // The file browser list should read its folder again.
    virtual void refreshFileList() = 0;
    // Opens a finished destination with the desktop's PDF viewer.
    virtual void openDestination(const QString& path) = 0;
    // The worker is done; the window may close and join it. Called last.
    virtual void jobDone() = 0;
    // "Enter PDF File Password" for a protected source PDF (runs the
    // dialog on the GUI thread; controls/enterpdffilepassworddialog.h).
    // Without a dialog the source counts as cancelled: it is not built.
    virtual OwnerPasswordAnswer askOwnerPassword(const QString& path)
    {
        Q_UNUSED(path);
        return {};
    }
};

}  // namespace tamvero::engine
