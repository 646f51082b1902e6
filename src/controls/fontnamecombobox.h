#pragma once
// A drop-down list of the installed outline fonts (TrueType and OpenType
// faces, as fontconfig reports them through QFontDatabase) in which every
// name is drawn in its own face, with a small outline-font glyph in front.
// The header, footer and watermark settings use it to choose the face of
// their texts: the face is stored by its position in the alphabetical list
// and read back by name at commit.
//
// Bitmap and non-scalable faces are not listed. The list is sorted
// alphabetically (case-insensitively) whatever order the system reports.
// The selection field is 15 pixels high, list items 19 pixels.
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

    // Adds the installed outline faces (the list is not emptied first) and
    // selects the item at `position`; a position without an item leaves the
    // list without a selection.
    void FillFontList(int position);
    // The same from a given list of face names (tests, and callers that
    // already hold the families).
    void FillFontList(const QStringList& faces, int position);

    // The installed outline faces, sorted.
    static QStringList installedOutlineFaces();

    void showPopup() override;
};

}  // namespace tamvero::controls
