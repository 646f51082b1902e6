#include "platform/messagebox.h"

#include "platform/questiongate.h"
#include "platform/workerguicalls.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace tamvero::platform {
namespace {

std::atomic<MessageBoxPresenter*> g_presenter{nullptr};

bool offers(unsigned type, int id)
{
    const std::vector<int> buttons = messageBoxButtons(type);
    return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

// The answer of a box that no one is asked; nothing when a person answers.
std::optional<MessageBoxResult> answerWithoutAsking(const MessageBoxRequest& request)
{
    switch (QuestionGate::answerer()) {
    case QuestionAnswerer::Person:
        return std::nullopt;
    case QuestionAnswerer::NoScreen:
        if (request.noScreenAnswer != 0)
            return MessageBoxResult{request.noScreenAnswer, request.checked};
        break;
    case QuestionAnswerer::Ending:
        break;
    }
    return MessageBoxResult{messageBoxRefusal(request.type), request.checked};
}

}  // namespace

std::vector<int> messageBoxButtons(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

MessageBoxIcon messageBoxIcon(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return MessageBoxIcon::Error;
    case MB_ICONQUESTION:
        return MessageBoxIcon::Question;
    case MB_ICONWARNING:
        return MessageBoxIcon::Warning;
    case MB_ICONINFORMATION:
        return MessageBoxIcon::Information;
    default:
        return MessageBoxIcon::None;
    }
}

int messageBoxDefaultButton(unsigned type)
{
    const std::vector<int> buttons = messageBoxButtons(type);
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int messageBoxEscapeButton(unsigned type)
{
    if (offers(type, IDCANCEL))
        return IDCANCEL;
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

int messageBoxRefusal(unsigned type)
{
    // The same buttons as Esc: each set's declining choice.
    return messageBoxEscapeButton(type);
}

MessageBoxPresenter* installMessageBoxPresenter(MessageBoxPresenter* presenter)
{
    return g_presenter.exchange(presenter, std::memory_order_acq_rel);
}

MessageBoxPresenter* messageBoxPresenter() { return g_presenter.load(std::memory_order_acquire); }

MessageBoxResult showMessageBox(const MessageBoxRequest& request)
{
    // Answered here, without a trip to the GUI thread, when no one can be
    // asked; asked again there, as the program may have begun to end
    // while the box waited for its turn.
    if (const std::optional<MessageBoxResult> answer = answerWithoutAsking(request))
        return *answer;
    MessageBoxResult result;
    // The presenter is looked up on the GUI thread, where it is installed
    // and removed, so it cannot go away while it shows the box.
    const bool asked = runOnGuiThread([&] {
        if (const std::optional<MessageBoxResult> answer = answerWithoutAsking(request))
            result = *answer;
        else if (MessageBoxPresenter* presenter = messageBoxPresenter())
            result = presenter->present(request);
    });
    // A box called off before it was shown (its worker is being ended)
    // declines: the worker must not take it for consent.
    if (!asked && hasGuiThread())
        result.id = messageBoxRefusal(request.type);
    return result;
}

MessageBoxResult askToContinue(const QString& text, const QString& caption, const QString& checkText,
                               QObject* owner)
{
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.type = MB_ICONWARNING | MB_YESNO;
    request.checkText = checkText;
    request.owner = owner;
    request.noScreenAnswer = IDYES;
    return showMessageBox(request);
}

int messageBox(const QString& text, const QString& caption, unsigned type, QObject* owner)
{
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.type = type;
    request.owner = owner;
    return showMessageBox(request).id;
}

int messageBoxWithDetails(const QString& text, const QString& detailedText, const QString& caption, unsigned type,
                          QObject* owner)
{
    MessageBoxRequest request;
    request.text = text;
    request.detailedText = detailedText;
    request.caption = caption;
    request.type = type;
    request.owner = owner;
    return showMessageBox(request).id;
}

}  // namespace tamvero::platform
