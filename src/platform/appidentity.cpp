/*
 * Fixed names for the settings profile and the private drag type; each function returns the same
 * constant text on every call.
 */
#include "platform/appidentity.h"

namespace tamvero::platform {

QString companyName() { return QStringLiteral("Norvalde Software"); }

QString applicationTitle() { return QStringLiteral("Tamvero PDF Manager (Professional Edition)"); }

QString privateDragMimeType()
{
    return QStringLiteral("application/x-tamveropdfmanager-5902a89c-f0e2-49b7-b486-79f8fafa980d");
}

}  // namespace tamvero::platform
