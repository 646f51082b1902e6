/*
 * Checks nameCollator, the collator for sorting names, under process locales set by LocaleScope.
 * In C, C.UTF-8 and POSIX it must still give a reader's order with case ignored, while a real
 * locale such as German keeps its own rules.
 */
#include "platform/namecollation.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/localescope.h"

namespace {

using namespace Qt::StringLiterals;
using tamvero::platform::nameCollator;

QStringList sortedByName(QStringList names)
{
    const QCollator collator = nameCollator();
    // A stable sort keeps names the collator calls equal in input order, so in the C locale apple
    // and Apple come out as given.
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

// Locales without a collation of their own still sort names as a reader
// does; a real locale keeps its own rules (German: lower case first).
TEST(NameCollation, LinguisticOrderInEveryLocale)
{
    const QStringList names = {u"banana"_s, u"Zebra"_s, u"apple"_s, u"\u00e4rger"_s, u"Apple"_s, u"10.pdf"_s,
                               u"_x"_s};
    struct Case {
        const char* locale;
        QStringList expected;
    };
    const QStringList withoutCollation = {u"_x"_s, u"10.pdf"_s, u"apple"_s, u"Apple"_s,
                                          u"\u00e4rger"_s, u"banana"_s, u"Zebra"_s};
    const Case cases[] = {
        {"C", withoutCollation},
        {"C.UTF-8", withoutCollation},
        {"POSIX", withoutCollation},
        {"de_DE.UTF-8", {u"_x"_s, u"10.pdf"_s, u"apple"_s, u"Apple"_s, u"\u00e4rger"_s, u"banana"_s, u"Zebra"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale is restored when scope ends; a system lacking it fails the assertion instead
        // of quietly testing another locale.
        const tamvero::test::LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.active());
        EXPECT_EQ(sortedByName(names), c.expected);
    }
}

TEST(NameCollation, CaseIsIgnoredOnlyWithoutALocaleCollation)
{
    {
        const tamvero::test::LocaleScope c("C");
        ASSERT_TRUE(c.active());
        EXPECT_EQ(nameCollator().compare(u"apple"_s, u"APPLE"_s), 0);
    }
    const tamvero::test::LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active());
    EXPECT_LT(nameCollator().compare(u"apple"_s, u"APPLE"_s), 0);
}

}  // namespace
