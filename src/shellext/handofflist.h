#pragma once
// The hand-off list: the file that names the selected files for the main
// program. Its bytes are a contract with the main program's reader:
//
//   TamveroQX Extension v1.0 CR LF
//   <one line of text> CR LF
//   CR LF
//   <Building Mode> CR LF  0 or 1 CR LF  CR LF
//   <Current Folder> CR LF  folder of the first file CR LF  CR LF
//   [<Destination PDF File> CR LF  base name of the first file CR LF  CR LF]   (mode 1 only)
//   <Current Selected Files> CR LF
//   one line per file, CR LF after each, the last one included
//
// A file in the current folder is named by its bare name; a file from any
// other folder (a selection from search results) by its absolute path,
// which the reader recognises by its leading '/'.
//
// Each command writes a list of its own under a unique name in a private
// folder, so that a second command cannot replace the list that an earlier
// started program has not read yet.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamvero::shellext {

enum class BuildMode { OneToOne = 0, AllToOne = 1 };

inline constexpr std::string_view kHandOffBanner = "TamveroQX Extension v1.0";
inline constexpr std::string_view kHandOffPrefix = "tamextshl-";
inline constexpr std::string_view kHandOffSuffix = ".out";
// Lists older than this are removed when a new list is written.
inline constexpr std::chrono::hours kHandOffMaxAge{24};

// The list's exact bytes. Every path must satisfy isAcceptablePath and the
// list must not be empty (callers check the selection first).
std::string formatHandOffList(BuildMode mode, const std::vector<std::string>& paths);

// Creates path with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600, writes all
// bytes and closes it. Never follows or replaces an existing entry (a planted
// symbolic link included); a failed write removes the partial file.
bool writeNewPrivateFile(const std::string& path, std::string_view bytes, std::string& error);

// The private folder of the lists and the lists in it.
class HandOffListFolder {
public:
    explicit HandOffListFolder(std::string folder);

    const std::string& path() const { return m_folder; }

    // Writes bytes to a new list "tamextshl-XXXXXX.out" and returns its full
    // path. Creates the folder (and missing parents) with mode 0700, refuses a
    // folder that is a symbolic link or belongs to another user, and narrows
    // its mode to 0700.
    std::optional<std::string> writeNewList(std::string_view bytes, std::string& error) const;

    // Removes this user's lists whose last change is older than maxAge; other
    // files, links and folders are left alone. Returns how many were removed.
    int removeStaleLists(std::chrono::seconds maxAge = kHandOffMaxAge) const;

private:
    std::string m_folder;
};

}  // namespace tamvero::shellext
