#pragma once
// The message-box presenter of the running program: a standard QMessageBox
// with the requested buttons, icon, default button and an optional check
// box under the text. Install it once at start-up:
//   tamvero::controls::WidgetMessageBoxPresenter presenter;
//   tamvero::platform::installMessageBoxPresenter(&presenter);
#include "platform/messagebox.h"

class QObject;
class QWidget;

namespace tamvero::controls {

class WidgetMessageBoxPresenter : public platform::MessageBoxPresenter {
public:
    // Runs the box modally on the GUI thread. Esc and the close box press
    // the escape button (platform::messageBoxEscapeButton); the check state
    // is reported whichever button closed the box. Answers id 0 when there is
    // no widget application.
    platform::MessageBoxResult present(const platform::MessageBoxRequest& request) override;

    // The window a box opens centred on: the requested owner's window when
    // it is on screen (minimised counts), else the modal window, else the
    // active window; null when there is none (the box then opens centred
    // on the screen).
    static QWidget* boxOwner(QObject* requested);
};

// Installs a process-wide widget presenter (kept until the end of the
// process); answers the presenter it replaced.
platform::MessageBoxPresenter* installWidgetMessageBoxPresenter();

}  // namespace tamvero::controls
