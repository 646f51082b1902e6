/*
 * Gathers warnings from the PDF engine and the job as single printable lines, each naming its
 * source and, when known, its page. The note overloads format engine warnings, and noteOpened,
 * noteLeftOut and notePlaced fetch the context's current warning text for a document or placed
 * page. The free helpers build message and progress texts.
 */
#include "engine/jobwarnings.h"

#include "pdfengine/context.h"
#include "platform/pathutil.h"

namespace tamvero::engine {

QString printableLine(const QString& text)
{
    QString line = text;
    // Newlines become spaces first, so a multi-line reason stays one line; other control
    // characters become '?', then simplified() trims the text and collapses whitespace runs.
    line.replace(u'\n', u' ');
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return line.simplified();
}

QString continueQuestionText(const QString& failure, const QString& reason, const QString& question)
{
    if (reason.isEmpty())
        return failure + u'\n' + question;
    return failure + QStringLiteral("\nReason: ") + printableLine(reason) + u'\n' + question;
}

QString writingPhaseText(const QString& target)
{
    return QStringLiteral("Writing %1...").arg(platform::fileNamePart(target));
}

void JobWarnings::note(const QString& source, const EngineWarning& warning)
{
    // An empty engine text means no warning, so no line is added.
    if (warning.text.empty())
        return;
    const QString what = QString::fromStdString(warning.text);
    // Page 3 gives "\"a.pdf\": page 3: text"; page 0 leaves the page out.
    m_lines.append(printableLine(warning.page > 0
                                     ? QStringLiteral("\"%1\": page %2: %3").arg(source, QString::number(warning.page), what)
                                     : QStringLiteral("\"%1\": %2").arg(source, what)));
}

void JobWarnings::noteJob(const QString& line)
{
    if (!line.isEmpty())
        m_lines.append(printableLine(line));
}

void JobWarnings::note(const QString& source, const std::vector<EngineWarning>& warnings)
{
    for (const EngineWarning& warning : warnings)
        note(source, warning);
}

void JobWarnings::noteOpened(const QString& source, pdfengine::Context& context, int document)
{
    note(source, EngineWarning{0, context.pdiSourceWarning(document)});
}

void JobWarnings::noteLeftOut(const QString& source, pdfengine::Context& context, int document)
{
    note(source, EngineWarning{0, context.pdiLeftOutWarning(document)});
}

void JobWarnings::notePlaced(const QString& source, int page, const pdfengine::Context& context)
{
    note(source, EngineWarning{page, context.pageImportWarning()});
}

}  // namespace tamvero::engine
