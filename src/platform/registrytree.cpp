/*
 * Converts registry values between typed forms and their raw little-endian bytes, and finds values
 * and subkeys in a tree by name. The from functions build the byte form. The to functions first
 * check the type and size and answer nullopt on any mismatch, so a caller never decodes bytes of
 * the wrong kind. Name lookups ignore case and return the first match as a pointer into the tree,
 * or null.
 */
#include "platform/profilestore.h"

#include <QtEndian>

namespace tamvero::platform {

RegistryValue RegistryValue::fromDword(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(value), bytes.data());
    return {RegistryType::Dword, bytes};
}

RegistryValue RegistryValue::fromString(const QString& text, RegistryType type)
{
    QByteArray bytes;
    // Room for one UTF-16 unit per QChar plus a zero terminator: "ab" takes (2 + 1) * 2 = 6 bytes,
    // and the last two stay zero.
    bytes.resize((text.size() + 1) * 2);
    char* out = bytes.data();
    for (const QChar c : text) {
        qToLittleEndian<quint16>(c.unicode(), out);
        out += 2;
    }
    qToLittleEndian<quint16>(0, out);
    return {type, bytes};
}

RegistryValue RegistryValue::fromBinary(const QByteArray& bytes) { return {RegistryType::Binary, bytes}; }

RegistryValue RegistryValue::fromRaw(RegistryType type, const QByteArray& bytes) { return {type, bytes}; }

std::optional<qint32> RegistryValue::toDword() const
{
    if (type != RegistryType::Dword || data.size() != 4)
        return std::nullopt;
    return static_cast<qint32>(qFromLittleEndian<quint32>(data.constData()));
}

std::optional<QString> RegistryValue::toString() const
{
    // An odd byte count cannot hold whole UTF-16 units, so such data is refused rather than cut
    // short.
    if ((type != RegistryType::String && type != RegistryType::ExpandString) || data.size() % 2 != 0)
        return std::nullopt;
    QString text;
    text.reserve(data.size() / 2);
    // Decoding stops at the first zero unit, so the terminator and anything after it are dropped;
    // data with no terminator yields all of its units.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = qFromLittleEndian<quint16>(data.constData() + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

std::optional<QByteArray> RegistryValue::toBinary() const
{
    if (type != RegistryType::Binary)
        return std::nullopt;
    return data;
}

const RegistryValue* RegistryTree::findValue(const QString& valueName) const
{
    for (const RegistryNamedValue& entry : values) {
        // The pointer refers into values, so it stays usable only while that list is unchanged.
        if (entry.name.compare(valueName, Qt::CaseInsensitive) == 0)
            return &entry.value;
    }
    return nullptr;
}

const RegistryTree* RegistryTree::findSubkey(const QString& keyName) const
{
    for (const RegistryTree& key : subkeys) {
        if (key.name.compare(keyName, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

}  // namespace tamvero::platform
