/*
 * Implements the in-memory key tree. Each node keeps its values and children in vectors in
 * insertion order, plus hash indexes keyed by the case-folded name, so look-ups ignore case while
 * the stored case is kept. Every change updates a vector and its index together. The value index
 * holds vector positions, so a removal renumbers the later entries. Walks, copies and tree
 * conversion build on these per-node operations.
 */
#include "platform/profilenode.h"

#include <algorithm>

namespace tamvero::platform {
namespace {

bool hasControlCharacter(const QString& text)
{
    // Code units below 0x20 and DEL count, so a tab or newline makes a name invalid.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

}  // namespace

QString foldedName(const QString& name) { return name.toCaseFolded(); }

bool isValidKeyName(const QString& name)
{
    // A backslash separates path parts, so it can never sit inside one name; the length counts
    // UTF-16 code units.
    return !name.isEmpty() && name.size() <= kMaxKeyNameLength && !name.contains(u'\\')
           && !hasControlCharacter(name);
}

// Only the length is limited, so an empty name is accepted.
bool isValidValueName(const QString& name) { return name.size() <= kMaxValueNameLength; }

std::optional<QStringList> parseKeyPath(const QString& section)
{
    qsizetype begin = 0;
    qsizetype end = section.size();
    // Example: "\A\B\" has size 5; begin moves to 1 and end to 4, and mid gives "A\B".
    while (begin < end && section.at(begin) == u'\\')
        ++begin;
    while (end > begin && section.at(end - 1) == u'\\')
        --end;
    // An empty section, or one made only of backslashes, names the application key.
    if (begin == end)
        return QStringList();
    // A doubled inner backslash yields an empty part, e.g. "A\\B" gives A, "", B, which the name
    // check rejects.
    QStringList parts = section.mid(begin, end - begin).split(u'\\');
    if (parts.size() > kMaxKeyDepth)
        return std::nullopt;
    for (const QString& part : parts) {
        if (!isValidKeyName(part))
            return std::nullopt;
    }
    return parts;
}

ProfileNode* ProfileNode::child(const QString& name) const { return m_childIndex.value(foldedName(name)); }

ProfileNode& ProfileNode::childOrCreate(const QString& name)
{
    const QString folded = foldedName(name);
    if (ProfileNode* existing = m_childIndex.value(folded))
        return *existing;
    // The child keeps the caller's case, and later calls in any case reach it through the folded
    // key.
    m_children.push_back(std::make_unique<ProfileNode>(name));
    m_childIndex.insert(folded, m_children.back().get());
    return *m_children.back();
}

bool ProfileNode::removeChild(const QString& name)
{
    ProfileNode* node = m_childIndex.take(foldedName(name));
    if (!node)
        return false;
    // The hash only yields the pointer, so the owning entry is found by a linear scan.
    std::erase_if(m_children, [node](const auto& child) { return child.get() == node; });
    return true;
}

void ProfileNode::replaceChild(std::unique_ptr<ProfileNode> node)
{
    const QString folded = foldedName(node->name());
    if (ProfileNode* existing = m_childIndex.value(folded)) {
        // The new node takes the old child's position, and the old node is destroyed. Pointers
        // into it are no longer valid, so the index is set to the new pointer.
        auto it = std::find_if(m_children.begin(), m_children.end(),
                               [existing](const auto& child) { return child.get() == existing; });
        *it = std::move(node);
        m_childIndex.insert(folded, it->get());
        return;
    }
    m_children.push_back(std::move(node));
    m_childIndex.insert(folded, m_children.back().get());
}

const RegistryValue* ProfileNode::value(const QString& name) const
{
    const auto it = m_valueIndex.constFind(foldedName(name));
    // The index holds a position in m_values, not the value itself.
    return it == m_valueIndex.cend() ? nullptr : &m_values[*it].value;
}

void ProfileNode::setValue(const QString& name, const RegistryValue& value)
{
    const QString folded = foldedName(name);
    const auto it = m_valueIndex.constFind(folded);
    if (it != m_valueIndex.cend()) {
        m_values[*it].value = value;
        return;
    }
    // The size before push_back is the position of the new entry.
    m_valueIndex.insert(folded, static_cast<qsizetype>(m_values.size()));
    m_values.push_back({name, value});
}

bool ProfileNode::removeValue(const QString& name)
{
    const auto found = m_valueIndex.find(foldedName(name));
    if (found == m_valueIndex.end())
        return false;
    const qsizetype index = *found;
    m_valueIndex.erase(found);
    m_values.erase(m_values.begin() + index);
    // Erasing shifts later entries down. For values a, b, c at 0, 1, 2, removing b moves c to 1,
    // so its stored position drops from 2 to 1.
    for (auto& position : m_valueIndex) {
        if (position > index)
            --position;
    }
    return true;
}

const ProfileNode* ProfileNode::find(const QStringList& parts) const
{
    const ProfileNode* node = this;
    for (const QString& part : parts) {
        node = node->child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

ProfileNode* ProfileNode::find(const QStringList& parts)
{
    // The const walk is reused; the cast is sound because this object is non-const.
    return const_cast<ProfileNode*>(std::as_const(*this).find(parts));
}

ProfileNode& ProfileNode::findOrCreate(const QStringList& parts)
{
    ProfileNode* node = this;
    // An empty list returns this node itself.
    for (const QString& part : parts)
        node = &node->childOrCreate(part);
    return *node;
}

std::unique_ptr<ProfileNode> ProfileNode::clone() const
{
    auto copy = std::make_unique<ProfileNode>(m_name);
    // Copied positions stay valid because the vector is copied whole. Children are cloned
    // recursively and indexed through replaceChild.
    copy->m_values = m_values;
    copy->m_valueIndex = m_valueIndex;
    for (const auto& child : m_children)
        copy->replaceChild(child->clone());
    return copy;
}

RegistryTree ProfileNode::toTree() const
{
    RegistryTree tree;
    tree.name = m_name;
    tree.values = m_values;
    tree.subkeys.reserve(m_children.size());
    for (const auto& child : m_children)
        tree.subkeys.push_back(child->toTree());
    return tree;
}

std::unique_ptr<ProfileNode> ProfileNode::fromTree(const RegistryTree& tree, const QString& name,
                                                   qsizetype depth)
{
    // depth grows by one per level, which bounds the recursion on a deep or hostile tree.
    if (depth > kMaxKeyDepth)
        return nullptr;
    auto node = std::make_unique<ProfileNode>(name);
    for (const RegistryNamedValue& entry : tree.values) {
        // Duplicates are found case-insensitively through value(). Any fault discards the whole
        // partly built node.
        if (!isValidValueName(entry.name) || entry.value.data.size() > ProfileStore::kMaxValueSize
            || node->value(entry.name))
            return nullptr;
        node->setValue(entry.name, entry.value);
    }
    for (const RegistryTree& sub : tree.subkeys) {
        // Two subkeys whose names differ only in case count as duplicates.
        if (!isValidKeyName(sub.name) || node->child(sub.name))
            return nullptr;
        auto child = fromTree(sub, sub.name, depth + 1);
        if (!child)
            return nullptr;
        node->replaceChild(std::move(child));
    }
    return node;
}

}  // namespace tamvero::platform
