/*
 * Decides whether a record passes a list's type filter and which extension lists the filter lets
 * through. Both walk the same seven pairs of switch and type list that switches() builds.
 */
#include "filelists/filefilter.h"

#include <array>
#include <utility>

#include "platform/pathutil.h"

namespace tamvero::filelists {

namespace {

std::array<std::pair<bool, QLatin1StringView>, 7> switches(const FilterChoices& c)
{
    return {{{c.showJPG, platform::kJpegTypes},
             {c.showJPG2K, platform::kJpeg2000Types},
             {c.showTIF, platform::kTiffTypes},
             {c.showBMP, platform::kBmpTypes},
             {c.showPNG, platform::kPngTypes},
             {c.showGIF, platform::kGifTypes},
             {c.showPDF, platform::kPdfTypes}}};
}

}  // namespace

FilterChoices FilterChoices::pdfOnly()
{
    FilterChoices choices;
    choices.showAllFiles = false;
    choices.showPDF = true;
    return choices;
}

bool FilterChoices::anyTypeOn() const
{
    return showJPG || showJPG2K || showTIF || showBMP || showPNG || showGIF || showPDF;
}

bool FilterChoices::IsFilteredOut(const FileListItem& item) const
{
    // Folders always pass, and filtering with no type ticked passes everything.
    if (showAllFiles || item.isFolder() || !anyTypeOn())
        return false;
    const QString key = GetExtensionKey(item.szFileName);
    // With filtering active, a name without an extension key is rejected.
    if (key.isEmpty())
        return true;
    for (const auto& [on, list] : switches(*this)) {
        if (on && platform::isKeyInTypeList(key, list))
            return false;
    }
    return true;
}

QString FilterChoices::GetEnabledExtensions() const
{
    if (showAllFiles || !anyTypeOn())
        return QString(platform::kAllSupportedTypes);
    QString text;
    // The ticked lists are joined as they are, with nothing added between them.
    for (const auto& [on, list] : switches(*this)) {
        if (on)
            text += list;
    }
    return text;
}

}  // namespace tamvero::filelists
