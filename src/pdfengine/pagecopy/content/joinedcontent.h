#pragma once
// The content of a form made from a source page that must be rewritten: its
// /Contents is several streams, which one form stream can hold only joined.
// Private to the engine.
//
// A page's one content stream never comes here: it goes out as it is stored,
// with its filters. The parts of a joined page are decoded and passed
// through, one piece at a time, each followed by a newline (readers join
// them so); the decoded content is never held whole. Every part goes out
// whole, however long: readers draw it all. What goes out is decided once,
// when the page is imported, so that what it loses is known then and said
// in a line:
//   - a part that cannot be decoded to its end goes out as far as it
//     decodes, to the end of its last whole operator, as readers draw it
//     (cutShortLine); one that cannot be decoded at all (an
//     unknown filter) draws nothing.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/content/contentclosing.h"
#include "pdfengine/pagecopy/content/contentnames.h"
#include "pdfengine/pagecopy/content/contentreadbudget.h"
#include "pdfengine/pagecopy/content/partcheck.h"
#include "pdfengine/pagecopy/content/statereplay.h"

namespace pdfengine {

// Parts of a page may instead each become a form of their own, drawn in
// turn, without being decoded for the output: a /Contents that names one
// stream over and over then costs no more than the stream once. A form saves
// and restores the graphics state around what it draws, so this is done only
// where every part but the last leaves the state as it found it (see
// partcheck.h), or leaves state that operators after its form set again
// (statereplay.h): what the last leaves, nothing of the page meets.

struct JoinedContent {
    std::vector<QPDFObjectHandle> parts;  // streams of the source
    std::vector<std::uint64_t> lengths;   // decoded bytes of each part that go out
    std::string problem;                  // what was left out, one line; empty when nothing
    // Whether a part cut short goes out shorter than it decoded (to the end
    // of its last whole operator): what was written into `next` then holds
    // more than goes out (write it again: writeJoinedContent).
    bool trimmed = false;
};

// The bytes the source stream `part` takes as stored (its /Length).
std::uint64_t storedBytes(QPDFObjectHandle part);

// Whether the source stream `part` decodes, within what is left of `budget`
// (which it spends), to content that draws alone (partcheck.h).
bool partDrawsAlone(QPDFObjectHandle part, ContentReadBudget& budget);

// The state the source stream `part` leaves, set again (statereplay.h), read
// within what is left of `budget` (which it spends); nullopt where it
// cannot be set again or told: it cannot be decoded to its end, it ends
// with operands (a reader would hand them to what follows), the replay
// would pass addedBytesBudget of the part, or the budget is spent.
std::optional<LeftState> partLeftState(QPDFObjectHandle part, ContentReadBudget& budget);

// What the content of `part` does to the state that closing it needs
// (ContentEffect, contentclosing.h), read within what is left of `budget` (which
// it spends). Where it cannot be read to its end (it does not decode to its
// end, it holds a bad token, it ends with operands or a token left open that
// a reader would join with what follows), what was read before; nullopt
// where nothing can be told: its filters are not decoded, or the budget is
// spent. The same reading tells `names`, where given, what the part hands
// to resource operators (OperatorNames; left nullopt where it cannot tell).
std::optional<ContentEffect> contentEffect(QPDFObjectHandle part, ContentReadBudget& budget,
                                           std::optional<StreamNames>* names = nullptr);

// The decoded content of the source stream `part`, where it decodes to its
// end within `maxBytes` and what is left of `budget` (which it spends);
// nullopt otherwise (its filters are not decoded, its data is damaged, or it
// decodes to more).
std::optional<std::string> decodedWithin(QPDFObjectHandle part, std::uint64_t maxBytes, ContentReadBudget& budget);

// What decoding a content stream to its end told (checkDecodes).
struct ContentDecode {
    enum class Outcome {
        Whole,      // it decodes to its end
        Damaged,    // it does not: readers draw it as far as it decodes
        Unchecked,  // not told: the budget was spent, or libqpdf does not decode its filters
    };
    Outcome outcome = Outcome::Unchecked;
    std::string damage;  // Damaged: libqpdf's reason
};

// Decodes the source stream `part` to nothing, within what is left of
// `budget` (which it spends), to tell whether it may go out as stored: a
// stream whose data is damaged, copied byte for byte, would carry the damage
// into the output. No content is read: only the decode is asked.
ContentDecode checkDecodes(QPDFObjectHandle part, ContentReadBudget& budget);

// A part of a page's content (1-based) that decodes only in part, and
// libqpdf's reason.
struct PartDamage {
    std::size_t part = 0;
    std::string damage;
};

// The line of the parts `damaged` of a page's content of `parts` parts, each
// drawn as far as it decodes; empty when there are none. Whatever way the
// page goes out (its streams as stored, its form, its parts joined), the
// same damage makes the same line.
std::string cutShortLine(const std::vector<PartDamage>& damaged, std::size_t parts);

// Decodes `parts` once, into `next` when it is given (joined as said above;
// `next` is not finished), and tells what goes out of each.
JoinedContent joinContent(std::vector<QPDFObjectHandle> parts, Pipeline* next);

// Writes `content` as joinContent() decided it, decoding the parts again.
// Throws std::runtime_error when a part gives less than it did then (the
// source changed).
void writeJoinedContent(const JoinedContent& content, Pipeline& next);

// The data of a joined page's form, decoded from the source when the
// output is written. `keepAlive` keeps the source readable until then.
class JoinedContentData : public QPDFObjectHandle::StreamDataProvider {
public:
    JoinedContentData(std::shared_ptr<void> keepAlive, JoinedContent content);
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override;

private:
    std::shared_ptr<void> m_keepAlive;
    JoinedContent m_content;
};

}  // namespace pdfengine
