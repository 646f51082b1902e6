#pragma once
// Document-wide settings of an output document that are gathered between
// parameter calls and applied when the document is written.

#include <map>
#include <optional>
#include <string>

namespace pdfengine {

// Permission words; each set bit withdraws one permission.
enum Permission : unsigned {
    NoPrint = 1u << 0,
    NoModify = 1u << 1,
    NoCopy = 1u << 2,
    NoAnnots = 1u << 3,
    NoAssemble = 1u << 4,
    NoAccessible = 1u << 5,
    NoForms = 1u << 6,
    NoHiresPrint = 1u << 7,
};
inline constexpr unsigned PermissionsNeeding128Bit = NoAssemble | NoAccessible | NoForms | NoHiresPrint;

struct SecuritySettings {
    std::string userPassword;    // PDFDocEncoding bytes, at most 32
    std::string masterPassword;  // PDFDocEncoding bytes, at most 32
    unsigned permissions = 0;
    bool active() const { return !userPassword.empty() || !masterPassword.empty() || permissions != 0; }
};

struct ViewerSettings {
    std::map<std::string, bool> preferences;  // /HideToolbar etc. -> value
    std::string openAction;                   // /FitH /FitV /Fit /FitB /FitBH /FitBV or empty
    std::string pageMode;                     // /UseNone ... or empty
    std::string pageLayout;                   // /SinglePage ... or empty
};

// Converts a UTF-8 password to the bytes that the RC4/AES-128 handlers use.
// Throws Error(PasswordNotEncodable) when that cannot be done without change
// (a character outside PDFDocEncoding, or more than 32 bytes).
std::string encodePassword(std::string_view utf8);

// Clears a string's bytes before it is released.
void wipe(std::string& secret);

}  // namespace pdfengine
