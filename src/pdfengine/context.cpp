/*
 * Builds PDF documents through qpdf: parameters and values set up the document and its current
 * page, beginDocument opens an output, beginPage and endPage add pages, and close writes and
 * commits the result to a file or to memory. Two writing paths exist. Without security or
 * linearization a plain page writer writes each page at endPage and drops its objects. Otherwise
 * the pages collect in the output document and QPDFWriter writes everything at close. The calls
 * must come in order: compatibility, passwords and permissions only before beginDocument, the crop
 * box only while a page is open. Write failures in close release the output and discard the file,
 * so no partial file is left.
 */
#include "pdfengine/context.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <random>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "pdfengine/pagecopy/annotationimport.h"
#include "sysfile/commitgroup.h"
#include "pdfengine/output/contextimpl.h"
#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/optionalcontent.h"
#include "pdfengine/pagecopy/pdisource.h"
#include "pdfengine/pagecopy/content/storedpage.h"
#include "pdfengine/output/plainwriter.h"
#include "pdfengine/output/qpdfwriternames.h"

namespace pdfengine {

namespace sysfile = tamvero::sysfile;

// The import state and the document record are made once, with the context; beginDocument resets
// the record's fields rather than making a new record.
ContextImpl::ContextImpl() : import(std::make_unique<ImportState>()), doc(std::make_unique<Document>()) {}

// Drops every handle into an open output document before the members themselves are destroyed.
ContextImpl::~ContextImpl() { releaseOutput(); }

void ContextImpl::releaseOutput()
{
    // Everything here refers to objects of the output document: drop it first.
    interactive.reset();
    layers.reset();
    doc->writer.reset();
    page.reset();
    doc->pages.clear();
    doc->firstPage = QPDFObjectHandle();
    doc->firstMediaBox = QPDFObjectHandle();
    doc->firstPageObjects.reset();
    sourcePages.clear();
    images.clear();
    imageDocument.reset();
    // The output document goes last, after every member that holds handles to its objects.
    out.reset();
    // Clearing the flag lets the next document begin unstopped; documentStopped() already reads
    // false once out is empty.
    documentStopped = false;
}

// ---------------------------------------------------------------------------
// Parameters

namespace {

// Only the words true and false are accepted, in any letter case; spaces are not trimmed, so "
// true" throws.
bool parseBool(std::string_view key, std::string_view value)
{
    std::string v = asciiLower(value);
    if (v == "true")
        return true;
    if (v == "false")
        return false;
    throw Error(errc::BadParameterValue, "Parameter '" + std::string(key) + "' takes true or false");
}

std::string trimmed(std::string_view text)
{
    // Text made only of blanks, tabs and line ends gives an empty string.
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return {};
    size_t b = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(a, b - a + 1));
}

// minMinor is the lowest PDF 1.x minor version the name needs; 3 means any version the
// compatibility parameter allows.
struct NamePair {
    std::string_view word;
    std::string_view pdfName;
    int minMinor;
};

// Transition styles; those added in PDF 1.5 need that version.
constexpr NamePair TransitionNames[] = {
    {"blinds", "/Blinds", 3},     {"box", "/Box", 3},     {"cover", "/Cover", 5},   {"dissolve", "/Dissolve", 3},
    {"fade", "/Fade", 5},         {"fly", "/Fly", 5},     {"glitter", "/Glitter", 3}, {"push", "/Push", 5},
    {"replace", "/R", 3},         {"split", "/Split", 3}, {"uncover", "/Uncover", 5}, {"wipe", "/Wipe", 3}};

// The caller lowercases the words, so the match is exact; an unknown word throws before the
// permissions are stored, so the previous permissions stay.
unsigned permissionBit(std::string_view word)
{
    static constexpr std::pair<std::string_view, unsigned> table[] = {
        {"noprint", NoPrint},         {"nomodify", NoModify},   {"nocopy", NoCopy},
        {"noannots", NoAnnots},       {"noassemble", NoAssemble}, {"noaccessible", NoAccessible},
        {"noforms", NoForms},         {"nohiresprint", NoHiresPrint}};
    for (auto& [name, bit] : table)
        if (name == word)
            return bit;
    throw Error(errc::BadParameterValue, "Unknown word in the permissions");
}

// The document's current transition and display duration onto a page
// dictionary (/Trans removed when the transition is "none").
void applyTransition(QPDFObjectHandle page, const ContextImpl::Document& d)
{
    // /Dur is written only when a duration was set, and nothing here removes it.
    if (d.transition.empty()) {
        page.removeKey("/Trans");
    } else {
        auto trans = QPDFObjectHandle::newDictionary();
        trans.replaceKey("/Type", QPDFObjectHandle::newName("/Trans"));
        trans.replaceKey("/S", QPDFObjectHandle::newName(d.transition));
        page.replaceKey("/Trans", trans);
    }
    if (d.duration)
        page.replaceKey("/Dur", QPDFObjectHandle::newReal(*d.duration, 3, true));
}

void checkPermissionsFit(unsigned permissions, int compatibility)
{
    // Compatibility is 3 to 7 once parsed, so only 1.3 refuses these four permissions.
    if (compatibility <= 3 && (permissions & PermissionsNeeding128Bit))
        throw Error(errc::NeedsStrongerSecurity,
                    "The permissions noassemble, noaccessible, noforms and nohiresprint need "
                    "PDF 1.4 security or above");
}

// An empty document whose catalog (object 1) and page tree (object 2) are
// made here in place of the ones libqpdf's emptyPDF would parse from its
// text on first use: reading an object costs libqpdf some 25 000
// instructions, paid twice for every document, a split's parts included.
std::unique_ptr<QPDF> emptyDocument()
{
    // The catalog's /Pages refers to object 2 by reference, so later edits to the page tree reach
    // the catalog as well.
    auto q = std::make_unique<QPDF>();
    q->emptyPDF();
    auto pages = QPDFObjectHandle::newDictionary();
    pages.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    pages.replaceKey("/Kids", QPDFObjectHandle::newArray());
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(0));
    q->replaceObject(QPDFObjGen(2, 0), pages);
    auto catalog = QPDFObjectHandle::newDictionary();
    catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
    catalog.replaceKey("/Pages", q->getObjectByID(2, 0));
    q->replaceObject(QPDFObjGen(1, 0), catalog);
    return q;
}

}  // namespace

Context::Context() : m_impl(std::make_unique<ContextImpl>()) {}

Context::~Context() = default;

void Context::setParameter(std::string_view rawKey, std::string_view value)
{
    ContextImpl& c = *m_impl;
    auto& d = *c.doc;
    // Keys match case-insensitively; a value keeps its case unless its branch lowercases it.
    std::string key = asciiLower(rawKey);
    if (key == "compatibility") {
        std::string v = trimmed(value);
        // After trimming the value must be exactly three characters: "1.3" to "1.7" and " 1.5 "
        // pass, while "1.8" and "1.10" throw.
        if (v.size() != 3 || v[0] != '1' || v[1] != '.' || v[2] < '3' || v[2] > '7')
            throw Error(errc::BadParameterValue, "Compatibility must be one of 1.3 to 1.7");
        if (c.out)
            throw Error(errc::WrongScope, "Compatibility must be set before the document begins");
        // Only the minor digit is kept: "1.4" stores 4.
        c.compatibility = v[2] - '0';
    } else if (key == "userpassword" || key == "masterpassword") {
        if (c.out)
            throw Error(errc::WrongScope, "Passwords must be set before the document begins");
        // The new password is encoded before the old one is wiped, so if encodePassword throws,
        // the slot keeps its previous value.
        std::string encoded = encodePassword(value);
        std::string& slot = key == "userpassword" ? d.security.userPassword : d.security.masterPassword;
        wipe(slot);
        slot = std::move(encoded);
    } else if (key == "permissions") {
        if (c.out)
            throw Error(errc::WrongScope, "Permissions must be set before the document begins");
        // The words split on blanks and tabs and are ORed into one mask: "noprint  nocopy" sets
        // two bits, a repeated word changes nothing, and an empty value clears every permission.
        unsigned bits = 0;
        std::string words = asciiLower(value);
        size_t pos = 0;
        while (pos < words.size()) {
            size_t start = words.find_first_not_of(" \t", pos);
            if (start == std::string::npos)
                break;
            size_t end = words.find_first_of(" \t", start);
            if (end == std::string::npos)
                end = words.size();
            bits |= permissionBit(std::string_view(words).substr(start, end - start));
            pos = end;
        }
        // Checked here against the current compatibility and again in beginDocument, because
        // compatibility may still change after the permissions are set.
        checkPermissionsFit(bits, c.compatibility);
        d.security.permissions = bits;
    } else if (key == "base") {
        d.baseUri = std::string(value);
    } else if (key == "hidetoolbar" || key == "hidemenubar" || key == "hidewindowui" || key == "displaydoctitle") {
        static constexpr std::pair<std::string_view, std::string_view> names[] = {
            {"hidetoolbar", "/HideToolbar"}, {"hidemenubar", "/HideMenubar"},
            {"hidewindowui", "/HideWindowUI"}, {"displaydoctitle", "/DisplayDocTitle"}};
        // Each call sets one preference, and the earlier ones stay; beginDocument does not clear
        // them, so they carry over to the next document.
        for (auto& [word, name] : names)
            if (word == key)
                d.viewer.preferences[std::string(name)] = parseBool(key, value);
    } else if (key == "openaction") {
        OptionList list = OptionList::parse(
            value, {{"type", OptionType::Keyword,
                     {"fitwidth", "fitheight", "fitwindow", "fitvisible", "fitvisiblewidth", "fitvisibleheight",
                      "retain"}}});
        // Without a type the keyword defaults to retain, which matches no fit. The open action
        // then stays empty and close writes no /OpenAction.
        std::string type = list.keyword("type").value_or("retain");
        static constexpr std::pair<std::string_view, std::string_view> fits[] = {
            {"fitwidth", "/FitH"},    {"fitheight", "/FitV"},         {"fitwindow", "/Fit"},
            {"fitvisible", "/FitB"}, {"fitvisiblewidth", "/FitBH"}, {"fitvisibleheight", "/FitBV"}};
        // Cleared first, so each call replaces the earlier choice.
        d.viewer.openAction.clear();
        for (auto& [word, name] : fits)
            if (word == type)
                d.viewer.openAction = name;
    } else if (key == "openmode") {
        static constexpr std::pair<std::string_view, std::string_view> modes[] = {
            {"none", "/UseNone"}, {"bookmarks", "/UseOutlines"}, {"thumbnails", "/UseThumbs"},
            {"fullscreen", "/FullScreen"}};
        std::string v = asciiLower(trimmed(value));
        auto it = std::find_if(std::begin(modes), std::end(modes), [&](auto& m) { return m.first == v; });
        // An unknown mode throws before anything is stored, so the earlier page mode stays.
        if (it == std::end(modes))
            throw Error(errc::BadParameterValue, "Unknown open mode");
        d.viewer.pageMode = it->second;
    } else if (key == "transition") {
        std::string v = asciiLower(trimmed(value));
        // "none" and an empty value both remove the transition.
        if (v == "none" || v.empty()) {
            d.transition.clear();
        } else {
            const NamePair* entry = nullptr;
            for (const NamePair& candidate : TransitionNames)
                if (candidate.word == v)
                    entry = &candidate;
            if (!entry)
                throw Error(errc::BadParameterValue, "Unknown page transition");
            // The version check comes before the name is stored. For example, "fade" has minMinor
            // 5 and needs 1.5, while the styles marked 3 pass under any allowed compatibility.
            c.requireVersion(entry->minMinor, "This page transition");
            d.transition = entry->pdfName;
        }
        // A page that is open gets the change at once; later pages get it from beginPage.
        if (c.page)
            applyTransition(c.page->dict, d);
    } else if (key == "imagewarning") {
        c.imageWarning = parseBool(key, value);
    } else if (key == "fontwarning") {
        c.fontWarning = parseBool(key, value);
    } else if (key == "pdiwarning") {
        c.pdiWarning = parseBool(key, value);
    } else if (key == "storedpagecontent") {
        c.storedPageContent = parseBool(key, value);
    } else if (key == "usercoordinates") {
        c.font.usercoordinates = parseBool(key, value);
    } else if (key == "autosubsetting") {
        c.font.autosubsetting = parseBool(key, value);
    } else {
        throw Error(errc::UnknownParameter, "Unknown parameter");
    }
}

void Context::setValue(std::string_view rawKey, double value)
{
    ContextImpl& c = *m_impl;
    std::string key = asciiLower(rawKey);
    // NaN and the infinities are refused for every key, before the key is looked up.
    if (!std::isfinite(value))
        throw Error(errc::BadParameterValue, "A value must be a finite number");
    if (key == "duration") {
        // The duration must lie in 0 to 1e6 seconds, both ends included.
        if (value < 0 || value > 1e6)
            throw Error(errc::BadParameterValue, "The duration is out of range");
        c.doc->duration = value;
        if (c.page)
            applyTransition(c.page->dict, *c.doc);
        return;
    }
    static constexpr std::pair<std::string_view, int> crop[] = {
        {"cropbox/llx", 0}, {"cropbox/lly", 1}, {"cropbox/urx", 2}, {"cropbox/ury", 3}};
    for (auto& [name, index] : crop) {
        if (name != key)
            continue;
        // The page is looked up before the range check, so without an open page the scope error is
        // reported, not the bad value.
        PageState& p = c.currentPage("Setting the crop box");
        if (std::fabs(value) > 1e6)
            throw Error(errc::BadPageSize, "The crop box is out of range");
        QPDFObjectHandle box = p.dict.getKey("/CropBox");
        // A page without a crop box starts from the full page rectangle: setting only cropbox/urx
        // to 300 on a 600 by 800 page gives [0 0 300 800]. endPage puts the corners in order
        // later.
        if (!box.isArray()) {
            box = QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, p.width, p.height));
            p.dict.replaceKey("/CropBox", box);
        }
        box.setArrayItem(index, QPDFObjectHandle::newReal(value, 5, true));
        return;
    }
    throw Error(errc::UnknownParameter, "Unknown value");
}

double Context::getValue(std::string_view rawKey) const
{
    const ContextImpl& c = *m_impl;
    std::string key = asciiLower(rawKey);
    // Without an open page the page width and height read 0; nothing is thrown.
    if (key == "pagewidth")
        return c.page ? c.page->width : 0;
    if (key == "pageheight")
        return c.page ? c.page->height : 0;
    // Reads as ten plus the minor digit: compatibility 1.4 gives 14.
    if (key == "compatibility")
        return 10 + c.compatibility;
    throw Error(errc::UnknownParameter, "Unknown value");
}

void Context::setStopCheck(std::function<bool()> check) { m_impl->stopCheck = std::move(check); }

// True only while a document is open and marked stopped.
bool Context::documentStopped() const { return m_impl->out && m_impl->documentStopped; }

// ---------------------------------------------------------------------------
// Document

int Context::beginDocument(const std::string& filename, std::string_view options)
{
    ContextImpl& c = *m_impl;
    auto& d = *c.doc;
    // Only one document at a time; close or discardDocument must come first.
    if (c.out)
        throw Error(errc::WrongScope, "A document is already open");
    OptionList list = OptionList::parse(
        options, {{"pagelayout", OptionType::Keyword,
                   {"default", "singlepage", "onecolumn", "twocolumnleft", "twocolumnright", "twopageleft",
                    "twopageright"}},
                  {"linearize", OptionType::Boolean}});
    static constexpr std::pair<std::string_view, std::string_view> layouts[] = {
        {"default", ""},
        {"singlepage", "/SinglePage"},
        {"onecolumn", "/OneColumn"},
        {"twocolumnleft", "/TwoColumnLeft"},
        {"twocolumnright", "/TwoColumnRight"},
        {"twopageleft", "/TwoPageLeft"},
        {"twopageright", "/TwoPageRight"}};
    std::string layout;
    // The layout word maps to its /PageLayout name. "default" maps to an empty name, and close
    // writes no /PageLayout for an empty one.
    if (auto word = list.keyword("pagelayout")) {
        for (auto& [w, name] : layouts)
            if (w == *word)
                layout = name;
        // The two-page layouts need PDF 1.5.
        if (*word == "twopageleft" || *word == "twopageright")
            c.requireVersion(5, "This page layout");
    }
    // Security is checked before any file is begun, so a refused combination leaves nothing on
    // disk.
    checkPermissionsFit(d.security.permissions, c.compatibility);
    // Permissions need a master password. Identical passwords are refused only when the master
    // password is set.
    if (d.security.permissions && d.security.masterPassword.empty())
        throw Error(errc::BadParameterValue, "Permissions need a master password");
    if (!d.security.masterPassword.empty() && d.security.masterPassword == d.security.userPassword)
        throw Error(errc::BadParameterValue, "The user and master passwords must differ");

    // An empty filename builds the document in memory; close leaves the result for buffer().
    d.inMemory = filename.empty();
    if (!d.inMemory) {
        try {
            d.file.begin(filename);
        } catch (const Error& e) {
            // Failing to begin the file is recorded and returned, not thrown. out is still empty,
            // so beginDocument may be called again.
            return c.recordError(e);
        }
    }
    c.out = emptyDocument();
    c.out->setSuppressWarnings(true);
    ++c.documentSerial;
    ++c.pageObjectsSerial;
    // Linearization, layout and the per-document page state start fresh here. Security, viewer
    // preferences, open action and mode, transition, duration and base are not reset and carry
    // over from the previous document.
    d.linearize = list.boolean("linearize");
    d.viewer.pageLayout = layout;
    d.info.clear();
    d.pages.clear();
    d.pageCount = 0;
    d.firstPage = QPDFObjectHandle();
    d.firstMediaBox = QPDFObjectHandle();
    d.firstPageObjects.reset();
    d.memoryResult.clear();
    d.memoryOutput.clear();
    d.writeError.reset();
    d.writer.reset();
    // The plain page writer is used only when the document has neither security nor linearization.
    // With either, d.writer stays null, the pages collect in the output document, and QPDFWriter
    // writes them at close.
    if (!d.security.active() && !d.linearize) {
        PlainWriterTarget target;
        if (d.inMemory)
            target.memory = &d.memoryOutput;
        else
            target.file = d.file.stream();
        try {
            // Object streams came with PDF 1.5: a document asked to be older
            // gets none, whatever version its sources lift it to.
            d.writer = std::make_unique<PlainDocumentWriter>(*c.out, target, c.compatibility >= 5);
        } catch (const std::exception&) {
            // If the writer cannot be made, the output is released and the begun file discarded
            // before the error is recorded and returned.
            c.releaseOutput();
            d.file.discard();
            return c.recordError(Error(errc::CannotCreateOutput, "Cannot create the output file"));
        }
    }
    return 1;
}

void Context::setInfo(std::string_view key, std::string_view value)
{
    ContextImpl& c = *m_impl;
    c.requireDocument("setInfo");
    // A key is 1 to 64 ASCII letters, digits or underscores: "Title" passes, "My Title" throws.
    if (key.empty() || key.size() > 64)
        throw Error(errc::BadParameterValue, "Bad document information key");
    for (char ch : key)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'))
            throw Error(errc::BadParameterValue, "Bad document information key");
    // close writes these three entries itself.
    if (key == "Producer" || key == "CreationDate" || key == "ModDate")
        throw Error(errc::BadParameterValue, "The engine sets this document information entry itself");
    auto& info = c.doc->info;
    // A key set twice keeps its first place and takes the new value; close writes the entries in
    // this order.
    auto it = std::find_if(info.begin(), info.end(), [&](auto& e) { return e.first == key; });
    if (it != info.end())
        it->second = std::string(value);
    else
        info.emplace_back(std::string(key), std::string(value));
}

void Context::beginPage(double width, double height)
{
    ContextImpl& c = *m_impl;
    c.requireDocument("beginPage");
    c.refuseStoppedDocument();
    if (c.page)
        throw Error(errc::WrongScope, "A page is already open");
    // Written as a negation so NaN, which fails every comparison, is refused as well; both sides
    // must lie in (0, 200000].
    if (!(width > 0 && height > 0 && width <= 200000 && height <= 200000))
        throw Error(errc::BadPageSize, "The page size is out of range");
    PageState p;
    p.width = width;
    p.height = height;
    ++c.pageSerial;
    c.endPageWarning = {};
    if (c.doc->writer) {
        // Written with the page, then dropped: nothing of it stays.
        p.objects = std::make_unique<QPDF>();
        p.objects->setSuppressWarnings(true);
        // The page-objects serial changes with each new object store: the output document in
        // beginDocument, each page's own store here.
        ++c.pageObjectsSerial;
    }
    if (c.doc->writer)
        c.doc->writer->beginPage();
    // With the plain writer the page dictionary lives in the page's own store; otherwise it is
    // made directly in the output document.
    QPDF& objects = p.objects ? *p.objects : *c.out;
    p.dict = objects.makeIndirectObject(QPDFObjectHandle::newDictionary());
    p.dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    p.resources = QPDFObjectHandle::newDictionary();
    p.dict.replaceKey("/Resources", p.resources);
    // The page starts with the document's current transition and duration.
    applyTransition(p.dict, *c.doc);
    c.page = std::move(p);
}

namespace {

double number(QPDFObjectHandle item)
{
    double v = 0;
    item.getValueAsNumber(v);
    return v;
}

}  // namespace

// The function-level try turns a stop anywhere in ending the page into the error stoppedInPage
// makes.
void Context::endPage()
try {
    ContextImpl& c = *m_impl;
    const StopScope stopScope(c.stopCheck);
    c.refuseStoppedDocument();
    PageState& p = c.currentPage("endPage");
    // The media box is always the full page size given to beginPage.
    p.dict.replaceKey("/MediaBox", pdfRectangle(0, 0, p.width, p.height));
    QPDFObjectHandle crop = p.dict.getKey("/CropBox");
    if (crop.isArray()) {
        // The corners are put in order and clipped to the page. On a 600 by 800 page, crop values
        // [100 900 50 -10] give llx 50, lly 0, urx 100, ury 800, so the box becomes [50 0 100
        // 800].
        double llx = std::max(0.0, std::min(number(crop.getArrayItem(0)), number(crop.getArrayItem(2))));
        double lly = std::max(0.0, std::min(number(crop.getArrayItem(1)), number(crop.getArrayItem(3))));
        double urx = std::min(p.width, std::max(number(crop.getArrayItem(0)), number(crop.getArrayItem(2))));
        double ury = std::min(p.height, std::max(number(crop.getArrayItem(1)), number(crop.getArrayItem(3))));
        // A box with no area left throws; c.page is not reset, so the page stays open.
        if (!(urx > llx && ury > lly))
            throw Error(errc::BadPageSize, "The crop box lies outside the page");
        p.dict.replaceKey("/CropBox", pdfRectangle(llx, lly, urx, ury));
    }
    p.dict.replaceKey("/Contents", openPageContents(c));
    QPDFObjectHandle pageTree = c.out->getRoot().getKey("/Pages");
    p.dict.replaceKey("/Parent", c.pageReference(pageTree));
    auto& d = *c.doc;
    p.counted = true;
    // The first page is remembered for the open action, which names it and reads its media box.
    if (d.pageCount++ == 0) {
        d.firstPage = p.dict;
        d.firstMediaBox = p.dict.getKey("/MediaBox");
    }
    // Without a writer the page is kept until close writes the page tree's kids.
    if (!d.writer) {
        annotationsPageEnding(c);
        d.pages.push_back(p.dict);
    }
    // After a first write error later pages are still counted, but not written.
    if (d.writer && !d.writeError) {
        // A failure to write is reported by close(), which then leaves no
        // partial file, as for a document written at close.
        try {
            // The page tree gets its kids, and fonts their glyphs, until close.
            annotationsPageEnding(c);
            // The page tree and the page's fonts are only held back here and are written when the
            // writer finishes.
            d.writer->holdBack(pageTree);
            for (QPDFObjectHandle& font : p.fonts)
                d.writer->holdBack(font);
            d.writer->writePage(p.dict);
            annotationsPageWritten(c);
        } catch (const Error& e) {
            // Write errors are stored, not thrown; close throws them after discarding the
            // document.
            d.writeError = e;
        } catch (const std::exception&) {
            d.writeError = Error(errc::WriteFailed, "Writing the output file failed");
        }
    } else if (d.writer) {
        annotationsPageDropped(c);  // not written: the document fails at close
    }
    if (p.objects) {
        // The after-write steps run whenever the page had its own store, even when writing failed.
        for (auto& done : p.afterWrite)
            done(*d.writer);
        // The first page stays for the open action, which names it; the
        // rest of its objects (forms reading their source) go.
        if (d.pageCount == 1) {
            // The first page's store is kept, but every object in it other than the page
            // dictionary becomes the integer 0, which frees what those objects held.
            for (QPDFObjectHandle& object : p.objects->getAllObjects())
                if (object.getObjGen() != p.dict.getObjGen())
                    p.objects->replaceObject(object.getObjGen(), QPDFObjectHandle::newInteger(0));
            d.firstPageObjects = std::move(p.objects);
        } else if (d.writer) {
            d.writer->releaseObjects(*p.objects);
        }
    }
    // The page is closed only when everything above succeeded.
    c.page.reset();
} catch (const Stopped&) {
    throw m_impl->stoppedInPage();
}

namespace {

std::string pdfDate()
{
    // Local time with the zone offset from tm_gmtoff: -18000 seconds becomes "-05'00'", and 19800
    // seconds becomes "+05'30'".
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    long offset = local.tm_gmtoff;
    char sign = offset < 0 ? '-' : '+';
    offset = std::labs(offset);
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 3600,
                  (offset % 3600) / 60);
    return text;
}

std::string hex(const std::string& bytes)
{
    // Lowercase hex between angle brackets: the bytes 0x0A 0xFF give "<0aff>".
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "<";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

// The permission word P of 128-bit security (bits 1 and 2 are 0, 13-32 are 1).
int permissionWord(unsigned p)
{
    // cleared starts at 3, so bits 1 and 2 end up 0, and the final ~ sets every bit that was not
    // cleared. NoPrint clears 0x800 along with 0x4, as NoHiresPrint does. NoPrint alone gives
    // cleared 0x807 and the word -2056.
    unsigned cleared = 3;
    if (p & NoPrint)
        cleared |= 0x4 | 0x800;
    if (p & NoModify)
        cleared |= 0x8;
    if (p & NoCopy)
        cleared |= 0x10;
    if (p & NoAnnots)
        cleared |= 0x20;
    if (p & NoForms)
        cleared |= 0x100;
    if (p & NoAccessible)
        cleared |= 0x200;
    if (p & NoAssemble)
        cleared |= 0x400;
    if (p & NoHiresPrint)
        cleared |= 0x800;
    return static_cast<int>(~cleared);
}

// qpdf's writer always grants the accessibility permission of 128-bit
// security (PDF 2.0 deprecates that bit). To withdraw it as asked, the
// encryption dictionary is made here and handed to the writer through a
// small encrypted template document.
void applySecurityThroughTemplate(QPDFWriter& writer, QPDF& holder, const SecuritySettings& s, int compatibility)
{
    // qpdf takes over R4 parameters only as AES; RC4 128-bit levels (1.4, 1.5) use R3 here.
    int v = compatibility >= 6 ? 4 : 2;
    int r = compatibility >= 6 ? 4 : 3;
    int p = permissionWord(s.permissions);
    // Sixteen random bytes make the document ID; the same ID goes into O and U and into both
    // trailer ID entries.
    std::random_device random;
    std::string id;
    for (int i = 0; i < 16; ++i)
        id += static_cast<char>(random() & 0xFF);
    std::string o, u;
    // Key length 16 bytes, with the metadata encrypted.
    QPDF::compute_encryption_O_U(s.userPassword.c_str(), s.masterPassword.c_str(), v, r, 16, p, true, id, o, u);
    std::string encrypt = "<< /Filter /Standard /V " + std::to_string(v) + " /R " + std::to_string(r) +
                          " /Length 128 /P " + std::to_string(p) + " /O " + hex(o) + " /U " + hex(u);
    if (r == 4)
        encrypt += std::string(" /CF << /StdCF << /AuthEvent /DocOpen /CFM ") +
                   "/AESV2" + " /Length 16 >> >> /StmF /StdCF /StrF /StdCF";
    encrypt += " >>";
    // Objects 1 to 3: catalog, empty page tree, and the encryption dictionary built above.
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", encrypt};
    std::string pdf = "%PDF-1.6\n";
    std::string xref = "xref\n0 4\n0000000000 65535 f \n";
    for (int i = 0; i < 3; ++i) {
        char line[32];
        // Each offset is taken before its object is appended. Every xref line is exactly 20 bytes,
        // as the table format needs.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
        xref += line;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // startxref points at the xref table, which follows the three objects.
    size_t start = pdf.size();
    pdf += xref + "trailer\n<< /Size 4 /Root 1 0 R /Encrypt 3 0 R /ID [" + hex(id) + " " + hex(id) +
           "] >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
    holder.setSuppressWarnings(true);
    // The template is opened with the master password when there is one, otherwise with the user
    // password.
    const std::string& password = s.masterPassword.empty() ? s.userPassword : s.masterPassword;
    holder.processMemoryFile("security template", pdf.data(), pdf.size(), password.c_str());
    writer.copyEncryptionParameters(holder);
}

void applySecurity(QPDFWriter& writer, QPDF& holder, const SecuritySettings& s, int compatibility)
{
    // A document without security is written unencrypted.
    if (!s.active())
        return;
    // The template path is taken only for 1.4 and later, and only when the accessibility
    // permission is withdrawn.
    if (compatibility >= 4 && (s.permissions & NoAccessible)) {
        applySecurityThroughTemplate(writer, holder, s, compatibility);
        return;
    }
    unsigned p = s.permissions;
    const char* user = s.userPassword.c_str();
    const char* owner = s.masterPassword.c_str();
    // PDF 1.3 gets 40-bit R2 security, which carries only the print, modify, copy and annotate
    // flags.
    if (compatibility <= 3) {
        writer.setR2EncryptionParametersInsecure(user, owner, !(p & NoPrint), !(p & NoModify), !(p & NoCopy),
                                                 !(p & NoAnnots));
        return;
    }
    // NoPrint removes printing; otherwise NoHiresPrint leaves low-quality printing only.
    qpdf_r3_print_e print = (p & NoPrint) ? qpdf_r3p_none : (p & NoHiresPrint) ? qpdf_r3p_low : qpdf_r3p_full;
    bool accessibility = !(p & NoAccessible);
    bool extract = !(p & NoCopy);
    bool assemble = !(p & NoAssemble);
    bool annotate = !(p & NoAnnots);
    bool forms = !(p & NoForms);
    bool modify = !(p & NoModify);
    // 1.4 gets R3. 1.5 and later get R4 with the metadata encrypted, and with AES from 1.6 on.
    if (compatibility == 4)
        writer.setR3EncryptionParametersInsecure(user, owner, accessibility, extract, assemble, annotate, forms,
                                                 modify, print);
    else
        writer.setR4EncryptionParametersInsecure(user, owner, accessibility, extract, assemble, annotate, forms,
                                                 modify, print, true, compatibility >= 6);
}

}  // namespace

namespace {

// The output file as libqpdf's writer sees it. libqpdf's own stdio pipeline
// lets a failed flush at its end pass without a word (the stream's data is
// then lost, and the errno with it). A failed write throws Error 1014 with
// the system's errno; a failed flush is kept for checkFinished(), since the
// writer also finishes its pipelines while it unwinds.
class OutputStreamPipeline final : public Pipeline {
public:
    explicit OutputStreamPipeline(FILE* file) : Pipeline("output file", nullptr), m_file(file) {}

    void write(unsigned char const* data, size_t length) override
    {
        // Each write checks for a stop, so writing a large document can be stopped partway.
        pollStop();
        // A short write throws at once, with the errno that failedCallError reads.
        if (length != 0 && std::fwrite(data, 1, length, m_file) != length)
            throw failed(failedCallError());
    }

    void finish() override
    {
        errno = 0;  // a stream error flagged earlier leaves none of its own
        // Only the first flush failure is kept; later ones do not overwrite it.
        if ((std::fflush(m_file) != 0 || std::ferror(m_file)) && m_flushError == 0)
            m_flushError = failedCallError();
    }

    void checkFinished() const
    {
        // Called after write() returns, so a failed final flush still fails the close.
        if (m_flushError != 0)
            throw failed(m_flushError);
    }

private:
    static Error failed(int error) { return Error(errc::WriteFailed, "Writing the output file failed", error); }

    FILE* m_file;
    int m_flushError = 0;
};

// A failure of the writer's own check (plainwriter.h), with a page or at the
// end, names the document it lost: the line reaches the user as it stands.
Error namingTheDocument(const Error& e, const ContextImpl::Document& d, const std::string* target)
{
    // Only Internal errors of file output get the name: the target given to close if any,
    // otherwise the file's own target, as in "'out.pdf': message".
    if (e.number() != errc::Internal || d.inMemory)
        return e;
    return Error(e.number(), "'" + (target ? *target : d.file.target()) + "': " + e.what());
}

// The end of the document's file: renamed over the target at once, or handed
// to a commit group.
void finishFile(ContextImpl::Document& d, sysfile::CommitGroup* group, bool replaceExisting, const std::string* target)
{
    // With a group, the file goes to it under an explicit target when one is given; without a
    // group it is committed at once.
    if (group && target)
        d.file.handOver(*group, replaceExisting, *target);
    else if (group)
        d.file.handOver(*group, replaceExisting);
    else
        d.file.commit();
}

}  // namespace

// Without a group the file is renamed over its target at once, and any existing file is replaced.
void Context::close() { closeDocument(nullptr, true, nullptr); }

void Context::close(sysfile::CommitGroup& group, bool replaceExisting) { closeDocument(&group, replaceExisting, nullptr); }

void Context::close(sysfile::CommitGroup& group, bool replaceExisting, const std::string& target)
{
    closeDocument(&group, replaceExisting, &target);
}

void Context::discardDocument()
{
    ContextImpl& c = *m_impl;
    c.requireDocument("discardDocument");
    // The output is released before the file is discarded; the same order holds everywhere in
    // close.
    c.releaseOutput();
    c.doc->file.discard();
}

void Context::closeDocument(sysfile::CommitGroup* group, bool replaceExisting, const std::string* target)
try {
    ContextImpl& c = *m_impl;
    auto& d = *c.doc;
    c.requireDocument("close");
    const StopScope stopScope(c.stopCheck);
    // The error is made before discardDocument releases the state it may read.
    if (c.documentStopped) {
        const Error stopped = c.stoppedError(false);
        discardDocument();
        throw stopped;
    }
    // An open page is ended as if endPage had been called.
    if (c.page)
        endPage();
    // A document with no pages gets one blank 595 by 842 page, so it is never written with zero
    // pages.
    if (d.pageCount == 0) {
        beginPage(595, 842);
        endPage();
    }
    if (d.writeError) {
        Error error = namingTheDocument(*d.writeError, d, target);
        discardDocument();
        throw error;
    }
    QPDF& q = *c.out;
    QPDFObjectHandle root = q.getRoot();
    if (!d.writer) {  // the writer gives the page tree its kids itself
        QPDFObjectHandle pagesDict = root.getKey("/Pages");
        pagesDict.replaceKey("/Kids", QPDFObjectHandle::newArray(d.pages));
        pagesDict.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(d.pages.size())));
    }

    // Document information.
    QPDFObjectHandle info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    // Keys from setInfo get a leading slash, and their values become Unicode strings.
    for (auto& [key, value] : d.info)
        info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(std::string("Tamvero PDF engine (qpdf ") +
                                                                    QPDF::QPDFVersion() + ")"));
    // Creation and modification dates share one time stamp.
    std::string date = pdfDate();
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(date));
    q.getTrailer().replaceKey("/Info", info);

    // Viewer settings.
    if (!d.viewer.preferences.empty()) {
        auto prefs = QPDFObjectHandle::newDictionary();
        for (auto& [name, value] : d.viewer.preferences)
            prefs.replaceKey(name, QPDFObjectHandle::newBool(value));
        root.replaceKey("/ViewerPreferences", prefs);
    }
    if (!d.viewer.pageMode.empty())
        root.replaceKey("/PageMode", QPDFObjectHandle::newName(d.viewer.pageMode));
    if (!d.viewer.pageLayout.empty())
        root.replaceKey("/PageLayout", QPDFObjectHandle::newName(d.viewer.pageLayout));
    if (!d.viewer.openAction.empty()) {
        // The destination is [first-page /Fit...]. /FitH and /FitBH add the top of the first media
        // box, so a 595 by 842 first page gives [page /FitH 842]; /FitV and /FitBV add a left edge
        // of 0; /Fit and /FitB add nothing.
        QPDFObjectHandle first = d.firstPage;
        QPDFObjectHandle media = d.firstMediaBox;
        auto dest = QPDFObjectHandle::newArray();
        dest.appendItem(first);
        dest.appendItem(QPDFObjectHandle::newName(d.viewer.openAction));
        const std::string& fit = d.viewer.openAction;
        if (fit == "/FitH" || fit == "/FitBH")
            dest.appendItem(media.getArrayItem(3));
        else if (fit == "/FitV" || fit == "/FitBV")
            dest.appendItem(QPDFObjectHandle::newInteger(0));
        root.replaceKey("/OpenAction", dest);
    }
    if (!d.baseUri.empty()) {
        auto uri = QPDFObjectHandle::newDictionary();
        uri.replaceKey("/Base", QPDFObjectHandle::newString(d.baseUri));
        root.replaceKey("/URI", uri);
    }

    // The source documents can raise the version, up to 1.7 at most: compatibility 4 with a 1.6
    // source writes 1.6, and a 1.9 source writes 1.7.
    int minor = std::max(c.compatibility, std::min(c.highestSourceMinor, 7));
    try {
        finishAnnotations(c);
        finishOptionalContent(c);
        if (d.writer) {
            // The common case: the pages are written already (see plainwriter.h).
            d.writer->finish(minor);
            d.writer.reset();
            if (d.inMemory) {
                d.memoryResult.assign(d.memoryOutput.data(), d.memoryOutput.size());  // exact size
                // Swapping with an empty string frees the buffer's capacity, which assign would
                // have kept.
                std::string().swap(d.memoryOutput);
            } else {
                finishFile(d, group, replaceExisting, target);
            }
            c.releaseOutput();
            return;
        }
        prepareNamesForQpdfWriter(q);
        // Declared before the writer, so it is destroyed after it.
        QPDF securityTemplate;
        QPDFWriter writer(q);
        // The pipeline exists only for file output, so checkFinished runs only there.
        std::optional<OutputStreamPipeline> filePipeline;
        if (d.inMemory)
            writer.setOutputMemory();
        else
            writer.setOutputPipeline(&filePipeline.emplace(d.file.stream()));
        writer.setMinimumPDFVersion("1." + std::to_string(minor));
        // Object streams are turned off on this path at every compatibility.
        writer.setObjectStreamMode(qpdf_o_disable);
        // Filtered streams go as they are stored, as the page writer passes
        // them (plainwriter.h): qpdf's writer would otherwise decode data
        // compressed twice to compress it once again, a gigabyte of work
        // inside one stream that nothing could stop. Unfiltered streams are
        // still compressed.
        writer.setDecodeLevel(qpdf_dl_none);
        applySecurity(writer, securityTemplate, d.security, c.compatibility);
        if (d.linearize)
            writer.setLinearization(true);
        writer.write();
        if (filePipeline)
            filePipeline->checkFinished();
        if (d.inMemory) {
            auto buffer = writer.getBufferSharedPointer();
            d.memoryResult.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        } else {
            finishFile(d, group, replaceExisting, target);
        }
    } catch (const Error& e) {
        Error error = namingTheDocument(e, d, target);
        c.releaseOutput();
        d.file.discard();
        throw error;
    } catch (const std::exception&) {
        // Another exception is reported as the image document's read failure when there is one,
        // otherwise as a write failure.
        const std::optional<Error> readFailure =
            c.imageDocument ? imageDataFailure(*c.imageDocument) : std::nullopt;
        c.releaseOutput();
        d.file.discard();
        throw readFailure.value_or(Error(errc::WriteFailed, "Writing the output file failed"));
    }
    c.releaseOutput();
} catch (const Stopped&) {
    // Nothing of the document is left: no partial file.
    ContextImpl& c = *m_impl;
    // The stop is reported after the output is released and the file discarded, so no partial file
    // remains.
    const Error stopped = c.stoppedError(true);
    c.releaseOutput();
    c.doc->file.discard();
    throw stopped;
} catch (const Error& e) {
    // The open page's end (endPage) stopped.
    if (e.number() == errc::Stopped && m_impl->out)
        discardDocument();
    throw;
}

// Filled only by closing an in-memory document; beginDocument empties it.
const std::string& Context::buffer() const { return m_impl->doc->memoryResult; }

int Context::errnum() const { return m_impl->lastErrnum; }

const std::string& Context::errmsg() const { return m_impl->lastErrmsg; }

int Context::errsystem() const { return m_impl->lastSystemError; }

const std::string& Context::imageLoadWarning() const { return m_impl->lastImageWarning; }

const std::string& Context::pageImportWarning() const { return m_impl->lastPageWarning; }

const EndPageWarning& Context::endPageWarning() const { return m_impl->endPageWarning; }

void Context::announcePdiPages(int document, const std::vector<int>& pageNumbers)
{
    ContextImpl& c = *m_impl;
    c.requireDocument("announcePdiPages");
    // The document handle is looked up among the open sources before its pages are announced.
    announceSourcePages(c, *c.sources.get(document, "document"), pageNumbers);
}

}  // namespace pdfengine
