#pragma once
// How the process was started: a normal start, or one of the starts that the
// file manager's context menu makes (build a hand-off list one to one or all
// into one, or show the PDF settings only).
#include <QString>
#include <QStringList>

namespace tamvero::app {

// The start-up mode codes; other parts of the program compare against them.
enum StartupMode : int {
    kStartupNormal = 1424,
    kStartupListOneToOne = 1426,
    kStartupListAllToOne = 1428,
    kStartupSettingsOnly = 1430,
};

// The switch words, compared exactly (case-sensitive, whole argument).
inline constexpr char16_t kSwitchListOneToOne[] = u"TamveroExt_ShlInvoke_FileList_OneToOne";
inline constexpr char16_t kSwitchListAllToOne[] = u"TamveroExt_ShlInvoke_FileList_AllToOne";
inline constexpr char16_t kSwitchSettingsOnly[] = u"TamveroExt_ShlInvoke_PDFSettings";

struct ParsedCommandLine {
    StartupMode mode = kStartupNormal;
    // The hand-off list path of the two list modes; empty otherwise, and
    // empty when the switch came without a path.
    QString listPath;
};

// arguments as QCoreApplication::arguments() gives them (program first).
// Argument 1 decides the mode; anything but the three switch words is a
// normal start. Arguments after the ones a mode uses are ignored.
ParsedCommandLine parseStartupCommandLine(const QStringList& arguments);

bool isListMode(int mode);

}  // namespace tamvero::app
