#pragma once
// The resources an imported page draws with. Private to the engine.
//
// Producers often give all pages one /Resources that lists the fonts and
// images of the whole document. Copied as it stands, every part of a split
// would carry all of them. As libqpdf's
// QPDFPageObjectHelper::removeUnreferencedResources does, the fonts and
// XObjects of a page's /Resources that nothing drawn on the page names are
// left out of the copy, and so are its patterns (a page drawn as stored
// takes a copy of each pattern it lists, whose /Matrix carries the page's
// placement). Named means: an operand of a resource operator (Tf,
// Do, gs, cs, scn, sh, BDC, ...) in the page's content streams, in a form
// XObject the page draws or a tiling pattern it paints with that takes
// names from the page (one without /Resources of its own, or one whose own
// resources lack a name it uses), or in an appearance stream of one of the
// page's annotations that does so. Every name any of these use stays,
// whatever its kind.
//
// Whenever the use cannot be told for sure, everything stays: content that
// cannot be decoded or holds a bad token, decoded content beyond a bound or
// beyond what is left of the source's budget of content read (contentreadbudget.h),
// forms nested beyond a bound or in a loop, a Type 3 font the page uses that
// has no /Resources (its glyphs then name the page's).
//
// The source is only read, never changed: a later page (or a second
// placement of this one) reads the same objects as the first.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/content/contentnames.h"
#include "pdfengine/pagecopy/content/contentreadbudget.h"

namespace pdfengine {

// What the pages of one source taken so far tell about its resources. Kept
// with the source.
class SourceResourceUse {
public:
    using Names = std::set<std::string>;
    // What each of a page's content streams hands to resource operators, as
    // the one reading of the stream told it (streamNamesRead in
    // streamreadings.h); null where it did not. Where every stream's names
    // are told so, the content is not decoded again for them.
    using NamesRead = std::vector<const StreamNames*>;

    // The /Resources to copy for `page`, whose content is `contents` and
    // whose resources (own or inherited) are `resources`: `resources` itself
    // when every font, XObject and pattern of it may be used (or earlier
    // pages of the same output document, `document`, took all of them
    // already), else a new direct dictionary with the same entries whose
    // /Font, /XObject and /Pattern list only the names used.
    // Content read for it spends `budget` (none: no budget but the bound);
    // what `read` tells is not read again.
    QPDFObjectHandle forPage(unsigned document, QPDFObjectHandle page, QPDFObjectHandle resources,
                             const std::vector<QPDFObjectHandle>& contents, ContentReadBudget* budget = nullptr,
                             const NamesRead* read = nullptr);

    // What is drawn on `page` hands to the resources, read whole: `all`,
    // every name of any kind that its content `contents`, the forms and
    // tiling patterns of `resources` it draws that take names from the
    // page, and its annotations' appearances use; `operands`, the names its
    // content hands to resource operators as their operand, by category.
    // Nullopt when the content cannot be read (beyond the budget, or in a
    // filter libqpdf cannot decode). Content beyond the bound on what is
    // held whole, where the one reading did not tell its names, counts every
    // name written in it, taken in the same pass as it decodes. Content with
    // a bad token (a string or an inline image's data that its end cuts
    // short) counts every name written in it too. Either has no `operands`
    // and is not `whole`; where what the forms, patterns, glyphs or
    // annotations it draws use cannot be told (as forPage, a Type 3 font
    // without resources of its own), `all` is what the content names and
    // `whole` is false. Kept for pages of the same content. What `read`
    // tells is not read again.
    struct UsedNames {
        Names all;
        std::map<std::string, Names> operands;
        bool whole = true;
    };
    std::optional<UsedNames> namesUsed(QPDFObjectHandle page, QPDFObjectHandle resources,
                                       const std::vector<QPDFObjectHandle>& contents,
                                       ContentReadBudget* budget = nullptr, const NamesRead* read = nullptr);

private:
    // The names of the fonts, XObjects and patterns of `resources` (an
    // indirect object, whose /Font, /XObject and /Pattern are `fonts`,
    // `xobjects` and `patterns`), listed on first need.
    const Names& sharedCandidates(QPDFObjectHandle resources, QPDFObjectHandle fonts, QPDFObjectHandle xobjects,
                                  QPDFObjectHandle patterns);
    // The names that what is drawn on `page` uses, of any kind; nullopt
    // when that cannot be told.
    std::optional<Names> namesDrawn(QPDFObjectHandle page, QPDFObjectHandle fonts, QPDFObjectHandle xobjects,
                                    QPDFObjectHandle patterns, const std::vector<QPDFObjectHandle>& contents,
                                    const Names& candidates, const NamesRead* read);
    // `used`, the names a page's content uses, with those that the forms,
    // tiling patterns and annotations it draws take from the page; nullopt
    // when that cannot be told.
    std::optional<Names> withOutsideNames(QPDFObjectHandle page, QPDFObjectHandle fonts, QPDFObjectHandle xobjects,
                                          QPDFObjectHandle patterns, Names used);
    // The names `stream` (a form or an appearance) takes from the resources
    // of whatever draws it; nullopt when that cannot be told.
    const std::optional<Names>& outsideNames(QPDFObjectHandle stream, int depth);

    // What the content of a page was found to name, kept where reading it
    // again would cost: the names of all its resource operators once read
    // whole (nullopt: cannot be told), or those of the candidates found
    // before the reading ended.
    struct ContentNames {
        bool readWhole = false;
        std::optional<Names> names;
        Names found;
    };
    // The names the content of a page hands to resource operators, all of
    // them (`readWhole`) or as far as `candidates` need; nullopt when that
    // cannot be told.
    std::optional<Names> contentNames(const std::vector<QPDFObjectHandle>& contents, const Names& candidates,
                                      bool& readWhole, const NamesRead* told);
    // The names of `contents`, all its streams together, with those each
    // kind of resource operator takes (StreamNames::operands): as `read`
    // told them, where it told every stream's; else decoded in one pass,
    // stream by stream (a damaged one as far as it decodes), and read whole
    // within the bound, past it for every name written in it. Nullopt when
    // that cannot be read; `told` false where a bad token or the bound left
    // the operators' names untold (every name written in the content, no
    // operands).
    std::optional<StreamNames> joinedContentNames(const std::vector<QPDFObjectHandle>& contents,
                                                  const NamesRead* read, bool& told);

    unsigned m_document = 0;
    ContentReadBudget* m_budget = nullptr;  // of the call to forPage()
    // By a shared /Resources: sharedCandidates() (the source's objects do
    // not change).
    std::map<QPDFObjGen, Names> m_candidates;
    // By a shared /Resources: the names of its fonts, XObjects and patterns
    // that pages of output document m_document took from it so far.
    std::map<QPDFObjGen, Names> m_taken;
    // By form or appearance stream (the source's objects do not change).
    std::map<QPDFObjGen, std::optional<Names>> m_outside;
    // By the content streams of a page (the source's objects do not change).
    std::map<std::vector<QPDFObjGen>, ContentNames> m_contentNames;
    // namesUsed() by the content streams and /Resources of a page.
    std::map<std::pair<std::vector<QPDFObjGen>, QPDFObjGen>, std::optional<UsedNames>> m_namesUsed;
};

}  // namespace pdfengine
