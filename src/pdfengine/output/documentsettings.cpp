/*
 * Password encoding and scrubbing for the security settings: encodePassword checks and converts a
 * password once, and wipe clears secrets such as the Document's passwords before they are
 * released.
 */
#include "pdfengine/output/documentsettings.h"

#include <cstring>

#include <qpdf/QUtil.hh>

#include "pdfengine/error.h"

namespace pdfengine {

std::string encodePassword(std::string_view utf8)
{
    if (utf8.find('\0') != std::string_view::npos)
        throw Error(errc::PasswordNotEncodable, "The password holds a character that cannot be encoded");
    std::string encoded;
    if (!QUtil::utf8_to_pdf_doc(std::string(utf8), encoded, '?'))
        throw Error(errc::PasswordNotEncodable,
                    "The password holds a character that the chosen security level cannot encode");
    // The limit counts encoded bytes, so it is checked only after conversion.
    if (encoded.size() > 32)
        throw Error(errc::PasswordNotEncodable, "The password is longer than 32 characters");
    return encoded;
}

void wipe(std::string& secret)
{
    if (!secret.empty())
        ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace pdfengine
