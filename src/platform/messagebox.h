#pragma once
// Message boxes, callable from any thread. The caller describes the box
// with the program's type bits (buttons, icon, default button) and gets the
// pressed button's id back. A presenter installed at start-up shows the box
// on the GUI thread (the widget presenter in controls); a box asked from a
// worker hops to the GUI thread and the worker waits for the answer (see
// workerguicalls.h for the rule that goes with it). Tests install a scripted
// presenter instead (tests/support/scriptedmessageboxes.h).
//
// A box is a question (questiongate.h): where no one can answer it (no
// screen) it is not shown and answers the request's noScreenAnswer at once;
// once the program is ending it answers its refusal (messageBoxRefusal:
// Cancel, No or Abort), and so does a box of a worker whose questions were
// called off (WorkerGuiCalls). With no presenter installed, or no
// application object, the box cannot be shown and answers 0, as the
// platform's message box does on failure.
#include <QObject>
#include <QString>

#include <vector>

namespace tamvero::platform {

// Button sets (type & MB_TYPEMASK).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons (type & MB_ICONMASK).
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button (type & MB_DEFMASK): the first, second or third button.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Button ids answered by a box; 0 when the box could not be shown.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class MessageBoxIcon { None, Error, Question, Warning, Information };

// The box's buttons, left to right, as ids (an unknown button set counts
// as MB_OK).
std::vector<int> messageBoxButtons(unsigned type);
MessageBoxIcon messageBoxIcon(unsigned type);
// The default button's id; the first button when the default names a
// button the set lacks.
int messageBoxDefaultButton(unsigned type);
// The button that Esc and the close box press: Cancel when offered, OK on
// an OK-only box, No on Yes/No, Abort on Abort/Retry/Ignore.
int messageBoxEscapeButton(unsigned type);
// The declining answer used when a box cannot be shown and the caller must
// not take silence for consent: Cancel when offered, No on Yes/No, Abort on
// Abort/Retry/Ignore, OK on an OK-only box (nothing to decline).
int messageBoxRefusal(unsigned type);

// One box to show.
struct MessageBoxRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK;
    // Lines the box offers below its text for reading and copying (one a
    // line, shown on request); empty for none.
    QString detailedText;
    // Text of a check box under the message; empty for none.
    QString checkText;
    // The check box's state when the box opens.
    bool checked = false;
    // The window the box belongs to (a QWidget for the widget presenter);
    // null for the active window.
    QObject* owner = nullptr;
    // The answer where no one can be asked (no screen): 0 for the refusal;
    // a prompt whose Yes lets the job go on with the next file names it.
    int noScreenAnswer = 0;
};

struct MessageBoxResult {
    int id = 0;            // pressed button, 0 when the box was not shown
    bool checked = false;  // the check box's state when the box closed
};

// Shows boxes. Called on the GUI thread only, one box per call (a call may
// run a nested event loop, so calls can nest).
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual MessageBoxResult present(const MessageBoxRequest& request) = 0;
};

// Installs the presenter (not owned; null removes it) and answers the one it
// replaces. Install and remove on the GUI thread, while no box is open.
MessageBoxPresenter* installMessageBoxPresenter(MessageBoxPresenter* presenter);
MessageBoxPresenter* messageBoxPresenter();

// Shows the box through the installed presenter, from any thread.
MessageBoxResult showMessageBox(const MessageBoxRequest& request);

// A job's continue prompt (a warning with Yes and No and a check box): Yes
// goes on with the next file or page, No cancels the job, and the check
// box skips further failures of the kind. Where no one can be asked it
// answers Yes, so that the run goes on; once the program is ending, No.
MessageBoxResult askToContinue(const QString& text, const QString& caption, const QString& checkText,
                               QObject* owner);

// The plain message box: the pressed button's id (IDOK, IDYES, ...), or 0
// when it cannot be shown.
int messageBox(const QString& text, const QString& caption, unsigned type = MB_OK,
               QObject* owner = nullptr);
// The same with lines offered below the text (MessageBoxRequest::detailedText).
int messageBoxWithDetails(const QString& text, const QString& detailedText, const QString& caption,
                          unsigned type = MB_OK, QObject* owner = nullptr);

}  // namespace tamvero::platform
