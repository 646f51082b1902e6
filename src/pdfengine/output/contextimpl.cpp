// The output document being built: the helpers of ContextImpl that the
// engine's parts (the page copy, images, text) draw and name objects with,
// and the numbers of PDF content syntax. The Context's own calls and what
// ties the whole state together (making it, releasing the output) live in
// context.cpp above.
#include "pdfengine/output/contextimpl.h"

#include <charconv>
#include <cstdio>
#include <cmath>

#include "pdfengine/output/document.h"
#include "pdfengine/output/plainwriter.h"

namespace pdfengine {

// ---------------------------------------------------------------------------
// Helpers shared by the engine

std::string pdfNumber(double value)
{
    // A value that is not finite has no form in content syntax.
    if (!std::isfinite(value))
        throw Error(errc::Internal, "A drawing value is not a finite number");
    // Values that round to 0 at five decimals are written "0", so -0.000001 never comes out as
    // "-0".
    if (std::fabs(value) < 0.000005)
        return "0";
    // Fixed notation of very large magnitudes (1e60 has 61 integer digits) does not fit the
    // buffer; to_chars then reports the error thrown below.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    if (ec != std::errc())
        throw Error(errc::Internal, "A drawing value is out of range");
    std::string text(buffer, end);
    // Only a fractional part is trimmed, so 100.00000 becomes 100 and not 1; 12.50000 becomes
    // 12.5.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

// Each number is followed by a space, so "cm" can be appended directly: a shift of 10.5 gives "1 0
// 0 1 10.5 0 ".
std::string pdfMatrix(const Matrix& m)
{
    std::string text;
    for (double v : m) {
        text += pdfNumber(v);
        text += ' ';
    }
    return text;
}

QPDFObjectHandle pdfReal(double value)
{
    // Whole values (most page sizes and box corners) are written as the
    // same text either way; an integer object spares making that text.
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value))
        return QPDFObjectHandle::newInteger(static_cast<long long>(value));
    // Fractions, and magnitudes of 1e15 or more, take pdfNumber's text; that bound keeps the cast
    // to long long in range.
    return QPDFObjectHandle::newReal(pdfNumber(value));
}

QPDFObjectHandle pdfRectangle(double llx, double lly, double urx, double ury)
{
    return QPDFObjectHandle::newArray(
        std::vector<QPDFObjectHandle>{pdfReal(llx), pdfReal(lly), pdfReal(urx), pdfReal(ury)});
}

// Row vectors as in PDF, p·a·b, so a acts first. With a a shift by (10, 0) and b a scale of 2, the
// result's e is 10·2 = 20.
Matrix composeMatrices(const Matrix& a, const Matrix& b)
{
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

// x' = a·x + c·y + e and y' = b·x + d·y + f, matching composeMatrices' row-vector order.
Point transformPoint(const Matrix& m, Point p)
{
    return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

QPDF& ContextImpl::output()
{
    requireDocument("This call");
    return *out;
}

QPDF& ContextImpl::pageObjects()
{
    PageState& p = currentPage("This call");
    // A page written on its own has a QPDF of its own; otherwise its objects go into the output
    // document.
    return p.objects ? *p.objects : *out;
}

void ContextImpl::requireDocument(std::string_view call) const
{
    if (!out)
        throw Error(errc::WrongScope, std::string(call) + " needs an open document");
}

Error ContextImpl::stoppedError(bool documentChanged)
{
    // The message also says the document is unusable when an earlier call already marked it.
    if (documentChanged && out)
        documentStopped = true;
    return Error(errc::Stopped, documentStopped ? "The work was stopped before the document was complete"
                                                : "The work was stopped");
}

Error ContextImpl::stoppedInPage()
{
    Document* d = out ? doc.get() : nullptr;
    // The page can be left out only with a page-by-page writer that has not failed and can drop
    // what it wrote of this page; every other case stops the whole document.
    if (!d || !page || !d->writer || d->writeError || !d->writer->abandonPage())
        return stoppedError(true);
    PageState& p = *page;
    // Takes back endPage's count. With no pages left, the records of the first page are cleared as
    // well.
    if (p.counted && --d->pageCount == 0) {
        d->firstPage = QPDFObjectHandle();
        d->firstMediaBox = QPDFObjectHandle();
    }
    // Last change first, so that each undo restores the state it recorded over any later change.
    for (auto undo = p.undoOnDrop.rbegin(); undo != p.undoOnDrop.rend(); ++undo)
        (*undo)();
    // Run before the page's own objects are released, because the caches still read them.
    for (auto& done : p.afterWrite)
        done(*d->writer);
    if (p.objects)
        d->writer->releaseObjects(*p.objects);
    page.reset();
    return Error(errc::Stopped, "The work was stopped; the page in hand was left out");
}

void ContextImpl::refuseStoppedDocument() const
{
    if (out && documentStopped)
        throw Error(errc::Stopped, "The work was stopped before the document was complete");
}

PageState& ContextImpl::currentPage(std::string_view call)
{
    if (!page)
        throw Error(errc::WrongScope, std::string(call) + " needs an open page");
    return *page;
}

// compatibility holds the minor version: with 4, requireVersion(5, ...) throws.
void ContextImpl::requireVersion(int minor, std::string_view feature) const
{
    if (compatibility < minor)
        throw Error(errc::NeedsPdf15, std::string(feature) + " needs PDF 1." + std::to_string(minor) +
                                          " or above; the compatibility setting is lower");
}

int ContextImpl::recordError(const Error& error)
{
    lastErrnum = error.number();
    lastErrmsg = error.what();
    lastSystemError = error.systemError();
    // Always -1, so a failing call can return this directly.
    return -1;
}

int ContextImpl::failSoft(const Error& error, bool warningsOn)
{
    if (warningsOn)
        throw error;
    return recordError(error);
}

QPDFObjectHandle ContextImpl::referenceIn(QPDF& q, QPDFObjectHandle object, std::shared_ptr<QPDF> keepAlive)
{
    // A direct object has no owner and can be embedded anywhere; only an indirect object of
    // another QPDF needs a placeholder.
    QPDF* owner = object.isIndirect() ? object.getOwningQPDF() : nullptr;
    if (!owner || owner == &q)
        return object;
    // Only the page writer resolves placeholders; without it, a foreign object cannot be named.
    if (!doc->writer)
        throw Error(errc::Internal, "an object of another document named");
    // The integer 0 only fills the placeholder; the writer is told which object of `owner` stands
    // for it, with keepAlive holding that QPDF.
    QPDFObjectHandle placeholder = q.makeIndirectObject(QPDFObjectHandle::newInteger(0));
    doc->writer->substitute(placeholder, *owner, object, std::move(keepAlive));
    return placeholder;
}

QPDFObjectHandle ContextImpl::pageReference(QPDFObjectHandle object, std::shared_ptr<QPDF> keepAlive)
{
    PageState& p = currentPage("Placing an object");
    return referenceIn(p.objects ? *p.objects : *out, std::move(object), std::move(keepAlive));
}

std::string ContextImpl::resourceName(std::string_view category, QPDFObjectHandle object, std::string_view prefix,
                                      std::shared_ptr<QPDF> keepAlive)
{
    PageState& p = currentPage("Placing an object");
    // Keyed by owning QPDF and object id, so one object drawn twice on a page shares one name,
    // while equal ids in different QPDFs stay apart.
    const std::pair<const QPDF*, QPDFObjGen> key{object.getOwningQPDF(), object.getObjGen()};
    auto found = p.resourceNames.find(key);
    if (found != p.resourceNames.end())
        return found->second;
    std::string cat(category);
    QPDFObjectHandle dict = p.resources.getKey(cat);
    if (!dict.isDictionary()) {
        dict = QPDFObjectHandle::newDictionary();
        p.resources.replaceKey(cat, dict);
    }
    const auto clear = p.keptClear.find(cat);
    std::string name;
    // One counter per page serves every category, skipping names already in the dictionary or kept
    // clear. With /Im1 taken, prefix "Im" gives /Im2.
    do {
        name = "/" + std::string(prefix) + std::to_string(p.nextResourceNumber++);
    } while (dict.hasKey(name) || (clear != p.keptClear.end() && clear->second.count(name) > 0));
    dict.replaceKey(name, pageReference(object, std::move(keepAlive)));
    if (category == "/Font")
        p.fonts.push_back(object);
    p.resourceNames.emplace(key, name);
    return name;
}

void ContextImpl::replaceResource(std::string_view category, QPDFObjectHandle drawn, QPDFObjectHandle replacement)
{
    PageState& p = currentPage("Placing an object");
    auto found = p.resourceNames.find({drawn.getOwningQPDF(), drawn.getObjGen()});
    if (found == p.resourceNames.end())
        return;
    // The name is copied before erase, because found->second goes with the entry.
    const std::string name = found->second;
    p.resourceNames.erase(found);
    p.resources.getKey(std::string(category)).replaceKey(name, pageReference(replacement));
    // Re-keyed under the replacement: naming the replacement again answers the same name, while
    // `drawn` would get a new one.
    p.resourceNames.emplace(std::pair<const QPDF*, QPDFObjGen>{replacement.getOwningQPDF(), replacement.getObjGen()},
                            name);
}

void ContextImpl::appendContent(std::string_view operators)
{
    PageState& p = currentPage("Drawing");
    p.content.append(operators);
    // Each call's operators end on a line break, so separate calls never run together; a call with
    // no operators adds nothing once the content ends in one.
    if (p.content.empty() || p.content.back() != '\n')
        p.content.push_back('\n');
}
}  // namespace pdfengine
