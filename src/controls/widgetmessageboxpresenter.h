#pragma once
// The message-box presenter of the running program: a standard QMessageBox
// with the requested buttons, icon, default button and an optional check
// box under the text. Install it once at start-up:
//   tamvero::controls::WidgetMessageBoxPresenter presenter;
//   tamvero::platform::installMessageBoxPresenter(&presenter);
#include "platform/messagebox.h"

namespace tamvero::controls {

class WidgetMessageBoxPresenter : public platform::MessageBoxPresenter {
public:
    // Runs the box modally on the GUI thread. Esc and the close box press
    // the escape button (platform::messageBoxEscapeButton); the check state
    // is reported whichever button closed the box. Answers id 0 when there is
    // no widget application.
    platform::MessageBoxResult present(const platform::MessageBoxRequest& request) override;
};

// Installs a process-wide widget presenter (kept until the end of the
// process); answers the presenter it replaced.
platform::MessageBoxPresenter* installWidgetMessageBoxPresenter();

}  // namespace tamvero::controls
