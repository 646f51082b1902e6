#pragma once
// The in-memory key tree of the profile store, with hashed case-insensitive
// look-ups so that large or hostile profiles stay fast, and the rules for
// valid key paths and names.
#include "platform/profilestore.h"

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace tamvero::platform {

// Limits of the registry that the store keeps as well.
inline constexpr qsizetype kMaxKeyNameLength = 255;
inline constexpr qsizetype kMaxValueNameLength = 16383;
inline constexpr qsizetype kMaxKeyDepth = 512;

// Splits a section into its key names. Leading and trailing backslashes are
// ignored; "" is the application key (no parts). nullopt when a part is empty,
// too long or holds a control character, or the path is too deep.
std::optional<QStringList> parseKeyPath(const QString& section);
bool isValidKeyName(const QString& name);
bool isValidValueName(const QString& name);
QString foldedName(const QString& name);

class ProfileNode {
public:
    explicit ProfileNode(QString name = {}) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    // Only for a node outside a tree or a change of case: parents index
    // their children by the case-folded name.
    void setName(const QString& name) { m_name = name; }
    const std::vector<RegistryNamedValue>& values() const { return m_values; }
    const std::vector<std::unique_ptr<ProfileNode>>& children() const { return m_children; }

    ProfileNode* child(const QString& name) const;
    // The child of that name, created (with the given case) when missing.
    ProfileNode& childOrCreate(const QString& name);
    bool removeChild(const QString& name);
    // Puts a whole node in place of the child of the same name.
    void replaceChild(std::unique_ptr<ProfileNode> node);

    const RegistryValue* value(const QString& name) const;
    // Keeps the stored name's case when the value exists.
    void setValue(const QString& name, const RegistryValue& value);
    bool removeValue(const QString& name);

    // Walks down parts; nullptr when a key is missing.
    const ProfileNode* find(const QStringList& parts) const;
    ProfileNode* find(const QStringList& parts);
    ProfileNode& findOrCreate(const QStringList& parts);

    std::unique_ptr<ProfileNode> clone() const;
    RegistryTree toTree() const;
    // Builds a node from a tree, checking names, duplicates, sizes and depth;
    // nullptr on any fault. depth is the level of the tree's own key.
    static std::unique_ptr<ProfileNode> fromTree(const RegistryTree& tree, const QString& name,
                                                 qsizetype depth);

private:
    QString m_name;
    std::vector<RegistryNamedValue> m_values;
    QHash<QString, qsizetype> m_valueIndex;
    std::vector<std::unique_ptr<ProfileNode>> m_children;
    QHash<QString, ProfileNode*> m_childIndex;
};

}  // namespace tamvero::platform
