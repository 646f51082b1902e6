#pragma once
// The cross-reference streams libqpdf reads when it opens a file, checked
// before it decodes them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>

namespace pdfengine {

struct DamagedXRefStream {
    qpdf_offset_t offset = 0;  // of its object, as startxref and /Prev count
    std::string damage;        // what is wrong with its predictor rows: "a row of N bytes", say
    // Where the file's newest section is a cross-reference stream, its
    // trailer is that stream's dictionary: these are its trailer's entries,
    // written as a dictionary; empty otherwise.
    std::string trailer;
};

// The first cross-reference stream among those libqpdf 11.3 reads on opening
// `input` -- the section at startxref, the sections each /Prev names and the
// streams each /XRefStm names -- whose predictor row cannot be right, or
// cannot be told before libqpdf reads it (see xrefstreams.cpp for the
// rule). libqpdf allocates such rows without a bound while it decodes the
// stream, before it could tell the file is damaged.
// Only the sections' dictionaries are read, with libqpdf's own tokenizer
// and parser; each section once, each byte of a table at most once.
// Leaves the position of `input` anywhere.
std::optional<DamagedXRefStream> findDamagedXRefStream(const std::shared_ptr<InputSource>& input);

// What is wrong with such a stream ("its cross-reference stream is damaged
// (a row of N bytes)"), and the warning line of a source opened without it.
std::string damagedXRefStreamProblem(const DamagedXRefStream& damaged);
std::string damagedXRefStreamWarning(const DamagedXRefStream& damaged);

// The warning line of a source whose cross-reference stream libqpdf found
// damaged as it opened the file, by its `warnings` of the opening: read as
// far as its entries go (data longer than they take), or left for a scan
// of the file; empty where libqpdf read every cross-reference stream as it
// stands, or found no more past a stream's entries than fills its last
// predictor row (a row may hold several entries). `input`: the file.
std::string repairedXRefStreamWarning(const std::vector<QPDFExc>& warnings, const std::shared_ptr<InputSource>& input);

}  // namespace pdfengine
