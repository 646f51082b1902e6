#pragma once
// Opens a local file with the desktop's opener (xdg-open, found on PATH) and
// tells whether the desktop could show it. That is the opener's outcome, not
// merely that it started: xdg-open exits 3 when no program for the type is
// installed and 4 when the one it found failed, which is common for HTML on
// a desktop without a browser.
//
// Never blocks: the answer comes through the callback, on this object's
// thread, once the opener has ended (at once when there is none). An opener
// that keeps running has found a viewer (some wait for the viewer to close);
// its answer comes when it ends, a failure then still counts. Destroying this
// object ends openers still running (the viewers they started stay).
#include <QObject>
#include <QString>

#include <functional>

namespace tamvero::platform {

class DesktopOpener : public QObject {
    Q_OBJECT
public:
    // shown: the opener exited with status 0.
    using Outcome = std::function<void(bool shown)>;

    explicit DesktopOpener(QObject* parent = nullptr);
    ~DesktopOpener() override;

    // The opener's program name, looked up on PATH at each open.
    static QString programName();

    // Opens path (passed as one argument: never through a shell) and calls
    // outcome once with the result.
    void open(const QString& path, Outcome outcome);
};

}  // namespace tamvero::platform
