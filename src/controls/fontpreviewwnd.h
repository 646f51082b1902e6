#pragma once
// The small floating sample window of a font list box (controls/fontlistbox.h).
//
// It shows, from the top: the font under the list's cursor (list style bit
// 0x200, when the name is a catalog entry), a separating line when more rows
// follow, and the list's selected fonts (bit 0x4): at most a set number of
// them (10), sorted by name without case and without doubles, and the row
// "...  More selected fonts  ..." when more are selected. A font row shows
// the font's name (bit 0x2) or the sample text "abcdeABCDE", written in that
// font at the catalog's sample height.
//
// It is a tool-tip-like window: tool-tip colours, a thin border, never
// activated, so the list keeps the keyboard while it floats beside it.
#include "platform/fontregistry.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace tamvero::controls {

class CFontPreviewWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 4;
    static constexpr int kDefaultMaxSelected = 10;
    // List style bits the window reads (see CFontListBox).
    static constexpr quint32 kShowNames = 0x2;
    static constexpr quint32 kListSelected = 0x4;
    static constexpr quint32 kFollowMouse = 0x200;

    static QString sampleText() { return QStringLiteral("abcdeABCDE"); }
    static QString moreSelectedText() { return QStringLiteral("...  More selected fonts  ..."); }

    // The window belongs to `owner` (it dies with it) but floats as a window
    // of its own.
    CFontPreviewWnd(const platform::CFontRegistry& registry, QWidget* owner);

    // Shows the window at a screen position for a face. When the face, the
    // style and the selected fonts are as at the last layout and force is
    // off, the window is only moved and shown again.
    void ShowAt(const QPoint& globalTopLeft, const QString& faceName, bool force = false);
    void SetListStyle(quint32 listStyle);
    void SetMaxSelectedFonts(int maximum);
    void SetSelectedFonts(const QStringList& faceNames);

    const QString& shownFont() const { return m_faceName; }

    // The rows of the last layout, for the owner and for checks: the text of
    // each row and whether it is written in its own face.
    struct Row {
        QString faceName;  // empty for the "More selected fonts" row
        QString text;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    bool hasSeparator() const { return m_separator; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutContent();
    QFont rowFont(const Row& row) const;

    const platform::CFontRegistry& m_registry;
    QString m_faceName;
    quint32 m_listStyle = 0;
    int m_maxSelected = kDefaultMaxSelected;
    QStringList m_selected;  // sorted, without doubles
    bool m_layoutValid = false;

    std::vector<Row> m_rows;
    bool m_separator = false;
    int m_rowHeight = 0;
};

}  // namespace tamvero::controls
