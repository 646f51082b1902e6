#pragma once
// The main window's list of drives: the mounted volumes (the "Computer"
// level), each with its display name, root path, type name, icon, read-only
// attribute and sizes. The Go button's drop-down offers these entries; the
// list stays as it was built until the next build replaces it, so an entry
// number keeps naming the same volume between a menu and its command.
#include "platform/shellservices.h"

#include <QIcon>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tamvero::app {

class DriveList {
public:
    // Entry attribute bits (GetDriveAttributes).
    static constexpr int kAttrReadOnly = 0x1;
    static constexpr int kAttrRemovable = 0x2;
    static constexpr int kAttrNetwork = 0x4;

    using VolumeSource = std::function<std::vector<platform::VolumeInfo>()>;

    // Volumes come from `source` (the live mounted volumes when empty).
    explicit DriveList(VolumeSource source = {});

    // Reads the volumes again (at most platform::kMaxVolumes) and replaces
    // the entries and their icons; answers the entry count.
    int Build(bool largeIcons);
    int count() const { return int(m_entries.size()); }
    bool isValidIndex(int i) const { return i >= 0 && i < count(); }
    bool largeIcons() const { return m_largeIcons; }

    // Accessors of entry i; an index outside the list answers empty texts,
    // -1 for the icon index and 0 for the numbers.
    QString GetDriveDisplayName(int i) const;
    QString GetDriveRootPath(int i) const;
    QString GetDriveTypeName(int i) const;
    int GetDriveIconIndex(int i) const;
    int GetDriveAttributes(int i) const;
    std::uint64_t GetDriveTotalBytes(int i) const;
    std::uint64_t GetDriveFreeBytes(int i) const;
    // The icon of entry i (null icon outside the list).
    QIcon GetDriveIcon(int i) const;

    void setVolumeSource(VolumeSource source) { m_source = std::move(source); }

private:
    const platform::VolumeInfo* entry(int i) const;

    VolumeSource m_source;
    std::vector<platform::VolumeInfo> m_entries;
    // One icon per kind of volume present; entries index into it.
    std::vector<QIcon> m_icons;
    std::vector<int> m_iconIndexes;
    bool m_largeIcons = false;
};

}  // namespace tamvero::app
