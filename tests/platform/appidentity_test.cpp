#include "platform/appidentity.h"

#include <gtest/gtest.h>

// These names are part of the stored profile's path and of the drag data that
// other programs see; they must not drift.
TEST(AppIdentity, NamesAreStable)
{
    EXPECT_EQ(tamvero::platform::companyName().toStdString(), "Norvalde Software");
    EXPECT_EQ(tamvero::platform::applicationTitle().toStdString(),
              "Tamvero PDF Manager (Professional Edition)");
    EXPECT_EQ(tamvero::platform::privateDragMimeType().toStdString(),
              "application/x-tamveropdfmanager-5902a89c-f0e2-49b7-b486-79f8fafa980d");
}
