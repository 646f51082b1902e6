/*
 * Converts a ProfileNode tree to and from a registry-export style text: a header line, then
 * "[path]" key headers each followed by name=data lines. serialize walks the tree depth first,
 * writing each value as quoted text, a dword, or hex bytes with or without a type code. parse
 * decodes UTF-8 and reads line by line, keeping the node of the last header as the target for the
 * values that follow. LineReader turns names and data back into RegistryValue objects. Any
 * malformed line stops parsing, returning null and a "line N: ..." reason.
 */
#include "platform/profileformat.h"

#include <QStringDecoder>
#include <QtEndian>

namespace tamvero::platform::profileformat {
namespace {

// The header begins with ';', so parse skips it as a comment line.
const QByteArray kHeader =
    QByteArrayLiteral("; Tamvero PDF Manager (Professional Edition) settings profile, format 1\n");

// ---- writing -------------------------------------------------------------

void appendQuoted(QString& out, const QString& text)
{
    out += u'"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const char16_t unit = c.unicode();
        if (unit == u'\\') {
            out += u"\\\\";
        } else if (unit == u'"') {
            out += u"\\\"";
        } else if (unit == u'\n') {
            out += u"\\n";
        } else if (unit == u'\r') {
            out += u"\\r";
        } else if (unit == u'\t') {
            out += u"\\t";
        } else if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (unit < 0x20 || unit == 0x7f || c.isSurrogate()) {
            // Control characters and lone surrogates cannot travel as UTF-8.
            out += QStringView(u"\\u") + QString::number(unit, 16).rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    out += u'"';
}

void appendHex(QString& out, const QByteArray& data)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    // Each byte takes two digits plus a comma, so three characters per byte is a close upper
    // bound.
    out.reserve(out.size() + data.size() * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0)
            out += u',';
        const auto byte = static_cast<unsigned char>(data.at(i));
        // The high nibble comes first, so byte 0xa5 becomes "a5".
        out += QChar(digits[byte >> 4]);
        out += QChar(digits[byte & 0xf]);
    }
}

// The text of a REG_SZ whose data is exactly UTF-16LE text plus one NUL.
std::optional<QString> plainStringText(const RegistryValue& value)
{
    // The data needs at least the two-byte terminator and whole UTF-16 units. Anything else falls
    // through to a hex form, which keeps its bytes exactly.
    if (value.type != RegistryType::String || value.data.size() < 2 || value.data.size() % 2 != 0)
        return std::nullopt;
    // For six bytes "a\0b\0\0\0" this gives 2 units, and the unit at offset 4 must be the zero
    // terminator.
    const qsizetype units = value.data.size() / 2 - 1;
    if (qFromLittleEndian<quint16>(value.data.constData() + units * 2) != 0)
        return std::nullopt;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(value.data.constData() + i * 2));
    return text;
}

void appendValue(QString& out, const RegistryNamedValue& entry)
{
    // The empty name is the default value, written as @; parse maps @ back to the empty name.
    if (entry.name.isEmpty())
        out += u'@';
    else
        appendQuoted(out, entry.name);
    out += u'=';
    const RegistryValue& value = entry.value;
    if (const auto text = plainStringText(value)) {
        appendQuoted(out, *text);
    } else if (const auto number = value.toDword()) {
        out += QStringView(u"dword:") + QString::number(static_cast<quint32>(*number), 16).rightJustified(8, u'0');
    } else if (value.type == RegistryType::Binary) {
        out += u"hex:";
        appendHex(out, value.data);
    } else {
        // Other types keep their numeric type code in hex, so parseData can restore it from
        // "hex(code):".
        out += QStringView(u"hex(") + QString::number(static_cast<quint32>(value.type), 16) + QStringView(u"):");
        appendHex(out, value.data);
    }
    out += u'\n';
}

void appendKey(QString& out, const ProfileNode& node, const QString& path)
{
    // Keys with subkeys and no values are implied by their subkeys' headers.
    const bool needsHeader = path.isEmpty() ? !node.values().empty()
                                            : !node.values().empty() || node.children().empty();
    if (needsHeader) {
        out += QStringView(u"\n[") + path + QStringView(u"]\n");
        for (const RegistryNamedValue& entry : node.values())
            appendValue(out, entry);
    }
    for (const auto& child : node.children())
        appendKey(out, *child, path.isEmpty() ? child->name() : path + u'\\' + child->name());
}

// ---- reading -------------------------------------------------------------

// A cursor over one line of text.
class LineReader {
public:
    explicit LineReader(QStringView line) : m_line(line) {}

    bool atEnd() const { return m_pos >= m_line.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_line.at(m_pos); }
    bool consume(QStringView literal)
    {
        // At the end of the line mid() gives an empty view, so any non-empty literal fails to
        // match.
        if (!m_line.mid(m_pos).startsWith(literal))
            return false;
        m_pos += literal.size();
        return true;
    }
    void skipSpaces()
    {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t'))
            ++m_pos;
    }
    // A quoted text with escapes; the cursor stands on the opening quote.
    std::optional<QString> quoted()
    {
        if (!consume(u"\""))
            return std::nullopt;
        QString text;
        while (!atEnd()) {
            const QChar c = m_line.at(m_pos++);
            if (c == u'"')
                return text;
            if (c != u'\\') {
                text += c;
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar escape = m_line.at(m_pos++);
            // Any escape other than the six written by appendQuoted makes the whole text invalid.
            switch (escape.unicode()) {
            case u'\\': text += u'\\'; break;
            case u'"': text += u'"'; break;
            case u'n': text += u'\n'; break;
            case u'r': text += u'\r'; break;
            case u't': text += u'\t'; break;
            case u'u': {
                const auto unit = hexNumber(4, 4);
                if (!unit)
                    return std::nullopt;
                text += QChar(static_cast<char16_t>(*unit));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // Reached when the line ends before the closing quote.
        return std::nullopt;
    }
    // minDigits..maxDigits hex digits.
    std::optional<quint32> hexNumber(int minDigits, int maxDigits)
    {
        quint32 number = 0;
        int digits = 0;
        // Reading stops after maxDigits even when more digits follow; parseData then requires the
        // line end, so a ninth dword digit fails.
        while (digits < maxDigits && !atEnd()) {
            const int digit = hexDigit(peek());
            if (digit < 0)
                break;
            // Callers allow at most eight digits, so the number stays within 32 bits.
            number = number << 4 | static_cast<quint32>(digit);
            ++digits;
            ++m_pos;
        }
        if (digits < minDigits)
            return std::nullopt;
        return number;
    }
    // Comma-separated byte pairs up to the end of the line (may be empty).
    std::optional<QByteArray> hexBytes()
    {
        QByteArray bytes;
        skipSpaces();
        // "hex:" with nothing after it gives an empty byte array, as appendHex writes for empty
        // data.
        if (atEnd())
            return bytes;
        bytes.reserve((m_line.size() - m_pos + 1) / 3);
        for (;;) {
            skipSpaces();
            // Each byte must have exactly two digits, so "hex:a,b" is refused.
            const auto byte = hexNumber(2, 2);
            if (!byte)
                return std::nullopt;
            bytes.append(static_cast<char>(*byte));
            skipSpaces();
            if (atEnd())
                return bytes;
            // After a comma the loop demands another byte, so a trailing "01," is refused.
            if (!consume(u","))
                return std::nullopt;
        }
    }

private:
    static int hexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    QStringView m_line;
    qsizetype m_pos = 0;
};

std::optional<RegistryValue> parseData(LineReader& reader)
{
    if (reader.peek() == u'"') {
        const auto text = reader.quoted();
        reader.skipSpaces();
        if (!text || !reader.atEnd())
            return std::nullopt;
        return RegistryValue::fromString(*text);
    }
    if (reader.consume(u"dword:")) {
        const auto number = reader.hexNumber(8, 8);
        reader.skipSpaces();
        if (!number || !reader.atEnd())
            return std::nullopt;
        // The signed cast reverses the unsigned cast appendValue makes when writing.
        return RegistryValue::fromDword(static_cast<qint32>(*number));
    }
    RegistryType type = RegistryType::Binary;
    if (reader.consume(u"hex(")) {
        const auto code = reader.hexNumber(1, 8);
        if (!code || !reader.consume(u"):"))
            return std::nullopt;
        type = static_cast<RegistryType>(*code);
    } else if (!reader.consume(u"hex:")) {
        return std::nullopt;
    }
    auto bytes = reader.hexBytes();
    // The size limit is checked after all the bytes are read, and a longer value fails the line.
    if (!bytes || bytes->size() > ProfileStore::kMaxValueSize)
        return std::nullopt;
    return RegistryValue::fromRaw(type, *bytes);
}

bool fail(QString* reason, qsizetype lineNumber, QStringView what)
{
    if (reason)
        *reason = QStringView(u"line ") + QString::number(lineNumber) + QStringView(u": ") + what;
    return false;
}

}  // namespace

QByteArray serialize(const ProfileNode& root)
{
    QString text;
    appendKey(text, root, QString());
    // The header bytes are placed in front of the UTF-8 text.
    return kHeader + text.toUtf8();
}

std::unique_ptr<ProfileNode> parse(QByteArrayView bytes, QString* reason)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        fail(reason, 0, u"not UTF-8");
        return nullptr;
    }
    auto root = std::make_unique<ProfileNode>();
    ProfileNode* current = nullptr;
    qsizetype lineNumber = 0;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        ++lineNumber;
        // Lines ending in CR LF lose the CR before trimming.
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                fail(reason, lineNumber, u"unterminated key header");
                return nullptr;
            }
            const QString path = line.sliced(1, line.size() - 2).toString();
            const auto parts = parseKeyPath(path);
            // A leading or trailing backslash is refused. The empty path, which serialize writes
            // for root values, passes this check.
            if (!parts || (!path.isEmpty() && (path.startsWith(u'\\') || path.endsWith(u'\\')))) {
                fail(reason, lineNumber, u"invalid key path");
                return nullptr;
            }
            current = &root->findOrCreate(*parts);
            continue;
        }
        // Values that appear before any key header have no node to go into.
        if (!current) {
            fail(reason, lineNumber, u"value outside a key");
            return nullptr;
        }
        LineReader reader(line);
        QString name;
        if (!reader.consume(u"@")) {
            const auto quotedName = reader.quoted();
            if (!quotedName || !isValidValueName(*quotedName)) {
                fail(reason, lineNumber, u"invalid value name");
                return nullptr;
            }
            name = *quotedName;
        }
        reader.skipSpaces();
        if (!reader.consume(u"=")) {
            fail(reason, lineNumber, u"missing '='");
            return nullptr;
        }
        reader.skipSpaces();
        const auto value = parseData(reader);
        if (!value) {
            fail(reason, lineNumber, u"invalid value data");
            return nullptr;
        }
        current->setValue(name, *value);
    }
    return root;
}

}  // namespace tamvero::platform::profileformat
