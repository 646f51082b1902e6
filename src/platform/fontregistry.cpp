/*
 * Builds the font catalog once from a source and hands out one process-wide instance. The
 * constructor keeps one entry per exact face name, sorts the entries with fontNameLess and indexes
 * their positions in m_byName. Recent-font lists are shared_ptrs held per owner in
 * m_registrations, and every list is also kept in m_lists, where a later owner of the same name
 * finds it.
 */
#include "platform/fontregistry.h"

#include <algorithm>
#include <mutex>

namespace tamvero::platform {
namespace {

std::mutex g_registryMutex;
FontSource g_source;
int g_outlineOnly = 1;

}  // namespace

// Examples: flags 0x20004 mask to 0x20004 and give cell 3; 0x4 alone gives 0; 0 gives 255, meaning
// no glyph.
int glyphIndexForFlags(quint32 typeFlags)
{
    const quint32 masked = typeFlags & 0x70007u;
    if (masked <= 2)
        return 255;
    if (masked == 0x10004u || masked == 0x20004u || masked == 0x40004u)
        return 3;
    return 0;
}

bool fontNameLess(const QString& a, const QString& b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    // For "arial" against "Arial" the caseless compare is equal, so the exact compare decides:
    // "Arial" sorts first, since 'A' comes before 'a'.
    if (folded != 0)
        return folded < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QString familyOfFoundryName(const QString& name)
{
    // Qt writes "<family> [<foundry>]".
    if (!name.endsWith(u']'))
        return {};
    // "C059 [UKWN]" finds " [" at 4 and gives "C059". A name starting with " [", or holding
    // another '[' after it, gives empty.
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
    if (open <= 0 || name.indexOf(u'[', open + 2) >= 0)
        return {};
    return name.left(open);
}

CFontRegistry::CFontRegistry(const FontSource& source, bool outlineOnly)
{
    if (source) {
        for (const ReportedFont& font : source()) {
            if (font.faceName.isEmpty() || (outlineOnly && !font.outline))
                continue;
            const auto found = m_byName.constFind(font.faceName);
            // A repeated face keeps the entry of its first report, including its type bits and
            // glyph cell.
            if (found != m_byName.constEnd()) {
                m_entries[std::size_t(*found)].kind |= 1;
                continue;
            }
            FontEntry entry;
            entry.faceName = font.faceName;
            entry.typeFlags = font.typeFlags;
            entry.glyphIndex = glyphIndexForFlags(font.typeFlags);
            m_byName.insert(entry.faceName, int(m_entries.size()));
            m_entries.push_back(entry);
        }
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const FontEntry& a, const FontEntry& b) { return fontNameLess(a.faceName, b.faceName); });
    // Sorting moved the entries, so the index built while collecting is stale; it is rebuilt with
    // the new positions.
    m_byName.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_byName.insert(m_entries[i].faceName, int(i));
}

const FontEntry* CFontRegistry::find(const QString& faceName) const
{
    const auto found = m_byName.constFind(faceName);
    return found == m_byName.constEnd() ? nullptr : &m_entries[std::size_t(*found)];
}

QStringList CFontRegistry::faceNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_entries.size()));
    for (const FontEntry& entry : m_entries)
        names.append(entry.faceName);
    return names;
}

void CFontRegistry::registerList(ListId owner, const QString& name)
{
    // Dropping any earlier registration first keeps an owner in one list at a time.
    unregisterList(owner);
    std::shared_ptr<RecentList> list;
    if (!name.isEmpty()) {
        const auto shared = std::find_if(m_lists.begin(), m_lists.end(),
                                         [&](const auto& l) { return l->name == name; });
        if (shared != m_lists.end())
            list = *shared;
    }
    if (!list) {
        list = std::make_shared<RecentList>();
        list->name = name;
        m_lists.push_back(list);
    }
    m_registrations.insert(owner, list);
}

void CFontRegistry::unregisterList(ListId owner)
{
    const auto it = m_registrations.find(owner);
    if (it == m_registrations.end())
        return;
    // A named list stays in m_lists after its last owner leaves, so a later owner of that name
    // gets it back.
    const std::shared_ptr<RecentList> list = it.value();
    m_registrations.erase(it);
    // A list that belonged to this owner alone goes with it.
    if (list->name.isEmpty())
        std::erase(m_lists, list);
}

QStringList CFontRegistry::recentFonts(ListId owner) const
{
    const auto list = m_registrations.value(owner);
    return list ? list->fonts : QStringList{};
}

bool CFontRegistry::sharesList(ListId a, ListId b) const
{
    const auto first = m_registrations.value(a);
    // Two unregistered owners give false, because a null first fails the test.
    return first && first == m_registrations.value(b);
}

CFontRegistry& GetFontRegistry()
{
    const std::lock_guard lock(g_registryMutex);
    // Made on the first call, under the lock, from the source and switch set by then. Later
    // setFontSource or SetTrueTypeFontsOnly calls do not change it.
    static CFontRegistry registry(g_source, g_outlineOnly != 0);
    return registry;
}

void setFontSource(FontSource source)
{
    const std::lock_guard lock(g_registryMutex);
    g_source = std::move(source);
}

void setDefaultFontSource(FontSource source)
{
    const std::lock_guard lock(g_registryMutex);
    if (!g_source)
        g_source = std::move(source);
}

void SetTrueTypeFontsOnly(int outlineOnly)
{
    const std::lock_guard lock(g_registryMutex);
    g_outlineOnly = outlineOnly;
}

}  // namespace tamvero::platform
