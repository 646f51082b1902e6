#pragma once
// The two texts of the main window's status bar: the size and number of the
// active list's files, and of its selected files. The singular form serves
// counts below 2 (0 and 1).
#include <QString>

#include <cstdint>

namespace tamvero::browser {

QString totalFilesText(std::uint64_t bytes, int count);
QString selectedFilesText(std::uint64_t bytes, int count);
// While a folder is being listed: how many entries were found so far.
QString listingText(int found);

}  // namespace tamvero::browser
