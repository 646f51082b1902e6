#pragma once
// Reading a stored choice (a zero-based position in a fixed list of rows).
// A profile may have been edited by hand or come from a settings file, so a
// position without a row is not taken: it falls back to the page's default.
#include "settings/pageprofile.h"

#include <QStringView>

namespace tamvero::settings {

// The stored position under key when it lies in 0..rowCount-1, else defaultIndex.
inline int readStoredIndex(const PageProfile& profile, QStringView key, int defaultIndex,
                           int rowCount)
{
    const int stored = profile.readInt(key, defaultIndex);
    return stored >= 0 && stored < rowCount ? stored : defaultIndex;
}

// A stored switch: 0 or 1; anything else falls back to defaultValue.
inline int readStoredSwitch(const PageProfile& profile, QStringView key, int defaultValue)
{
    return readStoredIndex(profile, key, defaultValue, 2);
}

}  // namespace tamvero::settings
