/*
 * Takes a snapshot of the mounted volumes as an indexed list, with accessors that return empty
 * values, 0 or -1 for an invalid index. Build() takes the volumes from the injected source, or
 * from the platform's list when none was given, cuts them to platform::kMaxVolumes, and gives
 * every volume an icon index that it shares with volumes of the same kind. Pointers and indexes
 * hold only until the next Build().
 */
#include "app/drivelist.h"

#include "controls/shellui.h"

#include <algorithm>

namespace tamvero::app {

DriveList::DriveList(VolumeSource source) : m_source(std::move(source)) {}

int DriveList::Build(bool largeIcons)
{
    std::vector<platform::VolumeInfo> volumes = m_source ? m_source() : platform::mountedVolumes();
    if (volumes.size() > platform::kMaxVolumes)
        volumes.resize(platform::kMaxVolumes);
    m_entries = std::move(volumes);
    m_largeIcons = largeIcons;
    m_icons.clear();
    m_iconIndexes.clear();
    // One icon is made per distinct kind, in order of first appearance: volumes of kinds Network,
    // Removable, Network get indexes 0, 1, 0 and two icons.
    std::vector<platform::VolumeKind> kinds;
    for (const platform::VolumeInfo& volume : m_entries) {
        auto found = std::find(kinds.begin(), kinds.end(), volume.kind);
        if (found == kinds.end()) {
            kinds.push_back(volume.kind);
            m_icons.push_back(controls::volumeIcon(volume.kind));
            // Points at the kind just pushed, so the index below is its position.
            found = kinds.end() - 1;
        }
        m_iconIndexes.push_back(int(found - kinds.begin()));
    }
    return count();
}

const platform::VolumeInfo* DriveList::entry(int i) const
{
    return isValidIndex(i) ? &m_entries[std::size_t(i)] : nullptr;
}

QString DriveList::GetDriveDisplayName(int i) const
{
    const platform::VolumeInfo* e = entry(i);
    return e ? e->displayName : QString();
}

QString DriveList::GetDriveRootPath(int i) const
{
    const platform::VolumeInfo* e = entry(i);
    return e ? e->rootPath : QString();
}

QString DriveList::GetDriveTypeName(int i) const
{
    const platform::VolumeInfo* e = entry(i);
    return e ? e->typeName : QString();
}

int DriveList::GetDriveIconIndex(int i) const
{
    return isValidIndex(i) ? m_iconIndexes[std::size_t(i)] : -1;
}

int DriveList::GetDriveAttributes(int i) const
{
    const platform::VolumeInfo* e = entry(i);
    if (!e)
        return 0;
    int attributes = 0;
    if (e->readOnly)
        attributes |= kAttrReadOnly;
    // Optical media count as removable.
    if (e->kind == platform::VolumeKind::Removable || e->kind == platform::VolumeKind::Optical)
        attributes |= kAttrRemovable;
    if (e->kind == platform::VolumeKind::Network)
        attributes |= kAttrNetwork;
    return attributes;
}

std::uint64_t DriveList::GetDriveTotalBytes(int i) const
{
    const platform::VolumeInfo* e = entry(i);
    return e ? e->totalBytes : 0;
}

std::uint64_t DriveList::GetDriveFreeBytes(int i) const
{
    const platform::VolumeInfo* e = entry(i);
    return e ? e->freeBytes : 0;
}

QIcon DriveList::GetDriveIcon(int i) const
{
    const int index = GetDriveIconIndex(i);
    // An invalid i gives -1 above, which becomes an empty icon.
    return index >= 0 ? m_icons[std::size_t(index)] : QIcon();
}

}  // namespace tamvero::app
