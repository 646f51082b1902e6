/*
 * Implements the path and file-name helpers for "/"-separated text. Most work is done on
 * QStringView slices, and only the final result is copied into a QString. nameView and
 * extensionView find the last name and its extension, and extensionKey turns that extension into a
 * ".ext " key. keyInList walks a blank-separated type list, and one template serves both list view
 * types. The folder helpers build on each other: parentFolder trims trailing separators before
 * folderPart splits at the last "/".
 */
#include "platform/pathutil.h"

#include <QFile>

#include <algorithm>

namespace tamvero::platform {
namespace {

constexpr QChar kSeparator = u'/';

// The name part of a path as a view into it.
QStringView nameView(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(kSeparator);
    return slash < 0 ? path : path.sliced(slash + 1);
}

// The extension of a name without its dot, as a view; empty when none.
QStringView extensionView(QStringView path)
{
    const QStringView name = nameView(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot index of 0 or less covers both a missing dot (-1) and a leading dot. So ".bashrc"
    // gives dot 0 and no extension, "report." has its dot last and gets none, and "..pdf" gives
    // dot 1 and the extension "pdf".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    const QStringView extension = name.sliced(dot + 1);
    // A blank separates keys in type lists; a text with one is no extension.
    if (extension.contains(u' '))
        return {};
    return extension;
}

// A template, so that one scan serves QStringView and QLatin1StringView lists alike; each offers
// size, indexOf, sliced and compare.
template <typename List>
bool keyInList(QStringView key, List typeList)
{
    // A key is ".ext " without inner blanks; an entry of the list is the text
    // between blanks plus the blank that ends it.
    const QStringView trimmedKey = key.trimmed();
    if (trimmedKey.isEmpty())
        return false;
    qsizetype start = 0;
    while (start < typeList.size()) {
        qsizetype end = typeList.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = typeList.size();
        const auto entry = typeList.sliced(start, end - start);
        // Doubled blanks give empty entries, which are skipped rather than matched.
        if (!entry.isEmpty() && entry.compare(trimmedKey, Qt::CaseInsensitive) == 0)
            return true;
        // Moves past the blank. In ".jpg .jpeg " the entries are ".jpg" and ".jpeg", and start
        // then reaches 11, the size, which ends the loop.
        start = end + 1;
    }
    return false;
}

}  // namespace

QString withTrailingSeparator(QStringView path)
{
    if (path.isEmpty() || path.endsWith(kSeparator))
        return path.toString();
    return path.toString() + kSeparator;
}

QString withoutTrailingSeparator(QStringView path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps a leading root slash: "///" becomes "/" and "/data//"
    // becomes "/data"; an empty path stays empty.
    while (end > 1 && path[end - 1] == kSeparator)
        --end;
    return path.first(end).toString();
}

QString fileNamePart(QStringView path) { return nameView(path).toString(); }

QString folderPart(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(kSeparator);
    if (slash < 0)
        return {};
    // A slash at index 0 means the entry sits directly under the root, so the folder is "/" rather
    // than the empty text.
    if (slash == 0)
        return QString(kSeparator);
    return path.first(slash).toString();
}

QString parentFolder(QStringView path)
{
    // Trimming first makes "/data/scans/" split to "/data" instead of "/data/scans".
    const QString trimmed = withoutTrailingSeparator(path);
    if (trimmed == QStringView(u"/"))
        return trimmed;
    return folderPart(trimmed);
}

QString joinPath(QStringView folder, QStringView name)
{
    if (folder.isEmpty())
        return name.toString();
    QStringView rest = name;
    // Leading slashes of the name are dropped, so "a" joined with "/b" gives "a/b", not "a//b".
    while (rest.startsWith(kSeparator))
        rest = rest.sliced(1);
    return withTrailingSeparator(folder) + rest;
}

bool isSamePath(QStringView a, QStringView b)
{
    return withoutTrailingSeparator(a) == withoutTrailingSeparator(b);
}

// QFile::encodeName converts to the local 8-bit encoding Qt uses for file names.
std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool isPlainFileName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(kSeparator) && !name.contains(QChar(0));
}

bool hasRefusedNameCharacter(QStringView name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return kRefusedNameCharacters.contains(c); });
}

QString refusedNameCharactersText()
{
    return QStringLiteral("File name can't include following characters:\n\\ / : * ? \" < > |");
}

QString extensionOf(QStringView path) { return extensionView(path).toString(); }

QString extensionKey(QStringView path)
{
    const QStringView extension = extensionView(path);
    if (extension.isEmpty())
        return {};
    return u'.' + extension.toString().toLower() + u' ';
}

bool isKeyInTypeList(QStringView key, QStringView typeList) { return keyInList(key, typeList); }

bool isKeyInTypeList(QStringView key, QLatin1StringView typeList) { return keyInList(key, typeList); }

bool isAcceptedSourceKey(QStringView key) { return isKeyInTypeList(key, kAllSupportedTypes); }

// A name without an extension yields the empty key, which keyInList rejects once trimming leaves
// nothing.
bool isAcceptedSourceFile(QStringView path) { return isAcceptedSourceKey(extensionKey(path)); }

bool isPdfFile(QStringView path) { return isKeyInTypeList(extensionKey(path), kPdfTypes); }

}  // namespace tamvero::platform
