#pragma once
// Who can answer the program's questions now. Every question a job or the
// program puts to a person (message boxes, the owner-password and new-name
// dialogs, the continue prompts, the tools' questions) asks the gate first:
//
//   Person    the question is shown and waits for its answer;
//   NoScreen  the program runs where no one sees its windows (Qt's
//             offscreen or minimal platform): the question is not shown and
//             answers at once with its answer for an absent user, the
//             refusal or the skip that lets a job go on, so that a run never
//             waits for input that cannot come;
//   Ending    the program was asked to end (a termination signal): the
//             question answers its refusal at once, and the questions on
//             screen when the program was asked to end were closed with
//             their refusal.
//
// A question on screen registers itself (OpenQuestion) with the way to
// close it, so that the end of the program can close it.
//
// The state is process-wide. answerer() may be read on any thread; the
// setters and OpenQuestion belong to the GUI thread.
#include <functional>

namespace tamvero::platform {

enum class QuestionAnswerer { Person, NoScreen, Ending };

class QuestionGate {
public:
    QuestionGate() = delete;

    static QuestionAnswerer answerer();
    static bool personAnswers() { return answerer() == QuestionAnswerer::Person; }

    // The platform shows no window: questions answer for an absent user.
    static void setNoScreen(bool noScreen);
    // true: closes every open question (each with its refusal) and answers
    // later ones with their refusal; false: questions are asked again (the
    // end of a test, or of the object that asked the program to end).
    static void setEnding(bool ending);

    // A question on screen for the life of this object. `close` ends it
    // with its refusal; it runs on the GUI thread, at most once, and only
    // while this object lives.
    class OpenQuestion {
    public:
        explicit OpenQuestion(std::function<void()> close);
        ~OpenQuestion();
        OpenQuestion(const OpenQuestion&) = delete;
        OpenQuestion& operator=(const OpenQuestion&) = delete;

    private:
        friend class QuestionGate;
        std::function<void()> m_close;
    };

    // How many questions are on screen now.
    static int openCount();
};

}  // namespace tamvero::platform
