
/*
 * Tests that option lists are parsed against a schema of names and types, and that their values
 * are read back through typed accessors. Options may be written with a space or '=', as braced
 * lists, or with upper-case names and keywords. Bad lists must fail with the right error number,
 * and the error text must not echo the value. `parseFitOptions` turns a placement list into typed
 * fields.
 */
#include <gtest/gtest.h>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/output/optionlist.h"
#include "support/localescope.h"

using namespace pdfengine;

namespace {
// Each entry pairs an option name with its type; a Keyword entry also lists the values it accepts.
const OptionSpec Schema[] = {
    {"boxsize", OptionType::Numbers},
    {"scale", OptionType::Number},
    {"fitmethod", OptionType::Keyword, {"meet", "clip"}},
    {"adjustpage", OptionType::Boolean},
    {"infomode", OptionType::Boolean},
    {"name", OptionType::String},
};
OptionList parse(std::string_view text) { return OptionList::parse(text, Schema); }
}  // namespace

TEST(OptionListTest, ReadsEveryFormTheCallersWrite)
{
    // A bare boolean name reads as true, braces group a list or a string with spaces, and "MEET"
    // comes back in the schema's lower case.
    OptionList l = parse(" boxsize {595.0 842.0}  fitmethod MEET adjustpage scale=1.50 INFOMODE=true name {a b} ");
    EXPECT_EQ(l.numbers("boxsize"), (std::vector<double>{595.0, 842.0}));
    EXPECT_EQ(l.keyword("fitmethod"), "meet");
    EXPECT_TRUE(l.boolean("adjustpage"));
    EXPECT_EQ(l.number("scale"), 1.5);
    EXPECT_TRUE(l.boolean("infomode"));
    EXPECT_EQ(l.string("name"), "a b");
    // An explicit false overrides the default passed as the second argument.
    EXPECT_FALSE(parse("adjustpage false").boolean("adjustpage", true));
    EXPECT_FALSE(parse("").has("scale"));
}

TEST(OptionListTest, NumbersIgnoreTheProcessLocale)
{
    // Under a locale whose decimal separator is a comma, a point must still parse and a comma must
    // be rejected.
    const tamvero::test::LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active());
    EXPECT_EQ(parse("scale 0.25").number("scale"), 0.25);
    EXPECT_THROW(parse("scale 0,25"), Error);
}

TEST(OptionListTest, RejectsBadListsWithoutShowingValues)
{
    struct Case {
        const char* text;
        int number;
    } cases[] = {
        {"unknown 1", errc::BadOptionList},     {"password={secret}", errc::BadOptionList},
        {"boxsize {1 2", errc::BadOptionList},  {"boxsize 1 2}", errc::BadOptionList},
        {"{1 2}", errc::BadOptionList},         {"scale", errc::BadOptionValue},
        {"scale abc", errc::BadOptionValue},    {"scale nan", errc::BadOptionValue},
        {"fitmethod secret", errc::BadOptionValue}, {"adjustpage=maybe", errc::BadOptionValue},
        {"boxsize {1 x}", errc::BadOptionValue},
    };
    for (const Case& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.text;
            // "secret" appears as a name, a value and a keyword, so no error message may contain
            // it.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << c.text;
        }
    }
}

TEST(FitOptionsTest, ReadsTheListsOfPagePlacement)
{
    FitOptions f = parseFitOptions(" boxsize {100.0 50.0}  position {50 100}  fitmethod slice  orientate east  scale 2.00 dpi 300 adjustpage");
    ASSERT_TRUE(f.boxsize);
    EXPECT_EQ((*f.boxsize)[1], 50.0);
    EXPECT_EQ(f.position[0], 50);
    EXPECT_EQ(f.position[1], 100);
    EXPECT_EQ(f.fitmethod, "slice");
    // "east" is read as 270 degrees.
    EXPECT_EQ(f.orientate, 270);
    EXPECT_EQ(f.scale[1], 2.0);
    EXPECT_EQ(f.dpi, 300);
    EXPECT_TRUE(f.adjustpage);
    // A box needs two numbers, and a zero scale is refused.
    EXPECT_THROW(parseFitOptions("boxsize {1}"), Error);
    EXPECT_THROW(parseFitOptions("scale 0"), Error);
}
