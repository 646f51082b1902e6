#pragma once
// The content of a form made from a source page that must be rewritten: its
// /Contents is several streams, which one form stream can hold only joined.
// Private to the engine.
//
// A page's one content stream never comes here: it goes out as it is stored,
// with its filters. The parts of a joined page are decoded and passed
// through, one piece at a time, each followed by a newline (readers join
// them so); the decoded content is never held whole. What goes out is
// decided once, when the page is imported, so that what it loses is known
// then and said in a line:
//   - a part's decoded content beyond MaxJoinedPart is left out (a part
//     that inflates without end), and so is the page's beyond
//     MaxJoinedContent (a stream named over and over): the parts after a
//     long one still go out while the page has room;
//   - a part that cannot be decoded to its end goes out as far as it
//     decodes, as readers draw it; one that cannot be decoded at all (an
//     unknown filter) draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

// Parts of a page may instead each become a form of their own, drawn in
// turn, without being decoded for the output: a /Contents that names one
// stream over and over then costs no more than the stream once. A form saves
// and restores the graphics state around what it draws, so this is done only
// where every part leaves the state as it found it (see partstate.h).

// Decoded bytes at most that a joined page's content takes, and that one
// part of it takes.
inline constexpr std::uint64_t MaxJoinedContent = 64ull * 1024 * 1024;
inline constexpr std::uint64_t MaxJoinedPart = 32ull * 1024 * 1024;

struct JoinedContent {
    std::vector<QPDFObjectHandle> parts;  // streams of the source
    std::vector<std::uint64_t> lengths;   // decoded bytes of each part that go out
    std::string problem;                  // what was left out, one line; empty when nothing
};

// Decoded bytes of a part that are always read to tell whether it may be
// drawn as a form of its own (partstate.h). Beyond them a part is read on
// to its end only while it gives at most MaxInflation decoded bytes for
// each byte stored: as much as one pass of Flate can give (zlib's limit is
// 1 032 to 1). More comes only from content compressed again and again, a
// bomb, which is taken as not drawing alone rather than read for minutes.
inline constexpr std::uint64_t MaxCheckedPart = 16 * 1024 * 1024;
inline constexpr std::uint64_t MaxInflation = 1032;

// Whether the source stream `part` decodes, within the bounds above, to
// content that draws alone (partstate.h).
bool partDrawsAlone(QPDFObjectHandle part);

// Decodes `parts` once, into `next` when it is given (joined as said above;
// `next` is not finished), and tells what goes out of each.
JoinedContent joinContent(std::vector<QPDFObjectHandle> parts, Pipeline* next, std::uint64_t bound = MaxJoinedContent,
                          std::uint64_t partBound = MaxJoinedPart);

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
