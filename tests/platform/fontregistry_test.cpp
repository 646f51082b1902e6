// The font catalog with a fake font source: one entry per exact face name,
// case-insensitive order with an exact tie-break whatever the source's
// order, outline-only filtering, glyph cells and shared recent-font lists.
#include "platform/fontregistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;

std::vector<ReportedFont> fakeFonts()
{
    return {
        {u"Zeta Sans"_s, 0x4, true},   {u"alpha"_s, 0x4, true},     {u"Alpha"_s, 0x20004, true},
        {u"Beta Serif"_s, 0x4, true},  {u"Zeta Sans"_s, 0x4, true}, {u"Fixed Bitmap"_s, 0x1, false},
        {u"ALPHA"_s, 0x40004, true},   {QString(), 0x4, true},      {u"Émile"_s, 0x4, true},
    };
}

TEST(FontRegistry, OrderDeduplicationAndFilter)
{
    const CFontRegistry registry(fakeFonts);
    const QStringList expected = {u"ALPHA"_s, u"Alpha"_s, u"alpha"_s, u"Beta Serif"_s, u"Zeta Sans"_s, u"Émile"_s};
    EXPECT_EQ(registry.faceNames(), expected);
    // The order does not depend on the order the source reports in.
    std::vector<ReportedFont> reversed = fakeFonts();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(CFontRegistry([&] { return reversed; }).faceNames(), expected);

    ASSERT_NE(registry.find(u"Alpha"_s), nullptr);
    EXPECT_EQ(registry.find(u"Alpha"_s)->glyphIndex, 3);
    EXPECT_EQ(registry.find(u"alpha"_s)->glyphIndex, 0);
    EXPECT_EQ(registry.find(u"ZETA SANS"_s), nullptr);  // exact names only
    EXPECT_EQ(registry.find(u"Fixed Bitmap"_s), nullptr);
    EXPECT_EQ(CFontRegistry(fakeFonts, false).count(), 7);

    EXPECT_EQ(glyphIndexForFlags(0x2), 255);
    EXPECT_EQ(glyphIndexForFlags(0x10004), 3);
    EXPECT_EQ(glyphIndexForFlags(0x4), 0);
}

TEST(FontRegistry, RecentListsAreSharedByName)
{
    CFontRegistry registry(fakeFonts);
    int a = 0, b = 0, c = 0, d = 0;
    registry.registerList(&a, u"MruTest2"_s);
    registry.registerList(&b, u"MruTest2"_s);
    registry.registerList(&c, QString());
    registry.registerList(&d, CFontRegistry::kGlobalListName);
    EXPECT_TRUE(registry.sharesList(&a, &b));
    EXPECT_FALSE(registry.sharesList(&a, &c));
    EXPECT_EQ(registry.recentListCount(), 3);
    registry.unregisterList(&c);  // its own list goes with it
    EXPECT_EQ(registry.recentListCount(), 2);
    EXPECT_TRUE(registry.recentFonts(&a).isEmpty());
}

}  // namespace
