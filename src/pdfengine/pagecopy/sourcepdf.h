#pragma once
// An open source PDF as the page copy reads it: its file, libqpdf's reading
// of it, its pages (read once, on first need) and what reading it lost, and
// the objects copied from it. The lowest layer of the page copy: the
// content copy (content/) and the importers read a source through it; the
// source handle (pdisource.h) adds what they keep of it and how it is
// opened. Private to the engine.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>

#include "pdfengine/pagecopy/objectstreams.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/pagetree.h"
#include "pdfengine/pagecopy/unreadablenames.h"

namespace pdfengine {

// A set of a source's objects, at one bit an object for the usual numbers
// (generation 0, number below a bound), so that marking every object a
// split reaches costs little more than the source's own cross-reference
// table. The bits grow up to the highest number marked; other objects
// (a hostile file's huge numbers) go to an ordinary set.
class SourceObjectSet {
public:
    // True when `object` was not in the set before.
    bool insert(QPDFObjGen object);

private:
    static constexpr int MaxBitNumber = 1 << 24;  // at most 2 MiB of bits
    std::vector<bool> m_bits;
    std::set<QPDFObjGen> m_rest;
};

struct SourcePdf {
    std::shared_ptr<InputSource> input;
    std::unique_ptr<QPDF> qpdf;
    // Its object streams, readied to be stopped as the pages are read,
    // then all of them.
    std::unique_ptr<StoppableObjectStreams> objectStreams;
    std::optional<SourcePageList> pages;  // walked on first need
    std::string pagesWarning;             // SourcePageList::warning() of the walk
    UnreadableNames unreadableNames;      // met in its objects read so far, and objects lost for memory
    // The geometry of the page last asked for, by index: a page placed is
    // asked for its size and then placed, each of which needs it.
    std::optional<std::pair<int, PageGeometry>> lastGeometry;
    // Objects reached from imported pages' resources that were read through
    // once already (see formForPage).
    SourceObjectSet checkedObjects;
    // Objects copied into the output document written at close
    // (ContextImpl::documentSerial).
    SourceObjectSet copiedObjects;
    unsigned copiedForDocument = 0;
};

// The pages of a source, read once (readPageTree, pagetree.h); what the
// reading noticed is source.pagesWarning.
const SourcePageList& sourcePages(SourcePdf& source);

// The numbers of page `index` of `source`: its visible box, rotation and form.
PageGeometry sourcePageGeometry(SourcePdf& source, int index);

// libqpdf keeps every warning of a file until they are taken. A source is
// judged by what libqpdf makes of it (its pages), never by how many repairs
// that took: the warnings are dropped, but for the names it could not read
// and the objects it could not read for want of memory
// (source.unreadableNames), which lose what they stand for.
void dropSourceWarnings(SourcePdf& source);

// Appends `line`, when it says something, to the "; "-separated `lines` of
// a warning.
void addLine(std::string& lines, const std::string& line);

}  // namespace pdfengine
