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

}  // namespace tamvero::platform
