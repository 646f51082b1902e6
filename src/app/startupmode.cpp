/*
 * Reads argument 1 as the start-up mode and, only for the two list modes, argument 2 as the list
 * path.
 */
#include "app/startupmode.h"

namespace tamvero::app {

ParsedCommandLine parseStartupCommandLine(const QStringList& arguments)
{
    ParsedCommandLine parsed;
    if (arguments.size() < 2)
        return parsed;
    const QString& word = arguments.at(1);
    if (word == QStringView(kSwitchListOneToOne))
        parsed.mode = kStartupListOneToOne;
    else if (word == QStringView(kSwitchListAllToOne))
        parsed.mode = kStartupListAllToOne;
    else if (word == QStringView(kSwitchSettingsOnly))
        parsed.mode = kStartupSettingsOnly;
    // A settings-only start ignores argument 2: {prog, kSwitchSettingsOnly, x} leaves listPath
    // empty.
    if (isListMode(parsed.mode) && arguments.size() > 2)
        parsed.listPath = arguments.at(2);
    return parsed;
}

bool isListMode(int mode) { return mode == kStartupListOneToOne || mode == kStartupListAllToOne; }

}  // namespace tamvero::app
