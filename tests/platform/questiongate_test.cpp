// The question gate: where no one can answer, a question answers for the
// absent user at once (a continue prompt lets the job go on, anything else
// refuses) and never reaches the presenter; once the program is ending,
// questions on screen close with their refusal and later ones refuse.
#include "platform/messagebox.h"
#include "platform/questiongate.h"
#include "support/scriptedmessageboxes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tamvero::platform;
using tamvero::test::ScriptedMessageBoxes;

namespace {

// Puts the gate back to "a person answers" whatever a test left.
class QuestionGateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QuestionGate::setEnding(false);
        QuestionGate::setNoScreen(false);
    }
};

MessageBoxResult plainBox(unsigned type)
{
    MessageBoxRequest request;
    request.text = QStringLiteral("Question?");
    request.caption = QStringLiteral("Test");
    request.type = type;
    request.checked = true;
    return showMessageBox(request);
}

MessageBoxResult continuePrompt()
{
    return askToContinue(QStringLiteral("Can't load \"x\".\nGo on?"), QStringLiteral("Test"),
                         QStringLiteral("Always skip"), nullptr);
}

}  // namespace

TEST_F(QuestionGateTest, WithoutAScreenEveryBoxAnswersAtOnceWithoutBeingShown)
{
    ScriptedMessageBoxes boxes;
    boxes.answer(IDNO);
    QuestionGate::setNoScreen(true);
    EXPECT_EQ(QuestionGate::answerer(), QuestionAnswerer::NoScreen);

    struct Row {
        const char* what;
        unsigned type;
        int answer;
    } rows[] = {
        {"Yes/No", MB_YESNO, IDNO},
        {"Yes/No/Cancel", MB_YESNOCANCEL, IDCANCEL},
        {"OK/Cancel", MB_OKCANCEL, IDCANCEL},
        {"OK", MB_OK, IDOK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const MessageBoxResult answer = plainBox(row.type | MB_ICONWARNING);
        EXPECT_EQ(answer.id, row.answer);
        EXPECT_TRUE(answer.checked);  // the check box stays as it was
    }
    // A continue prompt goes on with the next file: the run is not
    // cancelled for want of someone to say so.
    EXPECT_EQ(continuePrompt().id, IDYES);
    // Also from a worker, with no event loop running to carry it over.
    int fromWorker = 0;
    std::thread worker([&] { fromWorker = continuePrompt().id; });
    worker.join();
    EXPECT_EQ(fromWorker, IDYES);
    EXPECT_EQ(boxes.count(), 0u);

    QuestionGate::setNoScreen(false);
    EXPECT_EQ(continuePrompt().id, IDNO);  // a person answers again
    EXPECT_EQ(boxes.count(), 1u);
}

TEST_F(QuestionGateTest, AtTheEndOpenQuestionsCloseInnermostFirstAndLaterOnesRefuse)
{
    ScriptedMessageBoxes boxes;
    std::vector<std::string> closed;
    {
        QuestionGate::OpenQuestion outer([&] { closed.push_back("outer"); });
        QuestionGate::OpenQuestion inner([&] { closed.push_back("inner"); });
        {
            QuestionGate::OpenQuestion answered([&] { closed.push_back("answered"); });
        }
        EXPECT_EQ(QuestionGate::openCount(), 2);
        QuestionGate::setEnding(true);
        EXPECT_EQ(closed, (std::vector<std::string>{"inner", "outer"}));
        // Asked to end twice: nothing is closed twice.
        QuestionGate::setEnding(true);
        EXPECT_EQ(closed.size(), 2u);
    }
    EXPECT_EQ(QuestionGate::openCount(), 0);

    EXPECT_EQ(QuestionGate::answerer(), QuestionAnswerer::Ending);
    // The end wins over a missing screen: a continue prompt says No then.
    QuestionGate::setNoScreen(true);
    EXPECT_EQ(continuePrompt().id, IDNO);
    EXPECT_EQ(plainBox(MB_OKCANCEL).id, IDCANCEL);
    EXPECT_EQ(boxes.count(), 0u);
}
