#pragma once
// Protection of secrets (stored passwords) for the current user: values are
// encrypted with a random key that only this user can read, so that a copied
// profile or settings file does not reveal them.
//
// Stored form: "tvp1:" followed by base64 of nonce || ciphertext
// (XChaCha20-Poly1305). A stored text without that marker is a legacy plain
// value and reads back as it is. A marked value that does not decrypt (other
// key, other purpose, tampered) reads as an empty text.
//
// The key is 32 random bytes in "$XDG_DATA_HOME/Norvalde Software/Tamvero PDF
// Manager (Professional Edition)/protect.key" (mode 0600, folder 0700),
// created on first protect(). A key file that is not a regular file, not owned
// by the user, or open to group or others is refused.
//
// Secrets are never logged or put into problem texts. Thread-safe.
#include <QString>

#include <memory>
#include <optional>

namespace tamvero::platform {

class DataProtection {
public:
    explicit DataProtection(const QString& keyFilePath);
    ~DataProtection();
    DataProtection(const DataProtection&) = delete;
    DataProtection& operator=(const DataProtection&) = delete;

    static QString defaultKeyFilePath();

    // The program-wide service, created on first use at defaultKeyFilePath().
    static DataProtection& user();
    // Replaces the program-wide service (defaultKeyFilePath() when empty). For
    // tests and start-up only: references returned earlier by user() dangle.
    static void resetUser(const QString& keyFilePath = {});

    // The marker that starts every protected value.
    static QString marker();
    // True when stored carries the marker (it is not a legacy plain value).
    static bool isProtected(const QString& stored);

    // The protected form of plain, bound to purpose (any text the caller
    // chooses, such as the value's name; empty binds to nothing). An empty
    // plain text stays empty. nullopt when the key cannot be made or read.
    std::optional<QString> tryProtect(const QString& plain, const QString& purpose = {}) const;
    // As tryProtect(), with an empty text on failure (never the plain text).
    QString protect(const QString& plain, const QString& purpose = {}) const;
    // The plain text of a protected value (same purpose as when protected);
    // a legacy plain value as it is; "" when a marked value does not decrypt.
    QString unprotect(const QString& stored, const QString& purpose = {}) const;

    QString keyFilePath() const;
    // A user text for the last key problem (never a secret); empty when none.
    QString lastProblem() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tamvero::platform
