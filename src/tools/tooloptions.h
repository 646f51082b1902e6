#pragma once
// The options of one PDF tool (the "&Options" dialog of its page), each held
// twice: committed (what the page copies at a start and the job uses) and
// working (what the dialog's controls show). "&Ok" checks the working
// values and commits them, "&Cancel" puts them back to the committed ones,
// and closing the dialog otherwise changes neither. Nothing of this is
// stored: every run of the program starts from the defaults.
#include "tools/toolchecks.h"

#include <QString>

namespace tamvero::tools {

// The bounds of every number field of the options dialogs.
inline constexpr int kMinOptionNumber = 1;
inline constexpr int kMaxOptionNumber = 9999999;

// Every option a tool may have; each tool uses its own subset.
struct ToolOptionValues {
    // Secured sources: 0 ask for each, 1 apply ownerPassword.
    int passwordMode = 0;
    QString ownerPassword;
    QString confirmation;
    // Splitter: 0 a number of parts, 1 a number of pages in each part.
    int splitMode = 0;
    int partCount = 1;
    int pagesPerPart = 1;
    // Splitter: 0 whole source, 1 firstPage..lastPage. Extractor and
    // remover: 0 firstPage..lastPage, 1 the page choice, 2 the page-number
    // list.
    int rangeMode = 0;
    int firstPage = 1;
    int lastPage = 1;
    // Extractor: 0 all, 1 first, 2 last, 3 odd, 4 even pages. Remover:
    // 0 first, 1 last, 2 odd, 3 even pages.
    int pageChoice = 0;
    // Extractor: 0 one file per page, 1 all taken pages into one file.
    int extractionMode = 1;
    QString pageNumbers;

    friend bool operator==(const ToolOptionValues&, const ToolOptionValues&) = default;
};

// The starting values of a tool.
ToolOptionValues defaultToolOptions(ToolKind kind);

// The arrows of a number field: a negative delta (up) adds 1, any other
// delta subtracts 1 from values of 2 or more. There is no upper bound: the
// next "&Ok" refuses a value above kMaxOptionNumber.
int stepOptionNumber(int value, int delta);

// The number fields a tool's dialog has, in the order they are checked.
enum class OptionNumberField { None, FirstPage, LastPage, PartCount, PagesPerPart };

class ToolOptions {
public:
    explicit ToolOptions(ToolKind kind);

    ToolKind kind() const { return m_kind; }
    const ToolOptionValues& committed() const { return m_committed; }
    const ToolOptionValues& working() const { return m_working; }
    void setWorking(const ToolOptionValues& values) { m_working = values; }

    // "&Ok": every number field within kMinOptionNumber..kMaxOptionNumber
    // (*field names the first that is not), then in password mode 1 the
    // password pair; on success commits and answers nothing. In password
    // mode 0 the working password pair goes back to the committed one, so
    // text typed there is dropped.
    ToolCheck commitWorking(OptionNumberField* field = nullptr);
    // "&Cancel".
    void revertWorking() { m_working = m_committed; }

    // What the job reads.
    int GetPasswordMode() const { return m_committed.passwordMode; }
    QString GetOwnerPassword() const { return m_committed.ownerPassword; }

private:
    ToolKind m_kind;
    ToolOptionValues m_committed;
    ToolOptionValues m_working;
};

}  // namespace tamvero::tools
