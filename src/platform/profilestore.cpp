#include "platform/profilestore.h"

#include "platform/appidentity.h"
#include "platform/privatefile.h"
#include "platform/profileformat.h"
#include "platform/profilenode.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <mutex>

namespace tamvero::platform {
namespace {

constexpr int kLoadLockTimeoutMs = 2000;
constexpr int kSaveLockTimeoutMs = 10000;

// One change made through the store, replayed on top of the file at save().
struct JournalOp {
    enum class Kind { SetValue, DeleteValue, DeleteKey, CreateKey, ReplaceKey };
    Kind kind = Kind::SetValue;
    QStringList path;
    QString name;
    RegistryValue value;
    std::shared_ptr<const ProfileNode> tree;  // ReplaceKey
    // Increases with each change; tells the changes a save wrote from those
    // made while it wrote.
    quint64 sequence = 0;
};

bool samePath(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool isSameOrBelow(const QStringList& path, const QStringList& ancestor)
{
    return path.size() >= ancestor.size() && samePath(path.first(ancestor.size()), ancestor);
}

void applyOp(std::unique_ptr<ProfileNode>& root, const JournalOp& op)
{
    switch (op.kind) {
    case JournalOp::Kind::SetValue:
        root->findOrCreate(op.path).setValue(op.name, op.value);
        break;
    case JournalOp::Kind::DeleteValue:
        if (ProfileNode* node = root->find(op.path))
            node->removeValue(op.name);
        break;
    case JournalOp::Kind::DeleteKey:
        if (ProfileNode* parent = root->find(op.path.first(op.path.size() - 1)))
            parent->removeChild(op.path.last());
        break;
    case JournalOp::Kind::CreateKey:
        root->findOrCreate(op.path);
        break;
    case JournalOp::Kind::ReplaceKey: {
        auto copy = op.tree->clone();
        if (op.path.isEmpty())
            root = std::move(copy);
        else
            root->findOrCreate(op.path.first(op.path.size() - 1)).replaceChild(std::move(copy));
        break;
    }
    }
}

// The key path and value name in the case in which they are stored, where
// they exist, so that the journal replays them with their first case.
void useStoredCase(const ProfileNode& root, QStringList& path, QString* valueName = nullptr)
{
    const ProfileNode* node = &root;
    for (QString& part : path) {
        node = node ? node->child(part) : nullptr;
        if (node)
            part = node->name();
    }
    if (!node || !valueName)
        return;
    for (const RegistryNamedValue& entry : node->values()) {
        if (entry.name.compare(*valueName, Qt::CaseInsensitive) == 0) {
            *valueName = entry.name;
            return;
        }
    }
}

QString profileFolder(const QString& filePath) { return QFileInfo(filePath).absolutePath(); }

QString lockPath(const QString& filePath) { return filePath + QStringLiteral(".lock"); }

// A path as the user reads it in a message.
QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

std::mutex g_applicationMutex;
std::unique_ptr<ProfileStore> g_application;

}  // namespace

struct ProfileStore::Private {
    // What a save writes, taken under the store's lock and written outside it.
    struct SaveSnapshot {
        QString path;
        std::vector<JournalOp> journal;
        quint64 loadGeneration = 0;
    };

    // The file as a save left it: the merged tree when written, else the reason.
    struct SaveOutcome {
        std::unique_ptr<ProfileNode> merged;
        QString error;
        bool notRegular = false;
    };

    // Guards everything below but saveMutex. Held only for memory work, never
    // across the file lock, a read, a write or a sync.
    mutable std::mutex mutex;
    // Held by save() throughout: one save at a time, so that saves end in
    // the order they began.
    std::mutex saveMutex;
    QString path;
    LoadStatus status = LoadStatus::NoFile;
    QString problem;
    // False when the file at path must never be replaced (not a regular
    // file, unreadable, or a broken file that could not be moved aside).
    bool replaceable = true;
    std::unique_ptr<ProfileNode> root = std::make_unique<ProfileNode>();
    std::vector<JournalOp> journal;
    quint64 lastSequence = 0;
    // Counts loads: a save that began before a reload leaves the reloaded
    // state alone.
    quint64 loadGeneration = 0;
    std::function<void()> changeListener;

    void load();
    // Moves an unparsable file aside; false (and the store unusable) on failure.
    bool moveBrokenFileAside();
    void record(JournalOp op);
    bool saveFailed(const QString& reason);
    // The locking, reading, merging and writing of a save; without the
    // store's lock (it takes it only to copy the tree in memory when the
    // file was damaged meanwhile).
    SaveOutcome writeMerged(const SaveSnapshot& snapshot);
};

void ProfileStore::Private::load()
{
    root = std::make_unique<ProfileNode>();
    journal.clear();
    ++loadGeneration;
    problem.clear();
    replaceable = true;

    // Serialise with writers so that a file being replaced is not taken for
    // a broken one and moved aside; best effort when no lock can be made.
    privatefile::FileLock lock(lockPath(path));
    if (QFileInfo(profileFolder(path)).isDir())
        lock.lock(kLoadLockTimeoutMs, nullptr);

    const privatefile::ReadResult read = privatefile::readRegularFile(path, kMaxFileSize);
    switch (read.status) {
    case privatefile::ReadStatus::Missing:
        status = LoadStatus::NoFile;
        return;
    case privatefile::ReadStatus::NotRegular:
        status = LoadStatus::Unusable;
        replaceable = false;
        problem = QStringLiteral("The settings file \"%1\" is not a regular file; defaults are "
                                 "used and the file is left as it is.")
                      .arg(shownPath(path));
        return;
    case privatefile::ReadStatus::Failed:
        status = LoadStatus::Unusable;
        replaceable = false;
        problem = QStringLiteral("The settings file \"%1\" could not be read (%2); defaults are used.")
                      .arg(shownPath(path), read.errorText);
        return;
    case privatefile::ReadStatus::TooLarge:
        moveBrokenFileAside();
        return;
    case privatefile::ReadStatus::Ok:
        break;
    }
    auto parsed = profileformat::parse(read.bytes);
    if (!parsed) {
        moveBrokenFileAside();
        return;
    }
    root = std::move(parsed);
    status = LoadStatus::Loaded;
}

bool ProfileStore::Private::moveBrokenFileAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString error;
    const QString movedTo = privatefile::moveAside(path, QStringLiteral(".bad-") + stamp, &error);
    if (movedTo.isEmpty()) {
        status = LoadStatus::Unusable;
        replaceable = false;
        problem = QStringLiteral("The settings file \"%1\" could not be read and could not be "
                                 "renamed (%2); defaults are used and the file is left as it is.")
                      .arg(shownPath(path), error);
        return false;
    }
    status = LoadStatus::MovedAside;
    problem = QStringLiteral("The settings file \"%1\" could not be read; it was renamed to \"%2\" "
                             "and defaults are used.")
                  .arg(shownPath(path), shownPath(movedTo));
    return true;
}

// Appends a change, dropping earlier ones it makes pointless, so that the
// journal stays as small as the set of values the process touched.
void ProfileStore::Private::record(JournalOp op)
{
    using Kind = JournalOp::Kind;
    if (op.kind == Kind::SetValue || op.kind == Kind::DeleteValue) {
        std::erase_if(journal, [&op](const JournalOp& earlier) {
            return (earlier.kind == Kind::SetValue || earlier.kind == Kind::DeleteValue)
                   && samePath(earlier.path, op.path)
                   && earlier.name.compare(op.name, Qt::CaseInsensitive) == 0;
        });
    } else if (op.kind == Kind::DeleteKey || op.kind == Kind::ReplaceKey) {
        const auto removed = std::erase_if(
            journal, [&op](const JournalOp& earlier) { return isSameOrBelow(earlier.path, op.path); });
        // The dropped changes also created the parent keys; keep that effect.
        if (removed > 0 && op.path.size() > 1)
            journal.push_back({Kind::CreateKey, op.path.first(op.path.size() - 1), {}, {}, {}});
    }
    op.sequence = ++lastSequence;
    journal.push_back(std::move(op));
    if (changeListener)
        changeListener();
}

bool ProfileStore::Private::saveFailed(const QString& reason)
{
    problem = QStringLiteral("The settings could not be saved to \"%1\" (%2).").arg(shownPath(path), reason);
    return false;
}

ProfileStore::ProfileStore(const QString& filePath) : d(std::make_unique<Private>())
{
    d->path = QFileInfo(filePath).absoluteFilePath();
    d->load();
}

ProfileStore::~ProfileStore() = default;

QString ProfileStore::defaultFilePath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + u'/' + companyName() + u'/' + applicationTitle() + QStringLiteral("/profile.reg");
}

ProfileStore& ProfileStore::application()
{
    const std::lock_guard guard(g_applicationMutex);
    if (!g_application)
        g_application = std::make_unique<ProfileStore>(defaultFilePath());
    return *g_application;
}

void ProfileStore::resetApplication(const QString& filePath)
{
    auto fresh = std::make_unique<ProfileStore>(filePath.isEmpty() ? defaultFilePath() : filePath);
    const std::lock_guard guard(g_applicationMutex);
    g_application = std::move(fresh);
}

QString ProfileStore::filePath() const
{
    const std::lock_guard guard(d->mutex);
    return d->path;
}

ProfileStore::LoadStatus ProfileStore::loadStatus() const
{
    const std::lock_guard guard(d->mutex);
    return d->status;
}

QString ProfileStore::lastProblem() const
{
    const std::lock_guard guard(d->mutex);
    return d->problem;
}

QString ProfileStore::takeProblem()
{
    const std::lock_guard guard(d->mutex);
    return std::exchange(d->problem, QString());
}

std::optional<RegistryValue> ProfileStore::value(const QString& section, const QString& entry) const
{
    const auto path = parseKeyPath(section);
    if (!path)
        return std::nullopt;
    const std::lock_guard guard(d->mutex);
    const ProfileNode* node = d->root->find(*path);
    const RegistryValue* found = node ? node->value(entry) : nullptr;
    return found ? std::optional(*found) : std::nullopt;
}

int ProfileStore::getProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    const auto found = value(section, entry);
    return found ? found->toDword().value_or(defaultValue) : defaultValue;
}

QString ProfileStore::getProfileString(const QString& section, const QString& entry,
                                       const QString& defaultValue) const
{
    const auto found = value(section, entry);
    return found ? found->toString().value_or(defaultValue) : defaultValue;
}

std::optional<QByteArray> ProfileStore::getProfileBinary(const QString& section, const QString& entry) const
{
    const auto found = value(section, entry);
    return found ? found->toBinary() : std::nullopt;
}

bool ProfileStore::setValue(const QString& section, const QString& entry, const RegistryValue& value)
{
    const auto path = parseKeyPath(section);
    if (!path || !isValidValueName(entry) || value.data.size() > kMaxValueSize)
        return false;
    const std::lock_guard guard(d->mutex);
    const ProfileNode* node = d->root->find(*path);
    const RegistryValue* current = node ? node->value(entry) : nullptr;
    // Writing what is already there is no change: it must not overwrite what
    // another process saved meanwhile.
    if (current && *current == value)
        return true;
    JournalOp op{JournalOp::Kind::SetValue, *path, entry, value, {}};
    useStoredCase(*d->root, op.path, &op.name);
    applyOp(d->root, op);
    d->record(std::move(op));
    return true;
}

bool ProfileStore::writeProfileInt(const QString& section, const QString& entry, int value)
{
    return setValue(section, entry, RegistryValue::fromDword(value));
}

bool ProfileStore::writeProfileString(const QString& section, const QString& entry, const QString& value)
{
    return setValue(section, entry, RegistryValue::fromString(value));
}

bool ProfileStore::writeProfileBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    return setValue(section, entry, RegistryValue::fromBinary(value));
}

bool ProfileStore::deleteValue(const QString& section, const QString& entry)
{
    const auto path = parseKeyPath(section);
    if (!path)
        return false;
    const std::lock_guard guard(d->mutex);
    const ProfileNode* node = d->root->find(*path);
    if (!node || !node->value(entry))
        return false;
    JournalOp op{JournalOp::Kind::DeleteValue, *path, entry, {}, {}};
    useStoredCase(*d->root, op.path, &op.name);
    applyOp(d->root, op);
    d->record(std::move(op));
    return true;
}

bool ProfileStore::deleteKey(const QString& section)
{
    const auto path = parseKeyPath(section);
    if (!path || path->isEmpty())
        return false;
    const std::lock_guard guard(d->mutex);
    if (!d->root->find(*path))
        return false;
    JournalOp op{JournalOp::Kind::DeleteKey, *path, {}, {}, {}};
    useStoredCase(*d->root, op.path);
    applyOp(d->root, op);
    d->record(std::move(op));
    return true;
}

bool ProfileStore::createKey(const QString& section)
{
    const auto path = parseKeyPath(section);
    if (!path)
        return false;
    const std::lock_guard guard(d->mutex);
    if (d->root->find(*path))
        return true;
    JournalOp op{JournalOp::Kind::CreateKey, *path, {}, {}, {}};
    useStoredCase(*d->root, op.path);
    applyOp(d->root, op);
    d->record(std::move(op));
    return true;
}

bool ProfileStore::keyExists(const QString& section) const
{
    const auto path = parseKeyPath(section);
    if (!path)
        return false;
    const std::lock_guard guard(d->mutex);
    return d->root->find(*path) != nullptr;
}

QStringList ProfileStore::valueNames(const QString& section) const
{
    QStringList names;
    const auto path = parseKeyPath(section);
    if (!path)
        return names;
    const std::lock_guard guard(d->mutex);
    if (const ProfileNode* node = d->root->find(*path)) {
        for (const RegistryNamedValue& entry : node->values())
            names.append(entry.name);
    }
    return names;
}

QStringList ProfileStore::subkeyNames(const QString& section) const
{
    QStringList names;
    const auto path = parseKeyPath(section);
    if (!path)
        return names;
    const std::lock_guard guard(d->mutex);
    if (const ProfileNode* node = d->root->find(*path)) {
        for (const auto& child : node->children())
            names.append(child->name());
    }
    return names;
}

std::optional<RegistryTree> ProfileStore::exportSubtree(const QString& section) const
{
    const auto path = parseKeyPath(section);
    if (!path)
        return std::nullopt;
    const std::lock_guard guard(d->mutex);
    const ProfileNode* node = d->root->find(*path);
    return node ? std::optional(node->toTree()) : std::nullopt;
}

bool ProfileStore::replaceSubtree(const QString& section, const RegistryTree& tree)
{
    const auto path = parseKeyPath(section);
    if (!path)
        return false;
    std::shared_ptr<ProfileNode> checked = ProfileNode::fromTree(tree, QString(), path->size());
    if (!checked)
        return false;
    const std::lock_guard guard(d->mutex);
    JournalOp op{JournalOp::Kind::ReplaceKey, *path, {}, {}, {}};
    useStoredCase(*d->root, op.path);
    checked->setName(op.path.isEmpty() ? QString() : op.path.last());
    op.tree = std::move(checked);
    applyOp(d->root, op);
    d->record(std::move(op));
    return true;
}

void ProfileStore::setChangeListener(std::function<void()> listener)
{
    const std::lock_guard guard(d->mutex);
    d->changeListener = std::move(listener);
}

bool ProfileStore::hasUnsavedChanges() const
{
    const std::lock_guard guard(d->mutex);
    return !d->journal.empty();
}

bool ProfileStore::save()
{
    const std::lock_guard saving(d->saveMutex);
    Private::SaveSnapshot snapshot;
    {
        const std::lock_guard guard(d->mutex);
        if (d->journal.empty())
            return true;
        if (!d->replaceable)
            return d->saveFailed(QStringLiteral("the existing file is left as it is"));
        snapshot = {d->path, d->journal, d->loadGeneration};
    }
    Private::SaveOutcome outcome = d->writeMerged(snapshot);

    const std::lock_guard guard(d->mutex);
    if (d->loadGeneration != snapshot.loadGeneration)
        return outcome.merged != nullptr;  // reloaded meanwhile, which dropped the changes
    if (!outcome.merged) {
        if (outcome.notRegular)
            d->replaceable = false;
        return d->saveFailed(outcome.error);
    }
    // The changes made while the file was written stay to be saved, and the
    // store holds the file as written with them on top.
    const quint64 written = snapshot.journal.back().sequence;
    std::erase_if(d->journal, [written](const JournalOp& op) { return op.sequence <= written; });
    for (const JournalOp& op : d->journal)
        applyOp(outcome.merged, op);
    d->root = std::move(outcome.merged);
    return true;
}

auto ProfileStore::Private::writeMerged(const SaveSnapshot& snapshot) -> SaveOutcome
{
    const auto failed = [](QString reason, bool notRegular = false) {
        SaveOutcome failure;
        failure.error = std::move(reason);
        failure.notRegular = notRegular;
        return failure;
    };
    QString error;
    if (!privatefile::ensurePrivateFolder(profileFolder(snapshot.path), &error))
        return failed(error);
    privatefile::FileLock lock(lockPath(snapshot.path));
    if (!lock.lock(kSaveLockTimeoutMs, &error))
        return failed(error);

    // Start from what the file holds now, so that values other processes
    // saved since this one loaded survive, then replay this process's changes.
    std::unique_ptr<ProfileNode> merged;
    const privatefile::ReadResult current = privatefile::readRegularFile(snapshot.path, kMaxFileSize);
    switch (current.status) {
    case privatefile::ReadStatus::Missing:
        merged = std::make_unique<ProfileNode>();
        break;
    case privatefile::ReadStatus::Ok:
        merged = profileformat::parse(current.bytes);
        break;
    case privatefile::ReadStatus::TooLarge:
        break;
    case privatefile::ReadStatus::NotRegular:
        return failed(QStringLiteral("it is not a regular file"), true);
    case privatefile::ReadStatus::Failed:
        return failed(current.errorText);
    }
    if (merged) {
        for (const JournalOp& op : snapshot.journal)
            applyOp(merged, op);
    } else {
        // The file was damaged after this process loaded it: keep it for
        // inspection and write what this process holds.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        if (privatefile::moveAside(snapshot.path, QStringLiteral(".bad-") + stamp, &error).isEmpty())
            return failed(error);
        const std::lock_guard guard(mutex);
        merged = root->clone();
    }

    const QByteArray bytes = profileformat::serialize(*merged);
    if (bytes.size() > kMaxFileSize)
        return failed(QStringLiteral("the settings are too large"));
    if (!privatefile::writeAtomically(snapshot.path, bytes, &error))
        return failed(error);
    SaveOutcome written;
    written.merged = std::move(merged);
    return written;
}

void ProfileStore::reload()
{
    const std::lock_guard guard(d->mutex);
    d->load();
}

}  // namespace tamvero::platform
