#pragma once
// Path and file-name helpers.
//
// Paths use "/" as separator and compare case-sensitively; a trailing dot is
// part of the name. Extension keys are case-insensitive.
//
// The extension of a name is the text after its last '.', when
// - that dot is not the first character of the name (".bashrc" is a hidden
//   file without an extension, "..pdf" has the extension "pdf"),
// - the dot is not the last character ("report." has no extension), and
// - the text after it has no blank ("notes.my file" has none).
// The extension key is ".<extension in lower case> " (a dot, the extension,
// one blank): "Photo.JPG" -> ".jpg ", "archive.tar.GZ" -> ".gz ", and the
// empty text for a name without an extension. Type lists are blank-separated
// runs of keys such as ".jpg .jpeg "; a key is in a list when it equals one of
// the list's entries, ignoring case; the empty key is in no list.
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <string>

namespace tamvero::platform {

// ---- Folders and names ---------------------------------------------------------

// `path` with one "/" at its end; an empty path stays empty.
QString withTrailingSeparator(QStringView path);
// `path` without the "/" characters at its end; "/" (or "///") stays "/".
QString withoutTrailingSeparator(QStringView path);
// The text after the last "/" (the whole text when there is none; empty when
// the path ends in "/").
QString fileNamePart(QStringView path);
// The text before the last "/": "/data/a.pdf" -> "/data", "/a.pdf" -> "/",
// "a.pdf" -> "" (a trailing "/" is not removed first: "/data/" -> "/data").
QString folderPart(QStringView path);
// The folder that holds a file or folder, ignoring trailing "/":
// "/data/scans/" -> "/data", "/data" -> "/", "/" -> "/", "name" -> "".
QString parentFolder(QStringView path);
// folder + "/" + name, with exactly one "/" between them; an empty folder
// gives the name alone.
QString joinPath(QStringView folder, QStringView name);
// Two paths name the same place when they are equal after trailing "/" are
// removed (case-sensitive; no resolving of "..", links or relative parts).
bool isSamePath(QStringView a, QStringView b);

// The path in the file system's own encoding, for the calls that take one
// (the PDF engine, POSIX).
std::string nativePath(const QString& path);

// ---- Names of new files ------------------------------------------------------------

// A plain name of one folder entry: not empty, not "." or "..", and without
// "/" or NUL. Any such name can be created in a folder of this system.
bool isPlainFileName(QStringView name);

// The characters a name the user gives a new document may not hold: the nine
// that Windows file systems refuse, so that documents keep their names when
// they are copied to a USB stick or a network share. Every dialog, settings
// page and tool that takes such a name refuses them alike.
inline constexpr QStringView kRefusedNameCharacters = u"\\/:*?\"<>|";
// Whether name holds one of kRefusedNameCharacters.
bool hasRefusedNameCharacter(QStringView name);
// The message that names them: "File name can't include following
// characters:" and the nine characters.
QString refusedNameCharactersText();

// ---- Extensions ------------------------------------------------------------------

// The extension of the last name of `path` without its dot (rules above);
// empty when there is none. Case is kept.
QString extensionOf(QStringView path);
// The extension key of the last name of `path` (rules above).
QString extensionKey(QStringView path);
// Whether `key` is one of the blank-separated keys of `typeList`, ignoring
// case. The empty key is in no list.
bool isKeyInTypeList(QStringView key, QStringView typeList);
bool isKeyInTypeList(QStringView key, QLatin1StringView typeList);

// The source type lists of the program.
inline constexpr QLatin1StringView kJpegTypes{".jpg .jpeg "};
inline constexpr QLatin1StringView kJpeg2000Types{".jp2 .jpf "};
inline constexpr QLatin1StringView kTiffTypes{".tif .tiff "};
inline constexpr QLatin1StringView kBmpTypes{".bmp "};
inline constexpr QLatin1StringView kPngTypes{".png "};
inline constexpr QLatin1StringView kGifTypes{".gif "};
inline constexpr QLatin1StringView kPdfTypes{".pdf "};
// Every accepted source type.
inline constexpr QLatin1StringView kAllSupportedTypes{
    ".jpg .jpeg .jp2 .jpf .tif .tiff .bmp .png .gif .pdf "};

// Whether the key is one of kAllSupportedTypes.
bool isAcceptedSourceKey(QStringView key);
// Whether the name of `path` has an accepted source extension.
bool isAcceptedSourceFile(QStringView path);
// Whether the name of `path` has the ".pdf" extension (any case).
bool isPdfFile(QStringView path);

}  // namespace tamvero::platform
