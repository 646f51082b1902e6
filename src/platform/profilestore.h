#pragma once
// The settings profile of the current user: registry-like keys with typed
// values, kept in one text file under the user's configuration folder.
//
// Paths of keys ("sections") use backslashes ("Settings\\GeneralSettings",
// "PDFTools\\General", "Main Frame") and are relative to the application key
// "Software\\Norvalde Software\\Tamvero PDF Manager (Professional Edition)".
// The empty section is the application key itself. Key and value names
// compare case-insensitively and keep the case in which they were first
// written. The empty value name is the key's default value.
//
// Every call is thread-safe: workers may read while the GUI thread writes.
// Changes live in memory until save() (ProfileWriteBehind calls it soon
// after each change in the program); save() writes back only the values
// and keys this store changed since it loaded (or last saved), on top of
// whatever the file holds at that moment, so processes that run one after
// another keep each other's changes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamvero::platform {

// The registry's value types by their numeric codes. Codes not named here
// are valid too (static_cast any quint32); their data is kept as raw bytes.
enum class RegistryType : quint32 {
    None = 0,
    String = 1,                // REG_SZ
    ExpandString = 2,          // REG_EXPAND_SZ
    Binary = 3,                // REG_BINARY
    Dword = 4,                 // REG_DWORD (little-endian)
    DwordBigEndian = 5,        // REG_DWORD_BIG_ENDIAN
    Link = 6,                  // REG_LINK
    MultiString = 7,           // REG_MULTI_SZ
    ResourceList = 8,          // REG_RESOURCE_LIST
    FullResourceDescriptor = 9,
    ResourceRequirementsList = 10,
    Qword = 11,                // REG_QWORD (little-endian)
};

// One value in the registry's own byte form: DWORD as 4 bytes little-endian,
// strings as UTF-16LE with a terminating NUL, anything else as given.
struct RegistryValue {
    RegistryType type = RegistryType::None;
    QByteArray data;

    static RegistryValue fromDword(qint32 value);
    static RegistryValue fromString(const QString& text,
                                    RegistryType type = RegistryType::String);
    static RegistryValue fromBinary(const QByteArray& bytes);
    static RegistryValue fromRaw(RegistryType type, const QByteArray& bytes);

    // The DWORD when the type is Dword and the data has exactly 4 bytes.
    std::optional<qint32> toDword() const;
    // The text up to the first NUL when the type is String or ExpandString
    // and the data is whole UTF-16 code units; no expansion is done.
    std::optional<QString> toString() const;
    // The bytes when the type is Binary.
    std::optional<QByteArray> toBinary() const;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

struct RegistryNamedValue {
    QString name;
    RegistryValue value;

    friend bool operator==(const RegistryNamedValue&, const RegistryNamedValue&) = default;
};

// A key with its values and subkeys, as exportSubtree() hands it out and
// replaceSubtree() takes it in. Values keep their order; names are unique
// case-insensitively within one key.
struct RegistryTree {
    QString name;  // the key's own name (last path part); ignored by replaceSubtree()
    std::vector<RegistryNamedValue> values;
    std::vector<RegistryTree> subkeys;

    // Case-insensitive look-ups; nullptr when absent.
    const RegistryValue* findValue(const QString& valueName) const;
    const RegistryTree* findSubkey(const QString& keyName) const;

    friend bool operator==(const RegistryTree&, const RegistryTree&) = default;
};

class ProfileStore {
public:
    // How the file was found when the store was loaded.
    enum class LoadStatus {
        Loaded,      // read and parsed
        NoFile,      // no file yet: every value is at its default
        MovedAside,  // unparsable or too large: moved to "<name>.bad-<stamp>", defaults used
        Unusable,    // not a regular file, unreadable, or could not be moved aside:
                     // defaults used and the file is never replaced
    };

    // Files larger than this are treated as unparsable.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    // A single value's data may not exceed this (writes of larger data fail).
    static constexpr qsizetype kMaxValueSize = 1024 * 1024;

    // Loads the profile at filePath at once (see loadStatus()).
    explicit ProfileStore(const QString& filePath);
    ~ProfileStore();  // does not save; call save()
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // "$XDG_CONFIG_HOME/Norvalde Software/Tamvero PDF Manager (Professional
    // Edition)/profile.reg" (HOME/.config when XDG_CONFIG_HOME is unset).
    static QString defaultFilePath();

    // The program-wide profile, created on first use at defaultFilePath().
    static ProfileStore& application();
    // Replaces the program-wide profile by a fresh one loaded from filePath
    // (defaultFilePath() when empty), discarding unsaved changes. For tests
    // and start-up only: references returned earlier by application() dangle.
    static void resetApplication(const QString& filePath = {});

    QString filePath() const;
    LoadStatus loadStatus() const;
    // A user text describing the last load or save problem, empty when none.
    QString lastProblem() const;
    // Returns lastProblem() and clears it, so that the program shows it once.
    QString takeProblem();

    // Framework-style typed access. A value of another type reads as the
    // default (no conversions: a REG_SZ holding "12" does not read as int 12).
    // Strings read from REG_SZ and REG_EXPAND_SZ (unexpanded).
    int getProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    QString getProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = {}) const;
    std::optional<QByteArray> getProfileBinary(const QString& section,
                                               const QString& entry) const;
    // Writes create the section (and its parents) when needed. They fail
    // (false, nothing changed) on an invalid section or name, or data larger
    // than kMaxValueSize.
    bool writeProfileInt(const QString& section, const QString& entry, int value);
    bool writeProfileString(const QString& section, const QString& entry, const QString& value);
    bool writeProfileBinary(const QString& section, const QString& entry, const QByteArray& value);

    // Raw access to a value of any type.
    std::optional<RegistryValue> value(const QString& section, const QString& entry) const;
    bool setValue(const QString& section, const QString& entry, const RegistryValue& value);

    // True when the value existed and was removed.
    bool deleteValue(const QString& section, const QString& entry);
    // Removes the key with all its subkeys and values; true when it existed.
    // The application key itself (empty section) cannot be deleted.
    bool deleteKey(const QString& section);
    // Creates the key (and its parents) when missing; false on an invalid path.
    bool createKey(const QString& section);
    bool keyExists(const QString& section) const;

    // Names in their stored case; empty when the key does not exist.
    QStringList valueNames(const QString& section) const;
    QStringList subkeyNames(const QString& section) const;

    // A deep copy of the key and everything below it; nullopt when missing.
    std::optional<RegistryTree> exportSubtree(const QString& section) const;
    // Replaces the key and everything below it by the tree in one step. The
    // tree is checked first (names, sizes, depth, duplicates); on any fault
    // nothing changes and the answer is false. An existing key keeps its
    // stored name, a new one takes the name given in section; tree.name is
    // ignored.
    bool replaceSubtree(const QString& section, const RegistryTree& tree);

    // Called after every change, on the thread that made it and with the
    // store locked: it must not call the store (it may post to another
    // thread). One listener; an empty function removes it.
    void setChangeListener(std::function<void()> listener);

    // True when there are changes that save() has not written yet.
    bool hasUnsavedChanges() const;
    // Writes this store's changes into the file (locked, re-read, merged,
    // written to a temporary file, synced, renamed). Afterwards the store
    // holds the merged result. False, with lastProblem() set, when the file
    // could not be written; the changes then stay in memory.
    // The store stays usable while the file is written: its lock is held
    // only to take the changes and to put the result in. A change made
    // meanwhile stays to be saved and is not lost; saves from several
    // threads run one after another.
    bool save();
    // Drops unsaved changes and loads the file again.
    void reload();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tamvero::platform
