/*
 * Finds the installed desktop applications that can open a file type and builds the commands that
 * launch them. The constructor walks each data folder's applications tree once. It keeps the first
 * entry of each id that is a non-hidden, non-terminal Application with a name and an Exec line,
 * and records that entry's declared types in canonical form. applicationsFor ranks entries for a
 * type and its ancestors using the association lists and the declared types, keeping only entries
 * whose program is found. launchCommands splits an entry's Exec line and fills in its field codes,
 * producing one command per file unless the line takes the whole list.
 */
#include "browser/desktopapplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <map>

#include "platform/namecollation.h"

namespace tamvero::browser {

namespace {

// Desktop entries and association lists are small; anything larger is not
// one and is not read.
constexpr qint64 kMaxKeyFileBytes = 1 << 20;
constexpr QStringView kOctetStream = u"application/octet-stream";

// The groups of one key file: group name -> key -> value (escapes undone).
using KeyGroups = std::map<QString, QHash<QString, QString>>;

// Undoes the escapes of a key value: \s \n \t \r \\ ; any other backslash
// sequence is kept as it is (the Exec line's own quoting needs it).
QString unescapeValue(QStringView value)
{
    // A backslash at the very end is kept as it is. For example, a\sb\\% becomes "a b\%", while \"
    // keeps both characters for splitExecLine to read.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[i + 1];
        switch (next.unicode()) {
        case u's': out.append(u' '); break;
        case u'n': out.append(u'\n'); break;
        case u't': out.append(u'\t'); break;
        case u'r': out.append(u'\r'); break;
        case u'\\': out.append(u'\\'); break;
        default:
            out.append(c);
            out.append(next);
            break;
        }
        // Steps past the character after the backslash, which the switch above has already
        // consumed.
        ++i;
    }
    return out;
}

KeyGroups readKeyFile(const QString& path)
{
    KeyGroups groups;
    QFile file(path);
    // A missing, unreadable or oversized file gives no groups, so its entry is skipped or its
    // lists stay empty.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxKeyFileBytes)
        return groups;
    const QString text = QString::fromUtf8(file.read(kMaxKeyFileBytes));
    QHash<QString, QString>* group = nullptr;
    // Lines are split on \n only; trimming removes the \r that CRLF files leave at the end.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A group header that repeats continues filling the same hash, because operator[]
            // finds the existing group.
            group = &groups[line.mid(1, line.size() - 2).toString()];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Key lines before any group header are ignored, and so are lines with nothing before the
        // '='.
        if (!group || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (!group->contains(key))  // the first of repeated keys counts
            group->insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return groups;
}

QStringList splitList(const QString& value)
{
    QStringList items;
    // "a; ;b;" gives ["a", "b"]: SkipEmptyParts drops the empty tail and the trim check drops the
    // blank part.
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

// Only the exact texts "true" and "1" count, so "True" reads as false.
bool isTrue(const QString& value) { return value == u"true" || value == u"1"; }

// The value of a localised key in the user's language: key[ll_CC], key[ll], key.
QString localisedValue(const QHash<QString, QString>& group, const QString& key)
{
    // With locale de_DE and key Name, the order tried is Name[de_DE], then Name[de], then Name. A
    // candidate whose value is empty falls through to the next.
    const QString locale = QLocale::system().name();  // "de_DE"
    const QString language = locale.section(u'_', 0, 0);
    const QString candidates[] = {key + u'[' + locale + u']', key + u'[' + language + u']', key};
    for (const QString& candidate : candidates) {
        const auto found = group.constFind(candidate);
        if (found != group.constEnd() && !found->isEmpty())
            return *found;
    }
    return {};
}

bool isInstalledProgram(const QString& program)
{
    if (program.isEmpty())
        return false;
    // A program containing a slash is taken as a path and must be an executable file; a bare name
    // is searched for on PATH.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool isFieldCode(QStringView token) { return token.size() == 2 && token[0] == u'%'; }

// Whether an argument carries a file code (%f %F %u %U) inside longer text.
bool hasEmbeddedFileCode(QStringView token)
{
    if (isFieldCode(token))
        return false;
    // Reads the text in pairs. "--file=%f" holds %f and counts. In "100%%f" the %% pair is skipped
    // as a whole, so the f after it is not read as a code.
    for (qsizetype i = 0; i + 1 < token.size(); ++i) {
        if (token[i] != u'%')
            continue;
        if (QStringView(u"fFuU").contains(token[i + 1]))
            return true;
        ++i;  // "%%" and other codes
    }
    return false;
}

// An argument that is not a lone field code: %% becomes %, other codes go.
QString withoutFieldCodes(QStringView token)
{
    QString out;
    out.reserve(token.size());
    for (qsizetype i = 0; i < token.size(); ++i) {
        // A lone % at the end is copied as text. "50%%" becomes "50%", and "--name=%c" becomes
        // "--name=".
        if (token[i] == u'%' && i + 1 < token.size()) {
            if (token[i + 1] == u'%')
                out.append(u'%');
            ++i;
            continue;
        }
        out.append(token[i]);
    }
    return out;
}

QString fileUrl(const QString& path) { return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()); }

QString canonicalType(const QMimeDatabase& db, const QString& name)
{
    const QMimeType type = db.mimeTypeForName(name);
    // A name the database does not know is kept as given, so it can still match the same name
    // exactly.
    return type.isValid() ? type.name() : name;
}

}  // namespace

// ---- Exec lines ------------------------------------------------------------------

bool splitExecLine(const QString& exec, QStringList* arguments)
{
    // Inside double quotes, a backslash escapes only " ` $ and \. Outside quotes, a space, tab or
    // newline ends an argument. For example, app "my file" -x gives app, my file and -x.
    QStringList out;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size() &&
                       QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current.append(exec[++i]);
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                out.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        // An opening quote marks the argument as started, so "" gives an empty argument. Quotes
        // also join text: a"b c" gives "ab c".
        if (c == u'"')
            quoted = true;
        else
            current.append(c);
    }
    // An unclosed quote makes the whole line invalid, and *arguments is left untouched.
    if (quoted)
        return false;
    if (inArgument)
        out.append(current);
    *arguments = out;
    return true;
}

std::vector<LaunchCommand> launchCommands(const DesktopApplication& application, const QStringList& paths)
{
    QStringList tokens;
    // No command is built when the line cannot be split, is empty, or would start with a field
    // code or with nothing once its codes are removed.
    if (!splitExecLine(application.exec, &tokens) || tokens.isEmpty() || isFieldCode(tokens.front()) ||
        withoutFieldCodes(tokens.front()).isEmpty())
        return {};
    // A file name pasted into a longer argument (such as the script of
    // "sh -c") could change what the program does: such entries are not run.
    if (std::any_of(tokens.begin(), tokens.end(), [](const QString& t) { return hasEmbeddedFileCode(t); }))
        return {};
    // The mode decides how files reach the program. %F or %U gives one command with every file,
    // and it wins even after an earlier %f. %f or %u gives one command per file. With no file
    // code, each command gets its one file appended at the end.
    enum class Mode { AppendEach, OneEach, AllAtOnce } mode = Mode::AppendEach;
    for (const QString& token : tokens) {
        if (token == u"%F" || token == u"%U") {
            mode = Mode::AllAtOnce;
            break;
        }
        if (token == u"%f" || token == u"%u")
            mode = Mode::OneEach;
    }
    auto build = [&](const QStringList& files) {
        QStringList args;
        for (const QString& token : tokens) {
            if (!isFieldCode(token)) {
                args.append(withoutFieldCodes(token));
                continue;
            }
            switch (token[1].unicode()) {
            case u'f':
                if (!files.isEmpty())
                    args.append(files.front());
                break;
            case u'u':
                if (!files.isEmpty())
                    args.append(fileUrl(files.front()));
                break;
            case u'F':
                // %F and %U add nothing when there are no files, and %f and %u are simply left out
                // in that case.
                args.append(files);
                break;
            case u'U':
                for (const QString& file : files)
                    args.append(fileUrl(file));
                break;
            case u'i':
                if (!application.iconName.isEmpty())
                    args << QStringLiteral("--icon") << application.iconName;
                break;
            case u'c':
                args.append(application.name);
                break;
            case u'k':
                if (!application.entryPath.isEmpty())
                    args.append(application.entryPath);
                break;
            case u'%':
                args.append(QStringLiteral("%"));
                break;
            default:
                break;  // deprecated or unknown codes are dropped
            }
        }
        if (mode == Mode::AppendEach)
            args.append(files);
        LaunchCommand command;
        // The first token is neither a field code nor empty once its codes are removed, so args
        // always starts with the program.
        command.program = args.takeFirst();
        command.arguments = args;
        command.workingFolder = application.workingFolder;
        return command;
    };
    std::vector<LaunchCommand> commands;
    // With no paths, one command is built with the file codes dropped, which starts the program on
    // its own.
    if (mode == Mode::AllAtOnce || paths.isEmpty()) {
        commands.push_back(build(paths));
    } else {
        for (const QString& path : paths)
            commands.push_back(build(QStringList{path}));
    }
    return commands;
}

// ---- The application list --------------------------------------------------------

DesktopApplications::DesktopApplications(QStringList dataFolders, QStringList configFolders,
                                         QStringList desktopNames)
    : m_dataFolders(std::move(dataFolders)), m_configFolders(std::move(configFolders)),
      m_desktopNames(std::move(desktopNames))
{
    // The entries are read once, here, so later changes on disk are not seen by this object.
    readEntries();
}

DesktopApplications DesktopApplications::fromEnvironment()
{
    QStringList desktops;
    // Desktop names are lower-cased here and compared lower-cased in readEntries, so "GNOME" in
    // OnlyShowIn matches "gnome".
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops.append(name.toLower());
    return DesktopApplications(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation),
                               QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                               desktops);
}

void DesktopApplications::readEntries()
{
    const QMimeDatabase db;
    QHash<QString, QString> canonical;  // declared type -> canonical name
    QSet<QString> seen;
    for (const QString& folder : m_dataFolders) {
        const QString applications = QDir(folder).filePath(QStringLiteral("applications"));
        QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below "applications" with each / turned to -, so foo/bar.desktop
            // becomes foo-bar.desktop.
            const QString id = QDir(applications).relativeFilePath(path).replace(u'/', u'-');
            if (seen.contains(id))
                continue;  // an entry of the same id in a folder that comes first wins
            // The id is marked seen before the checks below, so a hidden or filtered entry in an
            // earlier folder still shadows later entries with the same id.
            seen.insert(id);
            const KeyGroups groups = readKeyFile(path);
            // Only the [Desktop Entry] group is used; a file without one is skipped.
            const auto group = groups.find(QStringLiteral("Desktop Entry"));
            if (group == groups.end())
                continue;
            const QHash<QString, QString>& keys = group->second;
            // Hidden entries, entries whose Type is not Application and entries that need a
            // terminal are all dropped.
            if (isTrue(keys.value(QStringLiteral("Hidden"))) || keys.value(QStringLiteral("Type")) != u"Application" ||
                isTrue(keys.value(QStringLiteral("Terminal"))))
                continue;
            const QStringList onlyShowIn = splitList(keys.value(QStringLiteral("OnlyShowIn")));
            const QStringList notShowIn = splitList(keys.value(QStringLiteral("NotShowIn")));
            auto namesDesktop = [this](const QStringList& list) {
                return std::any_of(list.begin(), list.end(),
                                   [this](const QString& d) { return m_desktopNames.contains(d.toLower()); });
            };
            // OnlyShowIn, when it is set, must name a current desktop, and NotShowIn must name
            // none. With no desktop names at all, any OnlyShowIn list excludes the entry.
            if ((!onlyShowIn.isEmpty() && !namesDesktop(onlyShowIn)) || namesDesktop(notShowIn))
                continue;
            DesktopApplication app;
            app.id = id;
            app.name = localisedValue(keys, QStringLiteral("Name"));
            app.iconName = keys.value(QStringLiteral("Icon"));
            app.exec = keys.value(QStringLiteral("Exec"));
            app.workingFolder = keys.value(QStringLiteral("Path"));
            app.entryPath = path;
            // The Name is looked up in localised form, and an entry without a usable name or Exec
            // line is not kept.
            if (app.name.isEmpty() || app.exec.isEmpty())
                continue;
            // Declared types are turned into canonical names through a cache, so they compare
            // equal to the association lists, which are made canonical the same way.
            QStringList types;
            for (const QString& declared : splitList(keys.value(QStringLiteral("MimeType")))) {
                auto known = canonical.constFind(declared);
                if (known == canonical.constEnd())
                    known = canonical.insert(declared, canonicalType(db, declared));
                types.append(*known);
            }
            // The three vectors are pushed together and stay parallel: index i in each describes
            // the same entry.
            m_apps.push_back(std::move(app));
            m_appTypes.push_back(std::move(types));
            // Entries marked NoDisplay stay available to applicationsFor but are left out of
            // allApplications.
            m_appListed.push_back(!isTrue(keys.value(QStringLiteral("NoDisplay"))));
        }
    }
}

// Lists the candidate files in precedence order, whether they exist or not. Within each folder,
// the desktop-specific lists come before the plain one. The config folders come before the
// applications folders of the data folders.
QStringList DesktopApplications::mimeappsFiles() const
{
    QStringList files;
    auto addFolder = [&](const QString& folder) {
        for (const QString& desktop : m_desktopNames)
            files.append(QDir(folder).filePath(desktop + QStringLiteral("-mimeapps.list")));
        files.append(QDir(folder).filePath(QStringLiteral("mimeapps.list")));
    };
    for (const QString& folder : m_configFolders)
        addFolder(folder);
    for (const QString& folder : m_dataFolders)
        addFolder(QDir(folder).filePath(QStringLiteral("applications")));
    return files;
}

std::vector<DesktopApplication> DesktopApplications::applicationsFor(const QString& mimeType) const
{
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    // The list holds the type itself, canonical when known, followed by its ancestors without
    // duplicates, so handlers for a parent type come after those for the type itself.
    QStringList types{type.isValid() ? type.name() : mimeType};
    if (type.isValid()) {
        for (const QString& ancestor : type.allAncestors()) {
            // Every file derives from the byte stream; its handlers are not
            // offered for files of a known type.
            if (ancestor != kOctetStream && !types.contains(ancestor))
                types.append(ancestor);
        }
    }

    // The association lists, highest precedence first, with their types
    // made canonical.
    struct Lists {
        QHash<QString, QStringList> defaults, added, removed;
    };
    std::vector<Lists> lists;
    // Each existing file adds one Lists entry in precedence order, even when it holds none of the
    // three groups.
    for (const QString& file : mimeappsFiles()) {
        if (!QFileInfo::exists(file))
            continue;
        const KeyGroups groups = readKeyFile(file);
        Lists entry;
        auto take = [&](const QString& groupName, QHash<QString, QStringList>& into) {
            const auto group = groups.find(groupName);
            if (group == groups.end())
                return;
            for (auto it = group->second.constBegin(); it != group->second.constEnd(); ++it)
                into[canonicalType(db, it.key())].append(splitList(it.value()));
        };
        take(QStringLiteral("Default Applications"), entry.defaults);
        take(QStringLiteral("Added Associations"), entry.added);
        take(QStringLiteral("Removed Associations"), entry.removed);
        lists.push_back(std::move(entry));
    }

    // A linear search over all entries; it answers -1 for an id that readEntries did not keep.
    auto indexOf = [this](const QString& id) -> int {
        for (std::size_t i = 0; i < m_apps.size(); ++i) {
            if (m_apps[i].id == id)
                return int(i);
        }
        return -1;
    };
    // isRunnable looks at the file system, so each index's answer is cached for this call.
    QHash<int, bool> installed;
    auto usable = [&](int index) {
        if (index < 0)
            return false;
        auto known = installed.constFind(index);
        if (known == installed.constEnd())
            known = installed.insert(index, isRunnable(std::size_t(index)));
        return *known;
    };

    std::vector<int> order;
    int defaultIndex = -1;
    // An index is added only when runnable and only once, keeping the first position it receives.
    auto append = [&](int index) {
        if (usable(index) && std::find(order.begin(), order.end(), index) == order.end())
            order.push_back(index);
    };
    // Types are taken in order, the file's own type first. The default is the first usable id in
    // the highest-precedence list that names one, for the earliest type that has any. Later types
    // cannot replace it.
    for (const QString& t : types) {
        if (defaultIndex < 0) {
            for (const Lists& l : lists) {
                for (const QString& id : l.defaults.value(t)) {
                    if (const int index = indexOf(id); usable(index)) {
                        defaultIndex = index;
                        break;
                    }
                }
                if (defaultIndex >= 0)
                    break;
            }
            if (defaultIndex >= 0)
                append(defaultIndex);
        }
        // `blocked` grows as the lists are walked in precedence order. A removal therefore blocks
        // only additions from lists of lower precedence, while the declared entries below are
        // checked against every removal for this type.
        QSet<QString> blocked;
        for (const Lists& l : lists) {
            for (const QString& id : l.added.value(t)) {
                if (!blocked.contains(id))
                    append(indexOf(id));
            }
            for (const QString& id : l.removed.value(t))
                blocked.insert(id);
        }
        std::vector<int> declared;
        for (std::size_t i = 0; i < m_apps.size(); ++i) {
            if (m_appTypes[i].contains(t) && !blocked.contains(m_apps[i].id))
                declared.push_back(int(i));
        }
        // Declared handlers that no association has placed come after the associated ones, ordered
        // by name.
        const QCollator collator = platform::nameCollator();
        std::sort(declared.begin(), declared.end(), [this, &collator](int a, int b) {
            return collator.compare(m_apps[std::size_t(a)].name, m_apps[std::size_t(b)].name) < 0;
        });
        for (int index : declared)
            append(index);
    }

    std::vector<DesktopApplication> result;
    result.reserve(order.size());
    for (int index : order) {
        result.push_back(m_apps[std::size_t(index)]);
        // Marks the default's copy; every other copy gets false.
        result.back().isDefault = index == defaultIndex;
    }
    return result;
}

std::vector<DesktopApplication> DesktopApplications::applicationsForFile(const QString& path) const
{
    // QMimeDatabase picks the type from the file's name and content.
    return applicationsFor(QMimeDatabase().mimeTypeForFile(path).name());
}

std::vector<DesktopApplication> DesktopApplications::allApplications() const
{
    std::vector<DesktopApplication> result;
    for (std::size_t i = 0; i < m_apps.size(); ++i) {
        // Only entries not marked NoDisplay whose program is found are offered.
        if (m_appListed[i] && isRunnable(i))
            result.push_back(m_apps[i]);
    }
    // By name as a reader scans a list: "editor" among the capitals, not after them.
    const QCollator collator = platform::nameCollator();
    std::sort(result.begin(), result.end(), [&collator](const DesktopApplication& a, const DesktopApplication& b) {
        return platform::nameLess(collator, a.name, b.name);
    });
    return result;
}

bool DesktopApplications::isRunnable(std::size_t index) const
{
    QStringList args;
    // An entry is runnable when its Exec line splits and its first word names an executable that
    // can be found.
    return splitExecLine(m_apps[index].exec, &args) && !args.isEmpty() && isInstalledProgram(args.front());
}

}  // namespace tamvero::browser
