#pragma once
// A drop-down list of the installed outline fonts in which every name is
// drawn in its own face, with a small outline-font glyph in front. Its names
// come from the process-wide font catalog (controls/fontregistry.h), the same
// one the font list boxes use, so every font list of the program agrees.
// The header, footer and watermark settings use it to choose the face of
// their texts: the face is stored by its name and its position in the list.
//
// The list is sorted like the catalog (case-insensitively, exact codes as
// the tie-break) whatever order the names arrive in; names compare exactly.
// The selection field is 15 pixels high, list items 19 pixels.
#include "platform/fontregistry.h"

#include <QComboBox>
#include <QStringList>

namespace tamvero::controls {

class CFontNameComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kFaceHeight = 15;
    static constexpr int kItemHeight = kFaceHeight + 4;
    static constexpr int kNameWidth = 150;
    // Item data: the kind of the face (TrueType-like outline font).
    static constexpr int kTrueTypeFontType = 4;

    explicit CFontNameComboBox(QWidget* parent = nullptr);

    // Adds the catalog's faces (the list is not emptied first, but for the
    // item of a face that is not installed; a name already listed is not
    // added again) and selects the item at `position`; a position without
    // an item leaves no selection.
    void FillFontList(int position);
    void FillFontList(const platform::CFontRegistry& registry, int position);
    // The same from a given list of face names.
    void FillFontList(const QStringList& faces, int position);

    // Selects a stored font again: the item of exactly that name when there
    // is one, else the item of its family where the name is one foundry's
    // copy of a family as earlier lists named it ("C059 [UKWN]"). A name
    // the catalog does not hold stays the choice: an item of its own at the
    // top, "<name> (not installed)" in italics, is selected, and
    // currentFaceName() answers the name until another item is chosen (the
    // catalog may have changed since the font was stored; no other face
    // stands in for it here). Without a name, the stored position when an
    // item is there, else none. Answers the selected index or -1.
    int SelectStoredFont(const QString& faceName, int storedPosition);

    // The face the selection names: the chosen item's name, the stored
    // name for the not-installed item, empty without a selection.
    QString currentFaceName() const;
    // Whether the selection is the item of a face that is not installed.
    bool isMissingFaceSelected() const;
    // The selection's position in the catalog's list (the not-installed
    // item aside); -1 for that item or none.
    int currentFacePosition() const;

    // Item data of the not-installed item (Qt::UserRole + 1): its face name.
    static constexpr int kMissingFaceRole = Qt::UserRole + 1;

    // The catalog's faces, in catalog order.
    static QStringList installedOutlineFaces();

    void showPopup() override;
};

}  // namespace tamvero::controls
