#pragma once
// The corpus of real and deliberately broken PDF and PNG files (tests/corpus),
// and what each PDF of it is known to give.
#include <QString>

#include <map>

namespace tamvero::test {

// The corpus folder: $TAMVERO_CORPUS_DIR when set, else the folder the build
// was configured with (tests/corpus of the sources). A missing corpus fails
// the calling test and answers an empty text.
QString corpusDir();

// What opening one corpus PDF gives, as tests/data/corpus-outcomes.txt
// records it (the file explains the kinds).
struct CorpusOutcome {
    enum class Kind { Pages, Password, InfoOnly, Unreadable };
    Kind kind = Kind::Unreadable;
    int pages = -1;  // Pages, Password, InfoOnly: the page tree's count; -1 none
};

// Every line of the outcomes file by file name; fails the calling test on a
// missing file or a malformed line.
std::map<QString, CorpusOutcome> expectedCorpusOutcomes();

// "pages 3", "password 2", "info -1", "unreadable": the outcome as a line
// of the file writes it, for failure messages and comparisons.
QString outcomeText(const CorpusOutcome& outcome);

}  // namespace tamvero::test
