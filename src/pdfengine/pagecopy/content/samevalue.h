#pragma once
// Whether two values of one source are the same, within a bound of items
// compared: what lets pages that draw alike share a form. Private to the
// page copy.

#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

// Whether `a` and `b`, values of one source, are the same: one indirect
// object, or direct values equal item by item (up to a bound of items;
// beyond it they count as unequal).
bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b);

}  // namespace pdfengine
