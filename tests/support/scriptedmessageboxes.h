#pragma once
// A message-box presenter for tests: answers boxes from a queue and records
// every box shown. It installs itself for its lifetime and restores the
// previous presenter afterwards:
//
//   tamvero::test::ScriptedMessageBoxes boxes;
//   boxes.answer(tamvero::platform::IDNO, /*check=*/true);
//   ... code under test shows a box ...
//   EXPECT_EQ(boxes.last().text, u"..."_s);
//
// Boxes arrive on the GUI thread like real ones, so a box asked from a
// worker needs the test's event loop to run. With the queue empty a box is
// answered with its default button (as if Enter was pressed), or as "could
// not be shown" after answerEmptyQueueAsNotShown(). A scripted answer that
// is not a button of the box fails the test.
#include "platform/messagebox.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace tamvero::test {

struct RecordedMessageBox {
    QString text;
    QString caption;
    QString detailedText;     // the lines offered below the text
    unsigned type = 0;
    platform::MessageBoxIcon icon = platform::MessageBoxIcon::None;
    std::vector<int> buttons;
    int defaultButton = 0;
    QString checkText;        // empty when the box had no check box
    bool initialCheck = false;
    bool shownOnGuiThread = false;
    int answer = 0;           // what the presenter answered
    bool answeredCheck = false;
};

class ScriptedMessageBoxes : public platform::MessageBoxPresenter {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Queues the answer of the next box: a button id (0: "could not be
    // shown") and the check box's state at closing.
    void answer(int id, bool check = false);
    void answerEmptyQueueAsNotShown(bool notShown = true);

    std::vector<RecordedMessageBox> shown() const;
    std::size_t count() const;
    // The last box shown; a default record when none was.
    RecordedMessageBox last() const;
    std::size_t pendingAnswers() const;
    void clear();

    platform::MessageBoxResult present(const platform::MessageBoxRequest& request) override;

private:
    struct Answer {
        int id;
        bool check;
    };
    mutable std::mutex m_mutex;
    std::deque<Answer> m_answers;
    std::vector<RecordedMessageBox> m_shown;
    bool m_emptyMeansNotShown = false;
    platform::MessageBoxPresenter* m_previous = nullptr;
};

}  // namespace tamvero::test
