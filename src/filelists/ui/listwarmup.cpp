/*
 * Warms the lookups and icons that the first listing needs, but only once: the static flag is set
 * by the first call, so every later call returns at once.
 */
#include "filelists/ui/listwarmup.h"

#include <QString>
#include <utility>

#include "controls/shellui.h"
#include "filelists/listworkers.h"

namespace tamvero::filelists {

void prepareFirstListing()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    prepareListLookups();
    controls::folderIcon(false);
    controls::folderIcon(true);
    for (const QString& name : likelyTypeSampleNames())
        controls::fileTypeIcon(name);
}

}  // namespace tamvero::filelists
