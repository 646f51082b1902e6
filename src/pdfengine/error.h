#pragma once
// Errors of the PDF engine. Every engine failure is an Error carrying a number
// and a plain English message. Messages name the failing operation and, where
// useful, an option key or a file path; they never contain an option value or
// a password.

#include <cerrno>
#include <stdexcept>
#include <string>

namespace pdfengine {

// Error numbers. The first group has meaning to the job code above the engine
// (it shows texts of its own for them); the rest identify one cause each.
// Ranges: 2100-2199 documents, pages, import and queries; 2200-2299 images;
// 2300-2399 fonts, text and links.
namespace errc {
inline constexpr int CannotCreateOutput = 1012;  // the output file cannot be created
inline constexpr int WriteFailed = 1014;         // writing the output failed (disk full, I/O)
inline constexpr int NeedsPdf15Alias = 1432;     // same meaning as NeedsPdf15
inline constexpr int NeedsPdf15 = 2152;          // a feature needs PDF 1.5 or above
inline constexpr int ProtectedSource = 3204;     // the password given does not open the source for import

inline constexpr int BadOptionList = 2100;       // syntax error or unknown key in an option list
inline constexpr int BadOptionValue = 2101;      // a value of the wrong kind or out of range
inline constexpr int UnknownParameter = 2102;    // setParameter/setValue/getValue with an unknown key
inline constexpr int BadParameterValue = 2103;   // a parameter value that is not allowed
inline constexpr int WrongScope = 2104;          // a call that is not allowed in the current state
inline constexpr int BadHandle = 2105;           // an invalid document, page or image handle
inline constexpr int PasswordNotEncodable = 2106;// the security handler cannot encode a password
inline constexpr int NeedsStrongerSecurity = 2107;// a permission that 40-bit security cannot express
inline constexpr int SourceUnreadable = 2108;    // a source PDF that cannot be read, even repaired
inline constexpr int NotRegularFile = 2109;      // a path that names no regular file
inline constexpr int PageNotFound = 2110;        // a page number outside the source document
inline constexpr int InfoModeOnly = 2111;        // a source opened for its information only
inline constexpr int BadPageSize = 2112;         // a page or box size out of range
inline constexpr int Stopped = 2198;             // the call was stopped by its stop check (Context::setStopCheck)
inline constexpr int Internal = 2199;            // an unexpected failure inside the engine
}  // namespace errc

class Error : public std::runtime_error {
public:
    // systemError: the errno of the system call whose failure this is (an
    // open, write, sync or rename of the output), so that the message can
    // say what happened; 0 when no system call failed.
    Error(int number, const std::string& message, int systemError = 0)
        : std::runtime_error(message), m_number(number), m_systemError(systemError)
    {
    }
    int number() const noexcept { return m_number; }
    int systemError() const noexcept { return m_systemError; }

private:
    int m_number;
    int m_systemError;
};

// The errno of the call that just failed; EIO when the call set none (a
// short write that reported no error still lost data).
inline int failedCallError() noexcept { return errno != 0 ? errno : EIO; }

}  // namespace pdfengine
