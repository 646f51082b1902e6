/*
 * Pre-start checks for the PDF tool pages, each returning a ToolWarning to show or nullopt to go
 * on. Most warnings take their caption from engine::toolCaption through warn. The options checks
 * use toolOptionsCaption and the free-space check uses toolFreeSpaceCaption.
 * ToolPageModel::Validate runs these checks in a fixed order, and ToolOptions::commitWorking calls
 * ValidateOwnerPassword.
 */
#include "tools/toolchecks.h"

#include "platform/pathutil.h"
#include "platform/textconvert.h"
#include "settings/pagerangeparser.h"
#include "sysfile/unixfile.h"

#include <QFileInfo>
#include <QStorageInfo>


namespace tamvero::tools {

namespace {

ToolWarning warn(ToolKind kind, const QString& text)
{
    return {text, engine::toolCaption(kind)};
}

bool sameFile(const QString& a, const QString& b)
{
    // Compares file identity through sysfile; if the first path has no identity (for example it
    // does not exist yet), the files never count as the same.
    const auto identity = sysfile::identityOfPath(platform::nativePath(a).c_str());
    return identity && identity == sysfile::identityOfPath(platform::nativePath(b).c_str());
}

}  // namespace

QString toolOptionsCaption(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("PDF Merger Options");
    case ToolKind::Split: return QStringLiteral("PDF Splitter Options");
    case ToolKind::Extract: return QStringLiteral("PDF Page Extractor Options");
    case ToolKind::Remove: return QStringLiteral("PDF Page Remover Options");
    }
    // Reached only for a ToolKind value outside the four cases; the caption is then empty.
    return {};
}

QString toolFreeSpaceCaption(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("PDF Merger");
    case ToolKind::Split: return QStringLiteral("PDF Splitter");
    case ToolKind::Extract: return QStringLiteral("PDF Page Extractor");
    case ToolKind::Remove: return QStringLiteral("PDF Page Remover");
    }
    return {};
}

ToolCheck CheckSourceCount(ToolKind kind, int count)
{
    // Counts below zero are refused like zero.
    if (kind == ToolKind::Merge) {
        if (count < 2)
            return warn(kind, QStringLiteral("Please select at least 2 source PDF files."));
    } else if (count < 1) {
        return warn(kind, QStringLiteral("Please select source PDF file."));
    }
    return std::nullopt;
}

ToolCheck ValidateDestination(ToolKind kind, int nameMode, QString& name, QString& location, QString* path)
{
    // The name matters for a merge whatever nameMode says; for the other tools only in mode 1, the
    // prefix mode.
    const bool nameUsed = kind == ToolKind::Merge || nameMode == 1;
    // Both strings are trimmed in place before any test, so the caller keeps the trimmed text even
    // when a check below refuses.
    name = name.trimmed();
    location = location.trimmed();
    // The order of checks sets which warning a user sees first: empty name, empty location,
    // refused name character, then a location that is not a folder.
    if (nameUsed && name.isEmpty())
        return warn(kind, QStringLiteral("Please enter destination PDF file name."));
    if (location.isEmpty())
        return warn(kind, QStringLiteral("Please set location of destination PDF file."));
    if (nameUsed && platform::hasRefusedNameCharacter(name))
        return warn(kind, QStringLiteral("Current destination PDF file name is invalid,\n"
                                         "please enter destination PDF file name again."));
    const QString badLocation = QStringLiteral("Current destination PDF file location is invalid,\n"
                                               "please set location of destination PDF file again.");
    // The location is a folder that exists: any name the file system gave
    // a folder is a good one, so no characters are refused in it.
    if (!QFileInfo(location).isDir())
        return warn(kind, badLocation);
    // *path is written only when every check passed and a pointer was given; it joins the location
    // with the name plus ".pdf", e.g. "report" in "/tmp" ends in "report.pdf".
    if (path)
        *path = platform::joinPath(location, QString(name + u".pdf"));
    return std::nullopt;
}

ToolCheck IsDestinationASource(ToolKind kind, const QString& destination, const QStringList& sources)
{
    // Absolute paths are compared first as text; sameFile then catches the same file reached
    // through a different name or link.
    const QString clean = QFileInfo(destination).absoluteFilePath();
    for (const QString& source : sources) {
        // Empty source entries are skipped rather than compared.
        if (source.isEmpty())
            continue;
        if (QFileInfo(source).absoluteFilePath() == clean || sameFile(source, destination))
            return warn(kind, QStringLiteral(
                                  "Current destination PDF file name is same with one of source PDF files.\n"
                                  "For the sake of source PDF file security, please enter a different \n"
                                  "destination PDF file name again."));
    }
    return std::nullopt;
}

std::optional<quint64> volumeFreeBytes(const QString& location, QString* volume)
{
    QStorageInfo storage(location);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    // The root is reported even when the free count below turns out unusable.
    if (volume)
        *volume = storage.rootPath();
    const qint64 free = storage.bytesAvailable();
    // A negative count from QStorageInfo means the free space is unknown, which skips the check
    // rather than refusing.
    if (free < 0)
        return std::nullopt;
    return static_cast<quint64>(free);
}

ToolCheck CheckDestinationFreeSpace(ToolKind kind, const QString& location, quint64 needed,
                                    const FreeSpaceProbe& probe)
{
    // Starts as the location so the warning still names something when the probe leaves *volume
    // unchanged.
    QString volume = location;
    const std::optional<quint64> free = probe(location, &volume);
    // An unknown free count passes. Equal counts refuse: needed 150 with 100 free warns to free 50
    // bytes, and needed 100 with 100 free warns too.
    if (!free || needed < *free)
        return std::nullopt;
    return ToolWarning{QStringLiteral("Free space on disk %1 is not enough, please free at least %2 on the disk.")
                           .arg(volume, platform::formatByteSize(needed - *free)),
                       toolFreeSpaceCaption(kind)};
}

ToolCheck CheckSourcesAccessible(ToolKind kind, const QStringList& sources)
{
    for (const QString& source : sources) {
        // QFileInfo::exists accepts any existing entry; only the first missing source is reported.
        if (source.isEmpty() || !QFileInfo::exists(source))
            return warn(kind, QStringLiteral("Can't access source PDF file \n\"%1\",\n"
                                             "please remove it from source file list.")
                                  .arg(source));
    }
    return std::nullopt;
}

ToolCheck ValidatePageNumbers(ToolKind kind, const QString& text, std::vector<PAGERANGETEXT>* table)
{
    *table = settings::parsePageNumberText(text);
    if (!table->empty())
        return std::nullopt;
    return warn(kind, kind == ToolKind::Remove
                          ? QStringLiteral("PDF page numbers you want to remove is invalid, please enter again.")
                          : QStringLiteral("PDF page numbers you want to extract is invalid, please enter again."));
}

ToolCheck ValidateOwnerPassword(ToolKind kind, const QString& password, const QString& confirmation)
{
    // Only both fields empty asks for a password; one empty and one filled falls through to the
    // mismatch warning.
    if (password.isEmpty() && confirmation.isEmpty())
        return ToolWarning{QStringLiteral("Please enter owner password."), toolOptionsCaption(kind)};
    if (password != confirmation)
        return ToolWarning{QStringLiteral("Owner password do not match, please enter again."),
                           toolOptionsCaption(kind)};
    return std::nullopt;
}

}  // namespace tamvero::tools
