#pragma once
// The warning lines of a job: what its sources lost on their way into its
// files although they were built (annotations left out or drawn into the
// page, a page tree that announces another count than it holds, a damaged
// image drawn as far as it goes). Every job, a build as each tool, collects
// them here, one printable line each, naming the source:
//   "<source>": page <n>: <what>   for a page of the source,
//   "<source>": <what>             for the source as a whole,
// or, for what the job's settings could not give (a font that stands in for
// the one a page header is set in), the setting:
//   <setting>: <what>
// A job's end box shows them (jobendreport.h), a list start writes each to
// its standard error (CTamveroManagerApp).
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace pdfengine {
class Context;
}

namespace tamvero::engine {

// `text` on one printable line: line breaks become spaces, other control
// characters (names taken from files may hold them) "?".
QString printableLine(const QString& text);

// A job's continue question after a source gave no page: `failure` ("Can't
// load PDF file "x"."), then the cause as the source's line gives it
// ("Reason: ..."; no line when the engine gave none), then `question`.
QString continueQuestionText(const QString& failure, const QString& reason, const QString& question);

// What a progress dialog shows while a finished document is closed and
// written to `target` ("Writing merged.pdf..."), builds and tools alike.
QString writingPhaseText(const QString& target);

// What the engine noted of one page of a source (0: of the source as a
// whole, or of its only page).
struct EngineWarning {
    int page = 0;
    std::string text;
    // The build source it is of, by its place in the build's list, where
    // that is not the source being noted (a page of an earlier source whose
    // line comes when the sheet it shares ends); -1: the source being noted.
    int sourceIndex = -1;
};

class JobWarnings {
public:
    // Keeps a line for each warning that says something.
    void note(const QString& source, const EngineWarning& warning);
    void note(const QString& source, const std::vector<EngineWarning>& warnings);
    // A line of the job itself, as it stands ("page header: ...").
    void noteJob(const QString& line);
    // What the engine noted of the source `document` just opened in `context`.
    void noteOpened(const QString& source, pdfengine::Context& context, int document);
    // What the job's files leave out of the source `document` of `context` as
    // a whole (named destinations whose pages they do not hold, outlines):
    // asked once, as its pages have all gone, before it is closed.
    void noteLeftOut(const QString& source, pdfengine::Context& context, int document);
    // What the engine noted of page `page` of `source` just placed in `context`.
    void notePlaced(const QString& source, int page, const pdfengine::Context& context);

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

}  // namespace tamvero::engine
