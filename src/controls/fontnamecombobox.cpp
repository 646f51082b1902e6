#include "controls/fontnamecombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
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

// Draws each name in its own face at the fixed item height.
class FaceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(CFontNameComboBox::kItemHeight);
        return size;
    }
};

}  // namespace

CFontNameComboBox::CFontNameComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new FaceDelegate(this));
    setIconSize(QSize(15, 12));
    setMinimumHeight(kFaceHeight);
}

QStringList CFontNameComboBox::installedOutlineFaces()
{
    QStringList faces;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        if (!QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isBitmapScalable(family))
            continue;
        faces.append(family);
    }
    return faces;
}

void CFontNameComboBox::FillFontList(int position)
{
    FillFontList(installedOutlineFaces(), position);
}

void CFontNameComboBox::FillFontList(const QStringList& faces, int position)
{
    static const QIcon glyph = outlineGlyph();
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names.append(itemText(i));
    for (const QString& face : faces) {
        if (!names.contains(face))
            names.append(face);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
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
