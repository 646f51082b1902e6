#pragma once
// A list of installed font faces taken from the process-wide font catalog
// (platform/fontregistry.h). Each row shows a small font-type glyph from a
// 100 x 24 glyph strip before the name; a floating sample window
// (CFontPreviewWnd) beside the list shows the font under the mouse, and
// optionally the list's selected fonts, written in their own faces.
//
// A list is either filled with every catalog face (in catalog order) or,
// with the list style bit AddedFontsOnly, holds only the fonts added to it
// (ascending by character codes, each name once).
//
// Drawing is lazy: rows have one fixed height, only visible rows are painted,
// and a face is built only when a row drawn in it becomes visible; rows drawn
// in their own face are cached as pixmaps. A catalog of thousands of faces
// therefore costs one text per row, never one loaded font per row.
//
// Window styles keep the list-box numbers the settings pages use:
// kNoSel (no selection), kMultipleSel (each click toggles), kExtendedSel
// (shift and ctrl extend), kUseTabStops (tabs are expanded); none of the
// selection bits means single selection.
#include "platform/fontregistry.h"

#include <QImage>
#include <QListView>
#include <QPixmap>

#include <array>

namespace tamvero::controls {

class CFontPreviewWnd;
class FontListModel;

class CFontListBox : public QListView {
    Q_OBJECT
public:
    // List style bits.
    static constexpr quint32 kUseSampleWindow = 0x1;
    static constexpr quint32 kSampleShowsNames = 0x2;
    static constexpr quint32 kSampleListsSelection = 0x4;
    static constexpr quint32 kDrawInOwnFace = 0x100;
    static constexpr quint32 kSampleFollowsMouse = 0x200;
    static constexpr quint32 kRecentOwnList = 0x400;
    static constexpr quint32 kRecentGlobalList = 0xC00;
    static constexpr quint32 kRecentNamedList = 0x1400;
    static constexpr quint32 kRecentBits = 0x1C00;
    static constexpr quint32 kFullItemHeight = 0x8000;
    static constexpr quint32 kAddedFontsOnly = 0x10000;

    // Window styles.
    static constexpr quint32 kMultipleSel = 0x8;
    static constexpr quint32 kUseTabStops = 0x80;
    static constexpr quint32 kExtendedSel = 0x800;
    static constexpr quint32 kNoSel = 0x4000;

    // Item data: bits 0-7 the glyph cell (kNoGlyph for none), bit 8 a copy
    // in the recent-font section at the top of the list.
    static constexpr quint32 kGlyphMask = 0xFF;
    static constexpr quint32 kNoGlyph = 255;
    static constexpr quint32 kRecentItem = 0x100;

    static constexpr int kStripWidth = 100;
    static constexpr int kStripHeight = 24;
    static constexpr int kCellWidth = 20;
    static constexpr int kCellHeight = 12;

    // List style 0 and no recent-font list. `registry` null: the process's
    // catalog (controls/fontregistry.h).
    explicit CFontListBox(QWidget* parent = nullptr, platform::CFontRegistry* registry = nullptr);
    // The recent-font bits of `listStyle` are replaced by the kind the name
    // gives: empty, a list of its own; CFontRegistry::kGlobalListName, the
    // global list; any other name, the list shared by that name. The list
    // registers with that recent-font list at once.
    CFontListBox(quint32 listStyle, const QString& listName, QWidget* parent = nullptr,
                 platform::CFontRegistry* registry = nullptr);
    ~CFontListBox() override;

    // Takes the default glyph strip, fills the list and lets the sample
    // window list up to 10 selected fonts.
    void InitFontList();
    // Lists every catalog face the fill filter accepts (not for a list of
    // added fonts only).
    void FillFontList();
    // A strip of exactly 100 x 24 pixels becomes the list's own; any other
    // (or a null image, or a path that does not load) is refused.
    bool SetFontTypeBitmap(const QImage& strip);
    bool SetFontTypeBitmap(const QString& imagePath);

    quint32 GetListStyle() const { return m_listStyle; }
    // Answers the previous style.
    quint32 SetListStyle(quint32 listStyle);
    quint32 GetWindowStyle() const { return m_windowStyle; }
    // Answers true when the window style changed (selection kept where the
    // new style allows it).
    bool ModifyListStyle(quint32 removeStyles, quint32 addStyles);

    // Lists of added fonts only: names not in the catalog are skipped; a
    // name already listed counts as handled but is not added again.
    bool AddFontByName(const QString& faceName);
    int AddFonts(const QStringList& faceNames);
    // Removes exactly the selected rows; answers how many.
    int RemoveSelectedFonts();
    // Empties the list.
    void ResetContent();
    // Multiple, extended or no selection: the number of selected rows;
    // single selection: 1 when a row is current, else 0.
    int HasSelection() const;

    int count() const;
    QString text(int row) const;
    quint32 itemData(int row) const;
    QStringList texts() const;
    // Texts of the selected rows, top to bottom.
    QStringList selectedTexts() const;
    void selectRow(int row, bool extend = false);
    int itemHeight() const { return m_itemHeight; }
    const QString& listName() const { return m_listName; }

    // The sample window, or null before it was first needed.
    CFontPreviewWnd* previewWindow() const { return m_preview; }
    // Moves the sample window to the row under `viewportPos` (or the
    // current row), shows or hides it by the list's rules.
    void updateSampleWindow(const QPoint& viewportPos);

    // The shared default strip and the program's own strip (TrueType glyph
    // in cell 0, OpenType glyph in cell 3; normal row above, selected row
    // below; the top-left pixel of each row is the transparent colour).
    static QImage GetDefaultFontTypeBitmap();
    static QImage programFontTypeBitmap();

    // How many row texts were rendered in their own face since start
    // (the cache's misses); lets checks see that drawing stays lazy.
    static int ownFaceRenderCount();

Q_SIGNALS:
    // The selection changed (by the user or by the program).
    void fontSelectionChanged();
    // A row was double-clicked, or Enter was pressed on the list.
    void fontsActivated();
    // Delete was pressed on the list.
    void deleteRequested();

protected:
    // Filters; each accepts every font.
    virtual bool acceptFontForFill(const platform::FontEntry& entry) const;
    virtual bool acceptFontForRecentSection(const platform::FontEntry& entry) const;
    virtual bool acceptFontForRemoval(const platform::FontEntry& entry) const;
    virtual bool acceptFontForRecentRemoval(const platform::FontEntry& entry) const;

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class FontItemDelegate;

    void registerRecentList();
    void rebuildRecentSection();
    int recentSectionSize() const;
    void updateItemHeight();
    void applySelectionMode();
    CFontPreviewWnd& preview();
    void hidePreview();
    void collectSelectedFonts();
    void updateFromCursor();
    int firstVisibleRow() const;
    QString recentListKey() const;

    platform::CFontRegistry& m_registry;
    FontListModel* m_model;
    quint32 m_listStyle = 0;
    quint32 m_windowStyle = 0;
    QString m_listName;
    bool m_registered = false;
    CFontPreviewWnd* m_preview = nullptr;
    QPoint m_previewPos;
    bool m_previewPlaced = false;
    int m_itemHeight = 16;

    // The glyph strip cut into its normal and selected rows, transparent
    // colour removed.
    std::array<QPixmap, 2> m_glyphRows;
    bool m_hasStrip = false;
};

}  // namespace tamvero::controls
