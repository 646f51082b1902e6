/*
 * Encrypts and decrypts short user secrets with libsodium's XChaCha20-Poly1305 under a per-user
 * key file. tryProtect and unprotect each load the key into a KeyBytes that is wiped afterwards,
 * through Private::loadKey. loadKey starts libsodium, reads the file with readKey and, only when
 * protecting, makes a missing file with createKey. Every refusal goes through Private::refuse,
 * which stores a user text under the mutex for lastProblem. user() and resetUser share one
 * program-wide instance guarded by g_userMutex.
 */
#include "platform/dataprotection.h"

#include "platform/appidentity.h"
#include "platform/privatefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <mutex>
#include <sodium.h>
#include <unistd.h>

namespace tamvero::platform {
namespace {

// These are libsodium's sizes for this cipher: a 32-byte key, a 24-byte nonce and a 16-byte tag. A
// sealed value is the nonce, then a ciphertext as long as the message, then the tag.
constexpr qsizetype kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Protected values are short secrets; anything far larger is not ours.
constexpr qsizetype kMaxStoredSize = 1024 * 1024;

static_assert(kKeySize == 32);

// The function-local static is set up once and thread-safely by the language. A failed init stays
// failed for the whole process and makes every key load refuse.
bool sodiumReady()
{
    // sodium_init() is itself safe to call from several threads; the static
    // makes it run once per process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Key bytes that are wiped when they go out of use.
class KeyBytes {
public:
    KeyBytes() = default;
    ~KeyBytes() { sodium_memzero(m_bytes, sizeof m_bytes); }
    // With copying deleted, the key lives only in this one buffer, and the destructor wipes it.
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;
    unsigned char* data() { return m_bytes; }
    const unsigned char* data() const { return m_bytes; }

private:
    unsigned char m_bytes[kKeySize] = {};
};

// Wipes a buffer that held a secret before it is freed.
class WipeOnExit {
public:
    // Holds a reference, so it must be declared after the buffer it guards. It is then destroyed
    // first and wipes the bytes on every return path.
    explicit WipeOnExit(QByteArray& bytes) : m_bytes(bytes) {}
    ~WipeOnExit()
    {
        if (!m_bytes.isEmpty())
            sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    QByteArray& m_bytes;
};

QByteArray associatedData(const QString& purpose)
{
    // The purpose is authenticated with the message but not stored. A value protected for "a" and
    // unprotected for "b" fails decryption and reads as empty.
    return QByteArrayLiteral("tvp1:") + purpose.toUtf8();
}

std::mutex g_userMutex;
std::unique_ptr<DataProtection> g_user;

}  // namespace

struct DataProtection::Private {
    QString keyPath;
    mutable std::mutex mutex;
    // Mutable so that const key loading can record a refusal. refuse writes it and lastProblem
    // reads it, both under mutex.
    mutable QString problem;

    enum class KeyUse { ReadExisting, CreateWhenMissing };
    bool loadKey(KeyUse use, KeyBytes& key) const;
    bool readKey(KeyBytes& key, bool* missing) const;
    bool createKey(KeyBytes& key) const;
    bool refuse(const QString& text) const
    {
        const std::lock_guard guard(mutex);
        problem = text;
        return false;
    }
};

bool DataProtection::Private::readKey(KeyBytes& key, bool* missing) const
{
    *missing = false;
    // Reads at most 4096 bytes; a larger file reports TooLarge and is refused. The wipe guard is
    // set up before the switch so the bytes are cleared whichever branch returns. Only Missing
    // sets *missing, which lets loadKey tell "create one" from "refuse".
    privatefile::ReadResult read = privatefile::readRegularFile(keyPath, 4096);
    WipeOnExit wipe(read.bytes);
    const QString shown = QDir::toNativeSeparators(keyPath);
    switch (read.status) {
    case privatefile::ReadStatus::Missing:
        *missing = true;
        return false;
    case privatefile::ReadStatus::NotRegular:
        return refuse(QStringLiteral("The key file \"%1\" is not a regular file; protected "
                                     "passwords cannot be used.").arg(shown));
    case privatefile::ReadStatus::TooLarge:
    case privatefile::ReadStatus::Failed:
        return refuse(QStringLiteral("The key file \"%1\" could not be read; protected passwords "
                                     "cannot be used.").arg(shown));
    case privatefile::ReadStatus::Ok:
        break;
    }
    // The file must belong to the effective user and have no group or other permission bits. Mode
    // 0600 passes; 0640 fails on its 040 bit.
    if (read.ownerId != ::geteuid() || (read.mode & 077) != 0) {
        return refuse(QStringLiteral("The key file \"%1\" is not private to the current user; "
                                     "protected passwords cannot be used.").arg(shown));
    }
    // Only exactly 32 bytes are accepted; a shorter or longer file counts as damaged.
    if (read.bytes.size() != kKeySize) {
        return refuse(QStringLiteral("The key file \"%1\" is damaged; protected passwords cannot "
                                     "be used.").arg(shown));
    }
    memcpy(key.data(), read.bytes.constData(), kKeySize);
    return true;
}

bool DataProtection::Private::createKey(KeyBytes& key) const
{
    QString error;
    // When the key's folder cannot be ensured, no key is generated, and the error text from
    // ensurePrivateFolder goes into the problem.
    if (!privatefile::ensurePrivateFolder(QFileInfo(keyPath).absolutePath(), &error)) {
        return refuse(QStringLiteral("The key file \"%1\" could not be created (%2).")
                          .arg(QDir::toNativeSeparators(keyPath), error));
    }
    QByteArray fresh(kKeySize, '\0');
    WipeOnExit wipe(fresh);
    randombytes_buf(fresh.data(), static_cast<size_t>(fresh.size()));
    // Exclusive creation settles a race between processes making the key at once. The loser reads
    // the winner's file, which passes the same owner, mode and size checks as any existing key.
    switch (privatefile::createExclusively(keyPath, fresh, &error)) {
    case privatefile::CreateResult::Created:
        memcpy(key.data(), fresh.constData(), kKeySize);
        return true;
    case privatefile::CreateResult::AlreadyExists: {
        // Another process won the race: use its key.
        bool missing = false;
        return readKey(key, &missing);
    }
    case privatefile::CreateResult::Failed:
        break;
    }
    return refuse(QStringLiteral("The key file \"%1\" could not be created (%2).")
                      .arg(QDir::toNativeSeparators(keyPath), error));
}

bool DataProtection::Private::loadKey(KeyUse use, KeyBytes& key) const
{
    // libsodium must be initialised before randombytes_buf or any cipher call, so this check comes
    // before the key is read or created.
    if (!sodiumReady())
        return refuse(QStringLiteral("The encryption library could not be initialised."));
    bool missing = false;
    if (readKey(key, &missing))
        return true;
    if (!missing)
        return false;
    // Only protecting may create a key. unprotect passes ReadExisting, so reading values never
    // leaves a new key file behind.
    if (use == KeyUse::ReadExisting)
        return refuse(QStringLiteral("The key file \"%1\" does not exist; protected passwords "
                                     "cannot be read.").arg(QDir::toNativeSeparators(keyPath)));
    return createKey(key);
}

DataProtection::DataProtection(const QString& keyFilePath) : d(std::make_unique<Private>())
{
    d->keyPath = QFileInfo(keyFilePath).absoluteFilePath();
}

DataProtection::~DataProtection() = default;

QString DataProtection::defaultKeyFilePath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + u'/' + companyName() + u'/' + applicationTitle() + QStringLiteral("/protect.key");
}

DataProtection& DataProtection::user()
{
    const std::lock_guard guard(g_userMutex);
    if (!g_user)
        g_user = std::make_unique<DataProtection>(defaultKeyFilePath());
    return *g_user;
}

void DataProtection::resetUser(const QString& keyFilePath)
{
    // The new instance is built before the lock is taken. The old one is destroyed by the
    // assignment while the lock is held.
    auto fresh = std::make_unique<DataProtection>(keyFilePath.isEmpty() ? defaultKeyFilePath() : keyFilePath);
    const std::lock_guard guard(g_userMutex);
    g_user = std::move(fresh);
}

QString DataProtection::marker() { return QStringLiteral("tvp1:"); }

bool DataProtection::isProtected(const QString& stored) { return stored.startsWith(marker()); }

std::optional<QString> DataProtection::tryProtect(const QString& plain, const QString& purpose) const
{
    // An empty text returns at once, before any key is loaded, so it never creates the key file.
    if (plain.isEmpty())
        return QString();
    KeyBytes key;
    if (!d->loadKey(Private::KeyUse::CreateWhenMissing, key))
        return std::nullopt;

    QByteArray message = plain.toUtf8();
    WipeOnExit wipeMessage(message);
    const QByteArray extra = associatedData(purpose);
    // Worked size for "abc": 3 UTF-8 bytes make sealed 24 + 3 + 16 = 43 bytes. Base64 turns that
    // into 60 characters, and the marker adds 5, for 65 in all.
    QByteArray sealed(kNonceSize + message.size() + kTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, kNonceSize);
    unsigned long long sealedSize = 0;
    // The ciphertext and tag are written right after the nonce in the same buffer. sealedSize
    // receives their combined length, and the truncate keeps the nonce plus that length.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceSize, &sealedSize, reinterpret_cast<const unsigned char*>(message.constData()),
        static_cast<unsigned long long>(message.size()),
        reinterpret_cast<const unsigned char*>(extra.constData()),
        static_cast<unsigned long long>(extra.size()), nullptr, nonce, key.data());
    sealed.truncate(kNonceSize + static_cast<qsizetype>(sealedSize));
    return marker() + QString::fromLatin1(sealed.toBase64());
}

QString DataProtection::protect(const QString& plain, const QString& purpose) const
{
    return tryProtect(plain, purpose).value_or(QString());
}

QString DataProtection::unprotect(const QString& stored, const QString& purpose) const
{
    if (!isProtected(stored))
        return stored;  // a value written before protection existed
    // The cap is checked on the stored text before any decoding.
    if (stored.size() > kMaxStoredSize)
        return {};
    // Decoding aborts on any character outside base64; decoded is then false and the value reads
    // as empty.
    const auto decoded = QByteArray::fromBase64Encoding(stored.sliced(marker().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // At least 40 bytes, nonce plus tag, are needed before decryption is attempted.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        return {};
    KeyBytes key;
    if (!d->loadKey(Private::KeyUse::ReadExisting, key))
        return {};

    const QByteArray& sealed = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const QByteArray extra = associatedData(purpose);
    QByteArray message(sealed.size() - kNonceSize - kTagSize, '\0');
    WipeOnExit wipeMessage(message);
    unsigned long long messageSize = 0;
    // The tag is checked against key, nonce, ciphertext and purpose together. Any mismatch returns
    // nonzero, and the value reads as empty.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(message.data()), &messageSize, nullptr,
            nonce + kNonceSize, static_cast<unsigned long long>(sealed.size() - kNonceSize),
            reinterpret_cast<const unsigned char*>(extra.constData()),
            static_cast<unsigned long long>(extra.size()), nonce, key.data())
        != 0) {
        return {};
    }
    // A decrypted message that is not valid UTF-8 reads as empty rather than holding replacement
    // characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString plain = decoder(QByteArrayView(message).first(static_cast<qsizetype>(messageSize)));
    return decoder.hasError() ? QString() : plain;
}

QString DataProtection::keyFilePath() const { return d->keyPath; }

QString DataProtection::lastProblem() const
{
    const std::lock_guard guard(d->mutex);
    return d->problem;
}

}  // namespace tamvero::platform
