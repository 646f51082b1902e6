/*
 * Implements the scripted presenter. The constructor installs it and keeps the presenter it
 * replaced. present() records each request, then answers it from the head of the queue, or else
 * with the default button or as "not shown". The accessors read the same record and queue under
 * one mutex, so a test can inspect them from a thread other than the one presenting.
 */
#include "support/scriptedmessageboxes.h"

#include "platform/workerguicalls.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tamvero::test {

ScriptedMessageBoxes::ScriptedMessageBoxes()
    : m_previous(platform::installMessageBoxPresenter(this))
{
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    // Put back what was there, unless a later presenter replaced this one
    // and is still installed.
    if (platform::messageBoxPresenter() == this)
        platform::installMessageBoxPresenter(m_previous);
}

void ScriptedMessageBoxes::answer(int id, bool check)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back({id, check});
}

void ScriptedMessageBoxes::answerEmptyQueueAsNotShown(bool notShown)
{
    std::lock_guard lock(m_mutex);
    m_emptyMeansNotShown = notShown;
}

std::vector<RecordedMessageBox> ScriptedMessageBoxes::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

std::size_t ScriptedMessageBoxes::count() const
{
    std::lock_guard lock(m_mutex);
    return m_shown.size();
}

RecordedMessageBox ScriptedMessageBoxes::last() const
{
    std::lock_guard lock(m_mutex);
    return m_shown.empty() ? RecordedMessageBox{} : m_shown.back();
}

std::size_t ScriptedMessageBoxes::pendingAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

void ScriptedMessageBoxes::clear()
{
    std::lock_guard lock(m_mutex);
    m_answers.clear();
    m_shown.clear();
}

platform::MessageBoxResult ScriptedMessageBoxes::present(const platform::MessageBoxRequest& request)
{
    // The icon, buttons and default button come from request.type through the platform helpers, so
    // the record shows what a real box of that type would offer.
    RecordedMessageBox box;
    box.text = request.text;
    box.caption = request.caption;
    box.detailedText = request.detailedText;
    box.type = request.type;
    box.icon = platform::messageBoxIcon(request.type);
    box.buttons = platform::messageBoxButtons(request.type);
    box.defaultButton = platform::messageBoxDefaultButton(request.type);
    box.checkText = request.checkText;
    box.initialCheck = request.checked;
    box.shownOnGuiThread = platform::isGuiThread();

    platform::MessageBoxResult result;
    // The lock is taken only after the record is built, and it guards the queue and the list of
    // shown boxes.
    std::lock_guard lock(m_mutex);
    if (!m_answers.empty()) {
        const Answer next = m_answers.front();
        m_answers.pop_front();
        // Id 0 ("could not be shown") is accepted for any box. Any other id must be one of the
        // box's buttons, or the test fails, though the scripted id is still returned.
        if (next.id != 0 &&
            std::find(box.buttons.begin(), box.buttons.end(), next.id) == box.buttons.end()) {
            ADD_FAILURE() << "scripted answer " << next.id << " is not a button of the box \""
                          << request.text.toStdString() << "\" (type " << request.type << ")";
        }
        result.id = next.id;
        // A check state is reported only for a shown box that has a check box: answer(IDNO, true)
        // on a box with empty checkText gives checked false.
        result.checked = next.id != 0 && !request.checkText.isEmpty() && next.check;
    } else if (!m_emptyMeansNotShown) {
        result.id = box.defaultButton;
        result.checked = !request.checkText.isEmpty() && request.checked;
    }
    // Every box is recorded, whichever way it was answered.
    box.answer = result.id;
    box.answeredCheck = result.checked;
    m_shown.push_back(box);
    return result;
}

}  // namespace tamvero::test
