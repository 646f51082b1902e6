#pragma once
// Source pages whose /Contents has several parts, drawn part by part.
// Private to the page copy.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/pdisource.h"

namespace pdfengine {

// Each distinct part of a page drawn part by part (or the inner form of its
// one content): its form, its name in the page form's content, and whether
// it is the inner form of a stream that other pages show too (made with its
// resources for every page that shows it).
struct PartForm {
    QPDFObjectHandle form;
    std::string name;
    bool inner = false;
};

// The inner form of a part that other pages show too, differently
// (sharedforms.h), drawn in the page's form, which clips it to the page's
// box; null for a part of the page's own.
using InnerForm = std::function<const Placeable*(const QPDFObjectHandle& part)>;

// Whether the parts of a page name some stream more than once, or one that
// other pages name too (`sharesPart`), and every part that other drawing
// follows draws alone (pagecontent.h): the page is then drawn part by part,
// each distinct part a form of its own. The last part needs no check: what
// state it leaves, its form's end sets back with nothing of the page's
// after it, and the parts before it left the state as they found it. Where
// it is named earlier too, it is checked there.
bool drawnPartByPart(ContextImpl& ctx, SourceDocument& source, const std::vector<QPDFObjectHandle>& parts,
                     bool sharesPart);

// The content of the page's form drawn part by part: each distinct part of
// `streams` gets a form in `partForms` (its inner form, else its data as
// stored) and is drawn where the page names it. Uninitialized, with
// `partForms` empty, when a part's filters cannot be copied (the page's
// parts are then joined).
QPDFObjectHandle partByPartForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle,
                                const std::vector<QPDFObjectHandle>& streams, const InnerForm& innerForm,
                                std::vector<PartForm>& partForms);

}  // namespace pdfengine
