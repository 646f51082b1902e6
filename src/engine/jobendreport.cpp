#include "engine/jobendreport.h"

#include "platform/messagebox.h"

#include <QFileInfo>

namespace tamvero::engine {

namespace {

// The first lines of `lines` and a count of the others.
QString firstLines(const QStringList& lines)
{
    QStringList shown = lines.mid(0, JobEndReport::kLinesInText);
    const qsizetype more = lines.size() - shown.size();
    if (more > 0)
        shown.append(QStringLiteral("%1 more: see the details.").arg(more));
    return shown.join(u'\n');
}

// Every line, problems first, warnings as the list modes print them.
QStringList detailLines(const JobOutcome& outcome)
{
    QStringList lines = outcome.problems;
    for (const QString& warning : outcome.warnings)
        lines.append(QStringLiteral("warning: ") + warning);
    for (const QString& note : outcome.notes)
        lines.append(QStringLiteral("note: ") + note);
    return lines;
}

}  // namespace

bool JobEndReport::isComplete(const JobOutcome& outcome)
{
    // A source left out without a line of its own still counts against it.
    return !outcome.cancelled && outcome.problems.isEmpty() && !outcome.written.isEmpty()
           && outcome.sourcesDone == outcome.sources;
}

QString JobEndReport::keptText(const QStringList& written)
{
    if (written.isEmpty())
        return QStringLiteral("Nothing was kept: no PDF file was written.");
    QStringList names;
    for (qsizetype i = 0; i < written.size() && i < kFilesInText; ++i)
        names.append(u'"' + QFileInfo(written[i]).fileName() + u'"');
    const qsizetype more = written.size() - names.size();
    QString text = QStringLiteral("Kept: ") + names.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more PDF file%2").arg(more).arg(more == 1 ? QString() : QStringLiteral("s"));
    return text + u'.';
}

JobEndBox JobEndReport::compose(const JobOutcome& outcome)
{
    JobEndBox box;
    box.caption = outcome.caption;
    const QStringList lines = detailLines(outcome);
    box.details = lines.join(u'\n');
    if (isComplete(outcome)) {
        box.text = outcome.successText;
        box.type = platform::MB_OK | platform::MB_ICONINFORMATION;
        if (!lines.isEmpty()) {
            // Pages came with less than their sources hold, or a document
            // took another name: said, never hidden.
            box.text += QStringLiteral("\n\n") + firstLines(lines);
            if (!outcome.warnings.isEmpty())
                box.type = platform::MB_OK | platform::MB_ICONWARNING;
        }
        return box;
    }
    const QString count = outcome.countFormat.arg(outcome.sourcesDone).arg(outcome.sources);
    QString head;
    if (outcome.cancelled)
        head = outcome.cancelledText + u'\n' + count;
    else if (outcome.sourcesDone == 0 && outcome.written.isEmpty())
        head = outcome.nothingText + u'\n' + count;
    else
        head = outcome.finishedPrefix + count;
    box.text = head + u'\n' + keptText(outcome.written);
    if (!lines.isEmpty())
        box.text += QStringLiteral("\n\n") + firstLines(lines);
    box.type = platform::MB_OK | platform::MB_ICONWARNING;
    return box;
}

}  // namespace tamvero::engine
