#pragma once
// The entries of a form made of a source page's content: its form keys and
// box, an entry taken from the source, and the page's transparency group.
// Private to the page copy.

#include <memory>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// Makes `dict` a form XObject's that draws within `box`.
void makeForm(QPDFObjectHandle dict, const Rect& box);

// Sets `key` of `dict` (an output object of the open page) to `value`, an
// object of `source`: written by the plain writer straight from the source,
// else copied into the output.
void importEntry(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, QPDFObjectHandle dict,
                 const std::string& key, QPDFObjectHandle value);

// The /Group of a form that draws a page of `source` whose transparency
// group is `group`, for the open page: the page's group, isolated.
// A page group is isolated whatever its /I says (ISO 32000-1, 11.4.7); the
// group of a form is isolated only where /I is true, and a reader would
// otherwise blend the page's objects with what lies beneath the form.
QPDFObjectHandle formGroup(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, QPDFObjectHandle group);

}  // namespace pdfengine
