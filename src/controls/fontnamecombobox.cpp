#include "controls/fontnamecombobox.h"

#include "controls/fontregistry.h"

#include <QAbstractItemView>
#include <QListView>
#include <QSet>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tamvero::controls {
namespace {

// The small glyph in front of every outline face: a "T" on a light tile.
QIcon outlineGlyph()
{
    QPixmap pixmap(15, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 14, 11);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawText(QRect(0, 0, 15, 12), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(pixmap);
}

// Draws each name in its own face at the fixed item height. The size of a
// row never depends on its face, so opening a list of thousands of faces
// measures none of them; a face is loaded when its row is first painted.
class FaceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int glyph = option.decorationSize.width() + 4;
        return {glyph + CFontNameComboBox::kNameWidth, CFontNameComboBox::kItemHeight};
    }
};

// The text of the item of a stored face that is not installed.
QString missingFaceText(const QString& faceName) { return faceName + QStringLiteral(" (not installed)"); }

}  // namespace

CFontNameComboBox::CFontNameComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new FaceDelegate(this));
    setIconSize(QSize(15, 12));
    setMinimumHeight(kFaceHeight);
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
}

QStringList CFontNameComboBox::installedOutlineFaces()
{
    return fontRegistry().faceNames();
}

void CFontNameComboBox::FillFontList(int position)
{
    FillFontList(fontRegistry(), position);
}

void CFontNameComboBox::FillFontList(const platform::CFontRegistry& registry, int position)
{
    FillFontList(registry.faceNames(), position);
}

int CFontNameComboBox::SelectStoredFont(const QString& faceName, int storedPosition)
{
    // Faces that differ only in case are different faces. A face stored by
    // the name an earlier list gave one foundry's copy of a family is that
    // family.
    const auto find = [this](const QString& name) {
        return name.isEmpty() ? -1 : findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    };
    if (itemData(0, kMissingFaceRole).isValid())
        removeItem(0);  // a name selected before
    int position = find(faceName);
    if (position < 0)
        position = find(platform::familyOfFoundryName(faceName));
    if (position < 0 && !faceName.isEmpty()) {
        insertItem(0, missingFaceText(faceName));
        setItemData(0, faceName, kMissingFaceRole);
        QFont face = font();
        face.setItalic(true);
        setItemData(0, face, Qt::FontRole);
        position = 0;
    } else if (position < 0) {
        position = storedPosition >= 0 && storedPosition < count() ? storedPosition : -1;
    }
    setCurrentIndex(position);
    return position;
}

bool CFontNameComboBox::isMissingFaceSelected() const
{
    return currentIndex() >= 0 && itemData(currentIndex(), kMissingFaceRole).isValid();
}

QString CFontNameComboBox::currentFaceName() const
{
    if (currentIndex() < 0)
        return {};
    return isMissingFaceSelected() ? itemData(currentIndex(), kMissingFaceRole).toString() : currentText();
}

int CFontNameComboBox::currentFacePosition() const
{
    if (currentIndex() < 0 || isMissingFaceSelected())
        return -1;
    return itemData(0, kMissingFaceRole).isValid() ? currentIndex() - 1 : currentIndex();
}

void CFontNameComboBox::FillFontList(const QStringList& faces, int position)
{
    static const QIcon glyph = outlineGlyph();
    QStringList names;
    QSet<QString> listed;
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, kMissingFaceRole).isValid())
            continue;  // a stored face that is not installed: SelectStoredFont lists it again
        names.append(itemText(i));
        listed.insert(itemText(i));
    }
    for (const QString& face : faces) {
        if (!face.isEmpty() && !listed.contains(face)) {
            names.append(face);
            listed.insert(face);
        }
    }
    std::sort(names.begin(), names.end(), platform::fontNameLess);
    clear();
    for (const QString& name : names) {
        addItem(glyph, name, kTrueTypeFontType);
        QFont face(name);
        face.setPixelSize(kFaceHeight);
        face.setStyleStrategy(QFont::PreferAntialias);
        setItemData(count() - 1, face, Qt::FontRole);
    }
    setCurrentIndex(position >= 0 && position < count() ? position : -1);
}

void CFontNameComboBox::showPopup()
{
    // Wide enough for the glyph, the name and the scroll bar.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    view()->setMinimumWidth(std::max(width(), scrollBar + 15 + (count() > 0 ? kNameWidth : 0)));
    QComboBox::showPopup();
}

}  // namespace tamvero::controls
