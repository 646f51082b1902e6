/*
 * Builds the status-bar texts by choosing a singular or plural format from the count, then filling
 * it with QString::arg; sizes go through platform::formatByteSize.
 */
#include "browser/statustexts.h"

#include "platform/textconvert.h"

namespace tamvero::browser {

QString totalFilesText(std::uint64_t bytes, int count)
{
    const QString format = count < 2 ? QStringLiteral("Total %1 in %2 file") : QStringLiteral("Total %1 in %2 files");
    // The first arg fills %1 with the size and the second fills %2 with the count, so a count of 3
    // gives the plural "Total … in 3 files".
    return format.arg(platform::formatByteSize(bytes)).arg(count);
}

QString selectedFilesText(std::uint64_t bytes, int count)
{
    const QString format =
        count < 2 ? QStringLiteral("Selected %1 in %2 file") : QStringLiteral("Selected %1 in %2 files");
    return format.arg(platform::formatByteSize(bytes)).arg(count);
}

QString listingText(int found)
{
    return found < 2 ? QStringLiteral("Listing... %1 item found").arg(found)
                     : QStringLiteral("Listing... %1 items found").arg(found);
}

}  // namespace tamvero::browser
