// The font lists' catalog as the installed fonts make it: each family once,
// by the name fontconfig gives it, and only what the PDF engine writes; and
// every face the lists show is the face the engine writes for it.
#include "controls/fontnamecombobox.h"
#include "controls/fontregistry.h"
#include "pdfengine/context.h"
#include "platform/fontregistry.h"

#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Qt::StringLiterals;
using tamvero::controls::InstalledFace;

InstalledFace face(std::vector<std::pair<QString, QString>> families, QString format, bool scalable = true)
{
    return {std::move(families), std::move(format), scalable};
}

TEST(FontCatalog, EachFamilyOnceAsTheEngineFindsIt)
{
    struct Case {
        const char* name;
        std::vector<InstalledFace> faces;
        QStringList listed;
    } cases[] = {
        // fonts-urw-base35 keeps each family as OpenType (CFF) and as Type 1,
        // by two foundries; the desktop's database named each copy.
        {"one family in two formats and foundries",
         {face({{u"C059"_s, u"en"_s}}, u"Type 1"_s), face({{u"C059"_s, u"en"_s}}, u"CFF"_s),
          face({{u"C059"_s, u"en"_s}}, u"CFF"_s)},
         {u"C059"_s}},
        {"a family of Type 1 faces only, which the engine cannot write",
         {face({{u"Old Type One"_s, u"en"_s}}, u"Type 1"_s)},
         {}},
        {"a bitmap face", {face({{u"Fixed"_s, u"en"_s}}, QString(), false)}, {}},
        {"a face with its typographic and its own family name",
         {face({{u"DejaVu Sans"_s, u"en"_s}, {u"DejaVu Sans Condensed"_s, u"en"_s}}, u"TrueType"_s)},
         {u"DejaVu Sans"_s, u"DejaVu Sans Condensed"_s}},
        {"names in other languages beside the English one",
         {face({{u"Noto Sans CJK JP"_s, u"en"_s}, {u"Noto Sans CJK JP (ja)"_s, u"ja"_s}}, u"CFF"_s)},
         {u"Noto Sans CJK JP"_s}},
        {"no English name", {face({{u"Nom Seul"_s, u"fr"_s}, {u"Second"_s, u"de"_s}}, u"TrueType"_s)},
         {u"Nom Seul"_s}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<tamvero::platform::ReportedFont> fonts = tamvero::controls::reportedFonts(k.faces);
        EXPECT_EQ(tamvero::platform::CFontRegistry([&] { return fonts; }).faceNames(), k.listed);
    }
}

// The catalog of this machine (fonts-urw-base35 installs several families
// twice, by two foundries): no family twice, no generic alias, and each
// name loads in the engine as the font it names, never as a stand-in.
TEST(FontCatalog, EveryListedFaceIsTheFaceTheEngineWrites)
{
    const QStringList faces = tamvero::controls::fontRegistry().faceNames();
    ASSERT_FALSE(faces.isEmpty());
    QProcess fcList;
    fcList.start(u"fc-list"_s, {u":fontformat=CFF"_s, u"family"_s});
    ASSERT_TRUE(fcList.waitForFinished(30000));
    ASSERT_TRUE(QString::fromUtf8(fcList.readAllStandardOutput()).contains(u"C059"_s))
        << "the tests need fonts-urw-base35 (scripts/install-deps.sh)";
    EXPECT_EQ(faces.count(u"C059"_s), 1);
    QSet<QString> seen;
    for (const QString& name : faces) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(tamvero::platform::familyOfFoundryName(name).isEmpty());
        EXPECT_FALSE(seen.contains(name.toCaseFolded()));
        seen.insert(name.toCaseFolded());
        EXPECT_NE(name, u"Sans Serif"_s);
        EXPECT_NE(name, u"Monospace"_s);
        pdfengine::Context context;
        ASSERT_EQ(context.beginDocument("", ""), 1);
        context.setParameter("fontwarning", "false");
        EXPECT_GE(context.loadFont(name.toStdString(), "host", "embedding false"), 0) << context.errmsg();
    }
}

TEST(FontCatalog, AFaceStoredByOneFoundrysNameIsItsFamily)
{
    struct Case {
        QString stored;
        int position;
        QString selected;  // empty: none
    } cases[] = {
        {u"C059 [UKWN]"_s, 0, u"C059"_s},
        {u"Nimbus Sans [URW ]"_s, 0, u"Nimbus Sans"_s},
        {u"Nimbus Sans"_s, 0, u"Nimbus Sans"_s},
        // A family that is gone stays the choice, shown as not installed.
        {u"Gone [UKWN]"_s, 1, u"Gone [UKWN] (not installed)"_s},
        {u"[UKWN]"_s, 9, u"[UKWN] (not installed)"_s},
    };
    tamvero::controls::CFontNameComboBox combo;
    combo.FillFontList({u"C059"_s, u"DejaVu Sans"_s, u"Nimbus Sans"_s}, -1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored.toStdString());
        combo.SelectStoredFont(k.stored, k.position);
        EXPECT_EQ(combo.currentIndex() >= 0 ? combo.currentText() : QString(), k.selected);
    }
}

}  // namespace
