#pragma once
// The end of a plain-written file: the cross-reference section, the trailer
// and "startxref ... %%EOF". A document without object streams ends with a
// cross-reference table and a trailer dictionary; one with object streams
// with a cross-reference stream, whose dictionary holds the trailer's
// entries. Both name every object of ObjectLocations, which must all be
// written, and give the file a fresh random /ID (the same for both halves).
#include "pdfengine/output/objectlocations.h"
#include "pdfengine/output/objectstreampacker.h"
#include "pdfengine/output/outputsink.h"

namespace pdfengine {

// The objects the trailer names: the catalog, and the information
// dictionary (0: none).
struct TrailerReferences {
    int root = 0;
    int info = 0;
};

void writeCrossReferenceTable(OutputSink& out, const ObjectLocations& locations, TrailerReferences trailer);

// Numbers the stream itself as the last object.
void writeCrossReferenceStream(OutputSink& out, ObjectLocations& locations, CollectedStreamWriter& streams,
                               TrailerReferences trailer);

}  // namespace pdfengine
