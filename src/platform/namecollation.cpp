#include "platform/namecollation.h"

#include <QLocale>

namespace tamvero::platform {

QCollator nameCollator()
{
    const QLocale locale;
    if (locale.language() != QLocale::C)
        return QCollator(locale);
    // English has no tailoring: its collation is the Unicode root order.
    QCollator linguistic(QLocale(QLocale::English, QLocale::UnitedStates));
    linguistic.setCaseSensitivity(Qt::CaseInsensitive);
    return linguistic;
}

bool nameLess(const QCollator& collator, const QString& a, const QString& b)
{
    const int c = collator.compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

}  // namespace tamvero::platform
