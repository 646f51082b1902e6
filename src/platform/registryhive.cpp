/*
 * Converts between a RegistryTree and a registry hive file through libhivex. Writing builds an
 * empty hive by hand (emptyHiveImage), seeds a private temporary file with it, lets hivex add the
 * values and keys of the tree recursively and commit, reads the bytes back and puts them in place
 * through QSaveFile. Reading takes the whole regular file under a size cap, checks it looks like a
 * hive, copies it to a private temporary file and walks it with HiveWalker, which enforces
 * HiveReadLimits across the whole walk. Every failure ends with nullopt or false and a text in
 * errorText when one is given.
 */
#include "platform/registryhive.h"

#include "sysfile/unixfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvero::platform {
namespace {

// ---- Value types ----------------------------------------------------------------

// hive_type is a C enum without a fixed underlying type: its values end at
// 15, while a value's type field holds any 32-bit code (a crafted file's
// included). A code passes through hivex's type field as raw bytes, never as
// an enum value; RegistryType takes every 32-bit code.
static_assert(sizeof(hive_type) == sizeof(quint32));

// The four bytes of the field are copied as they stand, so a code such as 0x12345678 read from a
// file comes out unchanged and never exists as an enum value outside the enum's range.
quint32 rawTypeCode(const hive_type& field)
{
    quint32 code = 0;
    std::memcpy(&code, &field, sizeof code);
    return code;
}

// The inverse of rawTypeCode, used when addValues hands a RegistryType code to hivex.
void setRawTypeCode(hive_type& field, quint32 code) { std::memcpy(&field, &code, sizeof code); }

// ---- The minimal empty hive ---------------------------------------------------

constexpr qsizetype kBaseBlockSize = 0x1000;
// The empty image holds one bin of this size after the base block, so it is 0x2000 bytes in all.
constexpr qsizetype kBinSize = 0x1000;
constexpr qsizetype kBinHeaderSize = 0x20;
// Marks an absent cell offset in a key record: no subkey list, no value list, no class name.
constexpr quint32 kNoCell = 0xFFFFFFFFu;
constexpr qsizetype kKeyCellFixedSize = 0x50;   // cell size field + key record up to its name
constexpr qsizetype kSecurityCellFixedSize = 0x18;  // cell size field + security record header

// Little-endian, like every field of the hive: 0x8004 is stored as the bytes 04 80. The caller
// keeps at and at + 1 inside the array.
void putU16(QByteArray& bytes, qsizetype at, quint16 value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

void putU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

void putU64(QByteArray& bytes, qsizetype at, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Used only to sum the base block for its checksum.
quint32 getU32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes.at(at + i))) << (8 * i);
    return value;
}

// Cells are kept 8-byte aligned: a key cell of 0x50 bytes plus the 4-byte name "ROOT" needs 0x54
// and takes 0x58.
qsizetype roundUp8(qsizetype size)
{
    return (size + 7) & ~qsizetype(7);
}

// 100-ns intervals since 1601-01-01, the registry's time stamps.
quint64 fileTimeNow()
{
    // Whole seconds and the remaining milliseconds are scaled apart, e.g. 1500 ms gives (1 +
    // 11644473600) * 10^7 + 500 * 10^4.
    constexpr quint64 kSecondsFrom1601To1970 = 11644473600ull;
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    return (quint64(msecs / 1000) + kSecondsFrom1601To1970) * 10000000ull
           + quint64(msecs % 1000) * 10000ull;
}

// A self-relative security descriptor: owner Administrators, group SYSTEM,
// and a DACL that gives Everyone full access to the key and, by
// inheritance, to every key below it.
QByteArray keySecurityDescriptor()
{
    const QByteArray everyone = QByteArray::fromHex("010100000000000100000000");              // S-1-1-0
    const QByteArray administrators = QByteArray::fromHex("01020000000000052000000020020000");  // S-1-5-32-544
    const QByteArray system = QByteArray::fromHex("010100000000000512000000");                // S-1-5-18

    QByteArray ace(8, '\0');
    ace[0] = 0x00;  // ACCESS_ALLOWED_ACE_TYPE
    ace[1] = 0x03;  // OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE
    putU16(ace, 2, quint16(8 + everyone.size()));
    putU32(ace, 4, 0x000F003Fu);  // KEY_ALL_ACCESS
    ace += everyone;

    QByteArray acl(8, '\0');
    acl[0] = 0x02;  // ACL_REVISION
    putU16(acl, 2, quint16(8 + ace.size()));
    putU16(acl, 4, 1);  // one ACE
    acl += ace;

    QByteArray descriptor(20, '\0');
    descriptor[0] = 0x01;                 // revision
    putU16(descriptor, 2, 0x8004);        // SE_SELF_RELATIVE | SE_DACL_PRESENT
    // The parts follow the 20-byte header in the order DACL, owner, group. With a 12-byte SID for
    // everyone the ACE is 20 bytes and the ACL 28, so the DACL sits at 20, the owner at 48 and the
    // group at 64, for 76 bytes in all.
    const qsizetype daclAt = descriptor.size();
    const qsizetype ownerAt = daclAt + acl.size();
    const qsizetype groupAt = ownerAt + administrators.size();
    putU32(descriptor, 4, quint32(ownerAt));
    putU32(descriptor, 8, quint32(groupAt));
    putU32(descriptor, 12, 0);            // no SACL
    putU32(descriptor, 16, quint32(daclAt));
    descriptor += acl;
    descriptor += administrators;
    descriptor += system;
    return descriptor;
}

// The root key is written with the ASCII-name flag, so only 1 to 255 printable ASCII characters
// without a backslash are kept as given; an empty name, "é" or "A\\B" all become "ROOT".
QByteArray asciiRootName(const QString& rootName)
{
    const bool usable = !rootName.isEmpty() && rootName.size() <= 255
                        && std::all_of(rootName.cbegin(), rootName.cend(), [](QChar c) {
                               return c.unicode() >= 0x20 && c.unicode() < 0x7F
                                      && c != QLatin1Char('\\');
                           });
    return usable ? rootName.toLatin1() : QByteArrayLiteral("ROOT");
}

// ---- Reading a file safely ------------------------------------------------------

// The whole regular file at path, at most maxSize bytes. Links are followed;
// FIFOs, devices and folders are refused without blocking on them.
std::optional<QByteArray> readWholeRegularFile(const QString& path, qint64 maxSize,
                                               QString* errorText)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open itself from waiting on a FIFO with no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the type is checked afterwards on the descriptor
    // itself, so the file checked is the file read.
    const sysfile::UniqueFd file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.valid()) {
        *errorText = QStringLiteral("cannot open the file: ") + QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *errorText = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    // Checked before the buffer is sized, so an oversized file never causes a large allocation.
    if (info.st_size > maxSize) {
        *errorText = QStringLiteral("the file is too large");
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    // Reads may return fewer bytes than asked; EINTR is retried, while an end of file before
    // st_size bytes (a file that shrank) is a failure. A file that grew after fstat is read only
    // up to its size at that moment.
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *errorText = QStringLiteral("the file could not be read whole");
            return std::nullopt;
        }
        done += got;
    }
    return bytes;
}

// ---- libhivex handles --------------------------------------------------------------

struct HiveCloser {
    void operator()(hive_h* hive) const { hivex_close(hive); }
};
using HivePtr = std::unique_ptr<hive_h, HiveCloser>;

// hivex returns names and handle arrays in memory the caller must release with free; MallocPtr
// does that on every return path.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

QString hivexError(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ")
           + QString::fromLocal8Bit(std::strerror(errno));
}

// ---- Writing ---------------------------------------------------------------------------

bool addValues(hive_h* hive, hive_node_h node, const RegistryTree& tree, QString* errorText)
{
    if (tree.values.empty())
        return true;
    // Names and data are kept alive in these vectors until hivex_node_set_values has run, since
    // hive_set_value holds only pointers into them; the reserve keeps push_back from reallocating
    // while earlier pointers are held.
    std::vector<QByteArray> names;
    std::vector<QByteArray> data;
    names.reserve(tree.values.size());
    data.reserve(tree.values.size());
    std::vector<hive_set_value> values;
    values.reserve(tree.values.size());
    for (const RegistryNamedValue& entry : tree.values) {
        names.push_back(entry.name.toUtf8());
        data.push_back(entry.value.data);
        hive_set_value value{};
        value.key = names.back().data();
        setRawTypeCode(value.t, quint32(entry.value.type));
        value.len = size_t(data.back().size());
        value.value = data.back().data();
        values.push_back(value);
    }
    // One call gives the key all its values at once, in the order of tree.values; an empty list
    // makes no call at all.
    if (hivex_node_set_values(hive, node, values.size(), values.data(), 0) != 0) {
        *errorText = hivexError("cannot write the values of a key");
        return false;
    }
    return true;
}

// Depth 0 is the hive's root, whose name was already given by emptyHiveImage; deeper keys are
// added in subkey order. A failure leaves a partial hive in the work file, which buildHiveBytes
// discards.
bool addKey(hive_h* hive, hive_node_h node, const RegistryTree& tree, int depth, QString* errorText)
{
    if (depth > 512) {
        *errorText = QStringLiteral("the key tree is too deep");
        return false;
    }
    if (!addValues(hive, node, tree, errorText))
        return false;
    for (const RegistryTree& sub : tree.subkeys) {
        const QByteArray name = sub.name.toUtf8();
        const hive_node_h child = hivex_node_add_child(hive, node, name.constData());
        if (child == 0) {
            *errorText = hivexError("cannot add a key");
            return false;
        }
        if (!addKey(hive, child, sub, depth + 1, errorText))
            return false;
    }
    return true;
}

std::optional<QByteArray> buildHiveBytes(const RegistryTree& tree, QString* errorText)
{
    // The folder and the work file in it are removed when this function returns, whatever the
    // outcome.
    QTemporaryDir workFolder;
    if (!workFolder.isValid()) {
        *errorText = QStringLiteral("no private temporary folder");
        return std::nullopt;
    }
    const QString workPath = workFolder.filePath(QStringLiteral("settings.hive"));
    {
        QFile seed(workPath);
        // hivex_open works on an existing file, so the work file starts as the hand-made empty
        // hive whose root takes tree.name.
        const QByteArray empty = emptyHiveImage(tree.name);
        if (!seed.open(QIODevice::WriteOnly) || seed.write(empty) != empty.size()) {
            *errorText = QStringLiteral("cannot write the empty hive");
            return std::nullopt;
        }
    }
    const QByteArray nativeWorkPath = QFile::encodeName(workPath);
    {
        HivePtr hive(hivex_open(nativeWorkPath.constData(), HIVEX_OPEN_WRITE));
        if (!hive) {
            *errorText = hivexError("cannot open the empty hive");
            return std::nullopt;
        }
        if (!addKey(hive.get(), hivex_root(hive.get()), tree, 0, errorText))
            return std::nullopt;
        if (hivex_commit(hive.get(), nullptr, 0) != 0) {
            *errorText = hivexError("cannot commit the hive");
            return std::nullopt;
        }
    }
    // Read back without a size cap, since the bytes are this function's own output.
    return readWholeRegularFile(workPath, std::numeric_limits<qint64>::max(), errorText);
}

// ---- Reading -------------------------------------------------------------------------

class HiveWalker {
public:
    // One walker serves one file: its key, value and byte counters run over the whole tree, not
    // per key.
    HiveWalker(hive_h* hive, const HiveReadLimits& limits) : m_hive(hive), m_limits(limits) {}

    // Limits are checked before anything else of the key is read; the root counts as a key, so
    // maxKeys 1 allows the root alone. Only the root may have an empty name.
    bool readKey(hive_node_h node, int depth, RegistryTree& out)
    {
        if (depth > m_limits.maxDepth)
            return fail(QStringLiteral("the keys are nested too deeply"));
        if (++m_keys > m_limits.maxKeys)
            return fail(QStringLiteral("the file holds too many keys"));

        MallocPtr<char> name(hivex_node_name(m_hive, node));
        if (!name)
            return fail(hivexError("unreadable key name"));
        out.name = QString::fromUtf8(name.get());
        if (depth > 0 && out.name.isEmpty())
            return fail(QStringLiteral("a key without a name"));

        if (!readValues(node, out))
            return false;

        MallocPtr<hive_node_h> children(hivex_node_children(m_hive, node));
        if (!children)
            return fail(hivexError("unreadable subkey list"));
        qsizetype count = 0;
        // The child list ends with a zero handle; it is counted in full before any child is read,
        // so a key with too many subkeys fails without reading one of them.
        while (children.get()[count] != 0) {
            if (++count > m_limits.maxEntriesPerKey)
                return fail(QStringLiteral("a key has too many subkeys"));
        }
        out.subkeys.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            RegistryTree child;
            if (!readKey(children.get()[i], depth + 1, child))
                return false;
            out.subkeys.push_back(std::move(child));
        }
        return true;
    }

    QString error() const { return m_error; }

private:
    // The count of values is checked per key against maxEntriesPerKey and summed into m_values
    // against maxValues for the whole file.
    bool readValues(hive_node_h node, RegistryTree& out)
    {
        MallocPtr<hive_value_h> values(hivex_node_values(m_hive, node));
        if (!values)
            return fail(hivexError("unreadable value list"));
        qsizetype count = 0;
        while (values.get()[count] != 0) {
            if (++count > m_limits.maxEntriesPerKey)
                return fail(QStringLiteral("a key has too many values"));
        }
        if ((m_values += count) > m_limits.maxValues)
            return fail(QStringLiteral("the file holds too many values"));
        out.values.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            const hive_value_h value = values.get()[i];
            hive_type type{};
            size_t length = 0;
            if (hivex_value_type(m_hive, value, &type, &length) != 0)
                return fail(hivexError("unreadable value type"));
            // The length from hivex_value_type is checked before the data is fetched, so an
            // oversized value is never copied; the length hivex_value_value reports is checked
            // again below.
            if (length > size_t(m_limits.maxValueSize))
                return fail(QStringLiteral("a value is too large"));
            m_dataBytes += qint64(length);
            if (m_dataBytes > m_limits.maxTotalDataBytes)
                return fail(QStringLiteral("the values are too large in total"));
            MallocPtr<char> key(hivex_value_key(m_hive, value));
            if (!key)
                return fail(hivexError("unreadable value name"));
            MallocPtr<char> data(hivex_value_value(m_hive, value, &type, &length));
            // Null data with zero length is an empty value and is kept.
            if (!data && length != 0)
                return fail(hivexError("unreadable value data"));
            if (length > size_t(m_limits.maxValueSize))
                return fail(QStringLiteral("a value is too large"));
            RegistryNamedValue entry;
            entry.name = QString::fromUtf8(key.get());
            entry.value = RegistryValue::fromRaw(RegistryType(rawTypeCode(type)),
                                                 QByteArray(data.get(), qsizetype(length)));
            out.values.push_back(std::move(entry));
        }
        return true;
    }

    // Keeps only the latest text; every caller returns false at once, so that text is the one
    // error() reports.
    bool fail(const QString& text)
    {
        m_error = text;
        return false;
    }

    hive_h* m_hive;
    const HiveReadLimits& m_limits;
    qsizetype m_keys = 0;
    qsizetype m_values = 0;
    qint64 m_dataBytes = 0;
    QString m_error;
};

}  // namespace

// The image is a base block, then one bin whose first cell is the root key after the bin header,
// then its security cell, then one free cell for the rest. With the name "ROOT" the key cell takes
// 0x58 bytes, the security cell starts at 0x78 and takes 0x68 (0x18 + 76 rounded up), so the free
// cell starts at 0xE0 and is 0xF20 bytes long.
QByteArray emptyHiveImage(const QString& rootName)
{
    const QByteArray name = asciiRootName(rootName);
    const QByteArray security = keySecurityDescriptor();
    const quint64 now = fileTimeNow();

    QByteArray image(kBaseBlockSize + kBinSize, '\0');

    // Base block.
    image.replace(0, 4, "regf");
    putU32(image, 0x04, 1);        // primary sequence number
    putU32(image, 0x08, 1);        // secondary sequence number: equal, the hive is clean
    putU64(image, 0x0C, now);
    putU32(image, 0x14, 1);        // major version
    putU32(image, 0x18, 5);        // minor version (index leaves with hashes)
    putU32(image, 0x1C, 0);        // primary file
    putU32(image, 0x20, 1);        // direct memory load format
    putU32(image, 0x24, quint32(kBinHeaderSize));  // root cell, relative to the first bin
    putU32(image, 0x28, quint32(kBinSize));        // size of all bins
    putU32(image, 0x2C, 1);        // clustering factor
    // At most 31 characters of the name go into the 64-byte name field, widened from Latin-1.
    for (qsizetype i = 0; i < name.size() && i < 31; ++i)  // file name, UTF-16LE, 64 bytes
        putU16(image, 0x30 + 2 * i, quint16(quint8(name.at(i))));
    // The checksum is the XOR of the first 127 32-bit words and must be taken after every other
    // base block field is set.
    quint32 checksum = 0;
    for (qsizetype at = 0; at < 0x1FC; at += 4)
        checksum ^= getU32(image, at);
    putU32(image, 0x1FC, checksum);

    // The bin.
    const qsizetype bin = kBaseBlockSize;
    image.replace(bin, 4, "hbin");
    putU32(image, bin + 0x04, 0);  // offset of this bin from the first
    putU32(image, bin + 0x08, quint32(kBinSize));
    putU64(image, bin + 0x14, now);

    // The root key cell.
    const qsizetype keyRel = kBinHeaderSize;
    const qsizetype keySize = roundUp8(kKeyCellFixedSize + name.size());
    const qsizetype securityRel = keyRel + keySize;
    const qsizetype securitySize = roundUp8(kSecurityCellFixedSize + security.size());
    const qsizetype freeRel = securityRel + securitySize;

    qsizetype cell = bin + keyRel;
    // A negative cell size marks the cell in use; the free cell at the end gets a positive one.
    putU32(image, cell, quint32(-qint32(keySize)));  // negative: in use
    image.replace(cell + 0x04, 2, "nk");
    putU16(image, cell + 0x06, 0x2C);  // root of the hive, not deletable, ASCII name
    putU64(image, cell + 0x08, now);
    putU32(image, cell + 0x14, 0);       // parent
    putU32(image, cell + 0x18, 0);       // subkeys
    putU32(image, cell + 0x1C, 0);       // volatile subkeys
    putU32(image, cell + 0x20, kNoCell); // subkey list
    putU32(image, cell + 0x24, kNoCell); // volatile subkey list
    putU32(image, cell + 0x28, 0);       // values
    putU32(image, cell + 0x2C, kNoCell); // value list
    putU32(image, cell + 0x30, quint32(securityRel));
    putU32(image, cell + 0x34, kNoCell); // class name
    putU16(image, cell + 0x4C, quint16(name.size()));
    putU16(image, cell + 0x4E, 0);       // class name length
    image.replace(cell + kKeyCellFixedSize, name.size(), name);

    // The security cell: a list of one that links to itself.
    cell = bin + securityRel;
    putU32(image, cell, quint32(-qint32(securitySize)));
    image.replace(cell + 0x04, 2, "sk");
    // With a single security cell, its next and previous links both point to itself.
    putU32(image, cell + 0x08, quint32(securityRel));  // next
    putU32(image, cell + 0x0C, quint32(securityRel));  // previous
    putU32(image, cell + 0x10, 1);                     // used by the root key
    putU32(image, cell + 0x14, quint32(security.size()));
    image.replace(cell + kSecurityCellFixedSize, security.size(), security);

    // The free rest of the bin.
    putU32(image, bin + freeRel, quint32(kBinSize - freeRel));
    return image;
}

bool writeRegistryHive(const QString& path, const RegistryTree& tree, QString* errorText)
{
    QString ignored;
    QString& error = errorText ? *errorText : ignored;
    // The hive is built in full first, so a failure while building never touches the file at path.
    const std::optional<QByteArray> bytes = buildHiveBytes(tree, &error);
    if (!bytes)
        return false;

    // QSaveFile writes to a temporary file beside the target and renames it only on commit;
    // cancelWriting after a short write makes sure the target is not replaced.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        error = target.errorString();
        return false;
    }
    if (target.write(*bytes) != bytes->size()) {
        error = target.errorString();
        target.cancelWriting();
        return false;
    }
    if (!target.commit()) {
        error = target.errorString();
        return false;
    }
    return true;
}

std::optional<RegistryTree> readRegistryHive(const QString& path, QString* errorText,
                                             const HiveReadLimits& limits)
{
    QString ignored;
    QString& error = errorText ? *errorText : ignored;
    const std::optional<QByteArray> bytes = readWholeRegularFile(path, limits.maxFileSize, &error);
    if (!bytes)
        return std::nullopt;
    // Anything smaller than a base block plus one bin, or without the "regf" mark, is refused
    // before hivex sees it.
    if (bytes->size() < kBaseBlockSize + kBinSize || !bytes->startsWith("regf")) {
        error = QStringLiteral("not a registry hive");
        return std::nullopt;
    }

    // libhivex maps the file it reads; a private copy cannot change or
    // shrink under it while it is read.
    QTemporaryDir workFolder;
    if (!workFolder.isValid()) {
        error = QStringLiteral("no private temporary folder");
        return std::nullopt;
    }
    const QString workPath = workFolder.filePath(QStringLiteral("settings.hive"));
    {
        QFile copy(workPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(*bytes) != bytes->size()) {
            error = QStringLiteral("cannot make a private copy");
            return std::nullopt;
        }
    }
    const QByteArray nativeWorkPath = QFile::encodeName(workPath);
    // Flags 0 open the copy for reading only.
    HivePtr hive(hivex_open(nativeWorkPath.constData(), 0));
    if (!hive) {
        error = hivexError("not a valid registry hive");
        return std::nullopt;
    }
    RegistryTree tree;
    HiveWalker walker(hive.get(), limits);
    if (!walker.readKey(hivex_root(hive.get()), 0, tree)) {
        error = walker.error();
        return std::nullopt;
    }
    return tree;
}

}  // namespace tamvero::platform
