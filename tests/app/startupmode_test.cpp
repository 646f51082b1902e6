/*
 * Checks parseStartupCommandLine against a table of argument lists, each giving the mode and list
 * path it must yield. Only the argument right after the program name picks the mode, and only when
 * it matches a switch exactly: other case, a trailing blank or a switch in a later place gives a
 * normal start. A list mode takes the next argument as its path, keeps an empty path when there is
 * none and ignores anything after it. The settings-only mode ignores every later argument.
 */
#include "app/startupmode.h"

#include <gtest/gtest.h>

using namespace tamvero::app;

namespace {

// One table row: the name doubles as the generated test name, and the arguments include the
// program name in front, as a process receives them.
struct StartupCase {
    const char* name;
    QStringList arguments;
    StartupMode mode;
    QString listPath;
};

class StartupModeTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupModeTest, ReadsModeAndListPathFromTheFirstArguments)
{
    // The parser sees the whole list, program name included. The EmptyList case shows that even
    // that name may be absent without harm.
    const ParsedCommandLine parsed = parseStartupCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.mode, GetParam().mode);
    EXPECT_EQ(parsed.listPath, GetParam().listPath);
}

// Stands first in most rows, where a process's own name would be.
const QString kProgram = QStringLiteral("TamveroManager");

// In OneToOneWithPath, "/tmp/l ist.out" is kept whole despite its blank, and "ignored" after it
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartupModeTest,
    ::testing::Values(
        StartupCase{"NoArguments", {kProgram}, kStartupNormal, {}},
        StartupCase{"EmptyList", {}, kStartupNormal, {}},
        StartupCase{"UnknownWord", {kProgram, QStringLiteral("/home/u/a.pdf")}, kStartupNormal, {}},
        StartupCase{"SettingsOnly",
                    {kProgram, QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")},
                    kStartupSettingsOnly, {}},
        StartupCase{"SettingsOnlyIgnoresMoreArguments",
                    {kProgram, QStringLiteral("TamveroExt_ShlInvoke_PDFSettings"),
                     QStringLiteral("x"), QStringLiteral("y")},
                    kStartupSettingsOnly, {}},
        StartupCase{"SwitchInLowerCaseIsNormal",
                    {kProgram, QStringLiteral("tamveroext_shlinvoke_pdfsettings")},
                    kStartupNormal, {}},
        StartupCase{"SwitchWithTrailingBlankIsNormal",
                    {kProgram, QStringLiteral("TamveroExt_ShlInvoke_PDFSettings ")},
                    kStartupNormal, {}},
        StartupCase{"OneToOneWithPath",
                    {kProgram, QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"),
                     QStringLiteral("/tmp/l ist.out"), QStringLiteral("ignored")},
                    kStartupListOneToOne, QStringLiteral("/tmp/l ist.out")},
        StartupCase{"AllToOneWithoutPath",
                    {kProgram, QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne")},
                    kStartupListAllToOne, {}},
        StartupCase{"SwitchAsSecondArgumentIsNormal",
                    {kProgram, QStringLiteral("x"), QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")},
                    kStartupNormal, {}}),
    [](const ::testing::TestParamInfo<StartupCase>& param) { return std::string(param.param.name); });

}  // namespace
