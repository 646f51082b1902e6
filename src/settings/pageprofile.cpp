/*
 * Reads and writes one settings page's values in a single section of a profile store, naming each
 * value as the page prefix, an underscore and the key. Decimals are stored as C-locale text with
 * three decimals. Colours are stored as three integers under the key plus _R, _G and _B. Lists are
 * stored as a count plus entries numbered from 0. Protected texts go through the user's data
 * protection together with their full value name, so a protected value can only be read back under
 * the name it was written with.
 */
#include "settings/pageprofile.h"

#include "platform/dataprotection.h"
#include "platform/textconvert.h"

namespace tamvero::settings {

PageProfile::PageProfile(platform::ProfileStore& store, QString section, QString prefix)
    : m_store(store), m_section(std::move(section)), m_prefix(std::move(prefix))
{
}

QString PageProfile::valueName(QStringView key) const
{
    // Example: prefix "Page" and key "Size" give "Page_Size".
    return m_prefix + QLatin1Char('_') + key;
}

int PageProfile::readInt(QStringView key, int defaultValue) const
{
    return m_store.getProfileInt(m_section, valueName(key), defaultValue);
}

QString PageProfile::readText(QStringView key, const QString& defaultValue) const
{
    return m_store.getProfileString(m_section, valueName(key), defaultValue);
}

float PageProfile::readDecimal(QStringView key, float defaultValue) const
{
    const QString text = readText(key);
    // Only the leading number is taken, so a stored "12.5mm" reads as 12.5. An empty or
    // non-numeric text consumes nothing and falls back to the default, as does a number too large
    // or too small for a double.
    const platform::NumberRead number = platform::readLeadingNumber(QStringView(text));
    if (!number.ok() || number.outOfRange)
        return defaultValue;
    return static_cast<float>(number.value);
}

quint32 PageProfile::readColor(QStringView key, quint32 defaultColor) const
{
    const auto part = [&](QLatin1StringView suffix, quint32 fallback) {
        const int stored = readInt(QString(key + suffix), int(fallback));
        // Only the low byte of each stored part is kept: a stored 300 gives 44, and -1 gives 255.
        return quint32(stored) & 0xFFu;
    };
    return rgbColor(part(QLatin1StringView("_R"), redOf(defaultColor)),
                    part(QLatin1StringView("_G"), greenOf(defaultColor)),
                    part(QLatin1StringView("_B"), blueOf(defaultColor)));
}

QStringList PageProfile::readTextList(QStringView countKey, QStringView entryKey) const
{
    // A hostile profile cannot make the list larger than its own values.
    const int count = std::clamp(readInt(countKey, 0), 0, 100000);
    QStringList entries;
    // Reading stops at the first missing entry, so a count of 5 with entry 2 absent gives two
    // entries. A negative count reads as none.
    for (int i = 0; i < count; ++i) {
        const QString name = valueName(entryKey) + QString::number(i);
        if (!m_store.value(m_section, name))
            break;
        entries.append(m_store.getProfileString(m_section, name));
    }
    return entries;
}

QString PageProfile::readProtectedText(QStringView key) const
{
    // Passes the same full value name that writeProtectedText hands to protect.
    return platform::DataProtection::user().unprotect(readText(key), valueName(key));
}

bool PageProfile::writeInt(QStringView key, int value)
{
    return m_store.writeProfileInt(m_section, valueName(key), value);
}

bool PageProfile::writeText(QStringView key, const QString& value)
{
    return m_store.writeProfileString(m_section, valueName(key), value);
}

bool PageProfile::writeDecimal(QStringView key, double value)
{
    return writeText(key, decimalText(value));
}

bool PageProfile::writeColor(QStringView key, quint32 color)
{
    // Each write is evaluated before "&& ok", so all three parts are written even when an earlier
    // one fails; the result is true only when all three succeeded.
    bool ok = writeInt(QString(key + QLatin1StringView("_R")), int(redOf(color)));
    ok = writeInt(QString(key + QLatin1StringView("_G")), int(greenOf(color))) && ok;
    return writeInt(QString(key + QLatin1StringView("_B")), int(blueOf(color))) && ok;
}

bool PageProfile::writeTextList(QStringView countKey, QStringView entryKey,
                                const QStringList& entries)
{
    // Entries beyond the new count stay in the store, but readTextList never reads past the stored
    // count.
    bool ok = writeInt(countKey, int(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        ok = m_store.writeProfileString(m_section, valueName(entryKey) + QString::number(i),
                                        entries.at(i))
             && ok;
    return ok;
}

bool PageProfile::writeProtectedText(QStringView key, const QString& plain)
{
    return writeText(key, platform::DataProtection::user().protect(plain, valueName(key)));
}

QString PageProfile::decimalText(double value)
{
    // Example: 2.5 is stored as "2.500", whatever the machine's locale.
    return platform::formatFixedText(value, 3);
}

}  // namespace tamvero::settings
