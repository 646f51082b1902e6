/*
 * Finds the corpus folder and reads the table of what each corpus PDF is expected to give.
 * corpusDir prefers the environment over the folder fixed at build time and fails the calling test
 * when either of pdf/ or png/ is missing. expectedCorpusOutcomes parses lines of a name, a tab and
 * an outcome, and outcomeText writes an outcome back in that form. Both use the one kKindWords
 * table, so a parsed outcome and its text use the same words.
 */
#include "support/corpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace tamvero::test {

QString corpusDir()
{
    // A set variable wins even when it is empty.
    const QString configured = qEnvironmentVariableIsSet("TAMVERO_CORPUS_DIR")
                                   ? qEnvironmentVariable("TAMVERO_CORPUS_DIR")
                                   : QString::fromUtf8(TAMVERO_CORPUS_DIR);
    if (!QFileInfo(configured + QStringLiteral("/pdf")).isDir() || !QFileInfo(configured + QStringLiteral("/png")).isDir()) {
        ADD_FAILURE() << "no corpus at " << configured.toStdString()
                      << " (pdf/ and png/ expected); TAMVERO_CORPUS_DIR names another folder";
        return {};
    }
    return QDir(configured).absolutePath();
}

namespace {

// Each kind's word as a line of the outcomes file spells it.
constexpr std::pair<CorpusOutcome::Kind, const char*> kKindWords[] = {
    {CorpusOutcome::Kind::Pages, "pages"},
    {CorpusOutcome::Kind::Password, "password"},
    {CorpusOutcome::Kind::InfoOnly, "info"},
    {CorpusOutcome::Kind::Unreadable, "unreadable"},
};

}  // namespace

QString outcomeText(const CorpusOutcome& outcome)
{
    for (const auto& [kind, word] : kKindWords) {
        if (kind == outcome.kind) {
            const QString text = QString::fromLatin1(word);
            // For example Pages with 3 gives "pages 3", and Unreadable gives "unreadable" with no
            // count.
            return kind == CorpusOutcome::Kind::Unreadable ? text : text + u' ' + QString::number(outcome.pages);
        }
    }
    return {};
}

std::map<QString, CorpusOutcome> expectedCorpusOutcomes()
{
    const QString path = QStringLiteral(TAMVERO_TEST_DATA_DIR "/corpus-outcomes.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    std::map<QString, CorpusOutcome> outcomes;
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        ++lineNumber;
        // Skipped lines still count toward lineNumber, so failure messages point at the file's
        // real line.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        const QStringList words = fields.value(1).split(u' ');
        CorpusOutcome outcome;
        bool known = false;
        // The words are distinct, so at most one entry matches even though the loop runs on.
        for (const auto& [kind, word] : kKindWords) {
            if (words.value(0) == QLatin1StringView(word)) {
                outcome.kind = kind;
                known = true;
            }
        }
        // "unreadable" must stand alone and every other kind needs exactly one count: "pages"
        // alone or "unreadable 2" fails.
        bool numbered = outcome.kind == CorpusOutcome::Kind::Unreadable ? words.size() == 1 : words.size() == 2;
        // toInt clears numbered on text that is not a number, such as "pages x"; "info -1" parses
        // to -1.
        if (numbered && outcome.kind != CorpusOutcome::Kind::Unreadable)
            outcome.pages = words.value(1).toInt(&numbered);
        // A repeated name is reported and the first line's outcome kept.
        if (fields.size() != 2 || !known || !numbered || outcomes.count(fields[0]) != 0) {
            ADD_FAILURE() << path.toStdString() << ":" << lineNumber << ": malformed line \"" << line.toStdString()
                          << '"';
            continue;
        }
        outcomes[fields[0]] = outcome;
    }
    return outcomes;
}

}  // namespace tamvero::test
