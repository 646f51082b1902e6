#pragma once
// The PDF engine's public interface: one Context per job or query.
//
// A Context writes at most one output document at a time and imports pages
// from source PDFs into it. It keeps no state shared with other Contexts, so
// Contexts may be used on different threads at the same time; one Context must
// be used by one thread at a time.
//
// Errors: a failing call throws pdfengine::Error (number and message, see
// error.h). The calls documented as "returns -1" do not throw for the failures
// they describe; they record the error, which errnum()/errmsg() then answer.
// After an Error thrown between beginDocument and close, the document may be
// closed or discarded; discarding (destroying the Context) never touches the
// target file.
//
// Texts (file names, option lists, document information) are UTF-8.
// Passwords always travel as arguments of their own, never inside option lists.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/endpagewarning.h"
#include "pdfengine/error.h"

namespace tamvero::sysfile {
class CommitGroup;
}

namespace pdfengine::image {
class CodedDataChecks;
}

namespace pdfengine {

struct ContextImpl;

class Context {
public:
    Context();
    ~Context();  // discards an open document: temporary file removed, target untouched
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // --- Parameters and values -------------------------------------------------
    // Global or document parameters. Keys (case-insensitive):
    //   compatibility   "1.3" ... "1.7": output version and security handler; before beginDocument
    //   userpassword, masterpassword  passwords of the output (never echoed); before beginDocument
    //   permissions     words noprint nomodify nocopy noannots noassemble noaccessible noforms
    //                   nohiresprint, blank separated; before beginDocument
    //   base            document base URI (/URI /Base)
    //   hidetoolbar, hidemenubar, hidewindowui, displaydoctitle   "true"/"false"
    //   openaction      "type fitwidth|fitheight|fitwindow|fitvisible|fitvisiblewidth|fitvisibleheight"
    //   openmode        none, bookmarks, thumbnails, fullscreen
    //   transition      Blinds Box Cover Dissolve Fade Fly Glitter Push Replace Split Uncover Wipe,
    //                   or none; applies to the open page (set right after beginPage) and
    //                   to the pages begun afterwards
    //   imagewarning, fontwarning, pdiwarning   "true"/"false": whether image and font loads
    //                   throw (true) or return -1 (false)
    //   usercoordinates, autosubsetting         "true"/"false"
    void setParameter(std::string_view key, std::string_view value);
    // Numeric values. Keys: "CropBox/llx", "CropBox/lly", "CropBox/urx", "CropBox/ury" (of the
    // current page), "duration" (seconds a page is shown in full-screen mode; the open page and pages
    // begun afterwards).
    void setValue(std::string_view key, double value);
    // Keys: "pagewidth", "pageheight" (of the current page), "compatibility" (e.g. 16 for 1.6).
    double getValue(std::string_view key) const;

    // --- Stopping long work ------------------------------------------------------
    // `check` is asked while a call that may take long works -- openPdi and
    // openPdiData, loadImage, fitPdiPage, endPage, close -- at least every
    // few milliseconds and megabytes of its work (a content part decoding, an
    // image's rows, the data of a page or document being written), on the
    // calling thread: it must be cheap and thread-safe. Once it answers true
    // the call stops: openPdi, openPdiData and loadImage (with "imagewarning"
    // false) answer -1 with error errc::Stopped, the others throw Error
    // errc::Stopped. A source or image stopped while it opened is not open;
    // the open document stays as it was. A page that fitPdiPage or endPage
    // was building when it stopped is left out where it changed nothing
    // but itself (no annotations, links, form fields or layers came with
    // it) and the document is written page by page: no page is open then,
    // and the document holds the pages ended before it and may be closed.
    // Otherwise the document can only be discarded (documentStopped()):
    // every later call on it throws errc::Stopped, and close() discards it
    // first (no file is left); a close() stopped discards the document as
    // well. An empty check (the default) never stops.
    void setStopCheck(std::function<bool()> check);
    // Whether a stop left the open document to be discarded (see above).
    bool documentStopped() const;

    // --- Output document ---------------------------------------------------------
    // Begins the output document. An empty filename makes an in-memory document
    // (see buffer()). Otherwise the target must be writable: a temporary file is
    // created beside it at once; an existing target is never emptied or changed
    // before close() succeeds. Options: pagelayout (default singlepage onecolumn
    // twocolumnleft twocolumnright twopageleft twopageright), linearize.
    // Returns -1 (error 1012 when the file cannot be created) or 1.
    int beginDocument(const std::string& filename, std::string_view options);
    // Document information: Creator, Author, Subject, Title, Keywords (and other keys),
    // stored as PDF text strings.
    void setInfo(std::string_view key, std::string_view value);
    void beginPage(double width, double height);
    void endPage();
    // Ends the document (an open page is ended first) and writes it: to a
    // temporary file in the target folder that replaces the target on success.
    // Failure: error 1014 (or 1012), no partial file, the old target untouched.
    // A document without pages gets one empty 595 x 842 page.
    void close();
    // Ends and writes the document as close() does, but leaves syncing it and
    // giving it the target's name to `group` (see sysfile/commitgroup.h), so that many
    // small documents are made durable together. replaceExisting false: a
    // file that holds the target's name when the group commits stays, and this
    // document is dropped (the group reports it as not named). The group's
    // outcome calls the document by the name given to beginDocument, even
    // where an existing target is reached through a symbolic link or a
    // relative path. An in-memory document ignores the group.
    void close(tamvero::sysfile::CommitGroup& group, bool replaceExisting);
    // As above, but the group names the document `target` (in the folder the
    // document was begun in) instead of the name given to beginDocument: for
    // callers that learn the final name only after the document was begun.
    void close(tamvero::sysfile::CommitGroup& group, bool replaceExisting, const std::string& target);
    // Ends the open document without writing it: temporary file removed,
    // target untouched, the document's page and image handles ended.
    void discardDocument();
    // The bytes of the last in-memory document closed by close().
    const std::string& buffer() const;

    // --- Last error of a call that returned -1 -------------------------------------
    int errnum() const;
    const std::string& errmsg() const;
    // The errno of the system call behind it (an open of the output file);
    // 0 when no system call failed.
    int errsystem() const;

    // --- Page import -----------------------------------------------------------------
    // Opens a source PDF for import. Options: infomode (metadata and queries only).
    // The password may be the owner or the user password; import needs a source
    // that opens and, when it is encrypted, whose owner password matched.
    // Returns a document handle, or -1 (3204 protected, or another error number).
    int openPdi(const std::string& filename, std::string_view options, std::string_view password = {});
    int openPdiDocument(const std::string& filename, std::string_view options,
                        std::string_view password = {});
    // The same on a PDF held in memory; `name` only labels errors.
    int openPdiData(std::string data, std::string_view name, std::string_view options,
                    std::string_view password = {});
    // Links of the source's pages that still wait for a page of it (see
    // fitPdiPage) go.
    void closePdi(int document);
    // Opens page `pageNumber` (1-based) of an open source. Returns a page handle or -1.
    int openPdiPage(int document, int pageNumber, std::string_view options);
    // Places the page on the current output page at (x, y) with fit options:
    // boxsize {w h}, position {px py} (percent), fitmethod nofit|clip|meet|slice|entire,
    // scale s | {sx sy}, orientate north|west|south|east, adjustpage, dpi (ignored for pages).
    // A page is placed by its true size: its size in units times its
    // /UserUnit (as MuPDF and Ghostscript draw it). keepuserunit (with
    // adjustpage, for a page that the placement alone fills): the output
    // page takes the source page's /UserUnit and the page keeps its units,
    // as libqpdf's page copy keeps them.
    // The page's annotations come with it, moved with the placement: form
    // fields join the document's form, links to pages of the same source go
    // where those pages are placed (a link whose page never comes goes); what
    // the placement cuts is left out or drawn into the page (annotationimport.h).
    void fitPdiPage(int page, double x, double y, std::string_view options);
    // The pages of source `document` (1-based numbers, in any order, repeats
    // allowed) that the open output document will hold, told before they are
    // placed, as a tool that writes some pages of a source knows them: a link
    // of a placed page to any other page of the source is left out at once and
    // counted in pageImportWarning() ("a link to a page not in this file"),
    // and another annotation that jumps there stays without the jump, counted
    // as well. Holds until the source is closed or the document ends.
    void announcePdiPages(int document, const std::vector<int>& pageNumbers);
    // What the last fitPdiPage noted of annotations of its page that it left
    // out or drew into the page (damaged ones, those beyond the bound of one
    // page, those that failed to copy, those the placement cuts off): one
    // line counting each by its reason; the page itself is placed whole. The layers
    // of its source (optionalcontent.h) follow after "; " when their
    // declaration, taken with the source's first page, loses what a reader
    // would offer. Empty when nothing was left out so.
    const std::string& pageImportWarning() const;
    // What the last page ended noted of the source page placed first on it
    // (its number in its source, and one line; empty when nothing): placed
    // with its content as stored, it is drawn as its form after all where
    // other source pages were placed beside it and its content is one stream
    // or it carries a transparency group, or where what the page draws
    // after it cannot be told to find the state as it was, and the lines the
    // form gives that pageImportWarning() did not (what its content lost,
    // names that cannot be read) come here. Valid from endPage to the next
    // beginPage.
    const EndPageWarning& endPageWarning() const;
    void closePdiPage(int page);
    // Queries on an open source. page is -1 for document-level keys.
    //   pdiValue:     "/Root/Pages/Count" (the pages the page tree holds, as
    //                 libqpdf walks it, an entry that is no page a blank
    //                 page; not the count the tree announces)
    //   pdiParameter: "/Info/Title", "/Info/Author", "/Info/Subject", "/Info/Keywords"
    //                 (UTF-8; XMP metadata when /Info lacks the entry; empty when absent)
    double pdiValue(std::string_view key, int document, int page);
    std::string pdiParameter(std::string_view key, int document, int page);
    // What the open source's page tree holds unlike what a reader is told:
    // a /Count unlike its pages, entries that are no page (blank pages in
    // their places); and what opening it lost (a damaged cross-reference
    // stream). One line, empty when the source is sound.
    std::string pdiSourceWarning(int document);
    // What no output document of this context holds of the open source as a
    // whole, asked once its pages have been placed (before closePdi): its
    // named destinations whose pages none of them placed, its outlines
    // (never carried). One line, empty when nothing of it was placed or
    // nothing is left out.
    std::string pdiLeftOutWarning(int document);

    // --- Images (defined in context_images.cpp) --------------------------------------------
    // Loads an image of `type` (auto, bmp, gif, jpeg, jpeg2000, png, tiff). Returns an image
    // handle, or -1 when loading fails and the "imagewarning" parameter is false.
    int loadImage(std::string_view type, const std::string& filename, std::string_view options);
    // What the last loadImage noted of a file it loaded although it is
    // damaged, the way the usual decoders load it (data that ends early is
    // drawn as the decoder fills it): one line, empty for a whole file and
    // after a failed load.
    const std::string& imageLoadWarning() const;
    // Verdicts on the coded data of image files checked ahead of their loads,
    // on other threads (image/checkahead.h), shared by the contexts of one job:
    // loadImage takes a file's verdict from there instead of checking the file
    // again. Null (the default): every load checks its file itself.
    void setImageChecks(std::shared_ptr<image::CodedDataChecks> checks);
    void closeImage(int image);
    // Places the image with the same fit options as fitPdiPage (dpi applies to images).
    void fitImage(int image, double x, double y, std::string_view options);

    // --- Fonts and text (defined in context_text.cpp) ----------------------------------------
    // Loads a font for the current document. `name` is one of the 14 standard fonts
    // ("Helvetica-Bold", "Times-Roman", ...) or an installed TrueType/OpenType family (its
    // family, full or PostScript name); fontconfig's substitutes for other names do not count.
    // `encoding`: "host", "winansi", "unicode" or "auto" (text is always UTF-8).
    // Options: embedding true|false. Fonts are cached by name for the document: a second load
    // of a name answers the first handle, and the first load's embedding choice stays.
    // Returns a font handle, or -1 when the font cannot be loaded and the "fontwarning"
    // parameter is false. Handles end with the document.
    int loadFont(std::string_view name, std::string_view encoding, std::string_view options);
    // Makes `font` the current font at `size` points for the text drawn on the current page.
    void setFont(int font, double size);
    // Width in points of `text` (UTF-8) in `font` at `size`, as fitTextline would draw it unscaled.
    double stringWidth(std::string_view text, int font, double size);
    // Draws one line of UTF-8 text in the current font with its baseline origin placed by the
    // fit options: boxsize {w h}, position {px py} (percent), fitmethod nofit|meet|clip|entire|
    // slice|auto, scale, orientate; underline, overline, strikeout true|false; textrendering 0-7.
    // The text's box is its width by the font's cap height, starting at the baseline.
    void fitTextline(std::string_view text, double x, double y, std::string_view options);

    // --- Colour and graphics state (context_text.cpp) -----------------------------------------
    // fstype fill|stroke|fillstroke (also both); colorspace rgb|gray|cmyk with values 0..1
    // (gray uses c1, rgb c1-c3, cmyk c1-c4). Needs an open page.
    void setColor(std::string_view fstype, std::string_view colorspace, double c1, double c2 = 0, double c3 = 0,
                  double c4 = 0);
    // Save and restore the graphics state (colour, transformation) of the current page.
    void save();
    void restore();
    void translate(double tx, double ty);
    // Rotates the coordinate system counter-clockwise by `degrees`.
    void rotate(double degrees);

    // --- Links (context_text.cpp) -----------------------------------------------------------
    // Border of the links added afterwards: colour (0..1), style "solid" or "dashed" with a
    // width (0: invisible) and the dash pattern.
    void setBorderColor(double red, double green, double blue);
    void setBorderStyle(std::string_view style, double width);
    void setBorderDash(double black, double white);
    // Adds a link to `url` over the rectangle on the current page. The rectangle is in default
    // page coordinates, or, with the parameter "usercoordinates" true, in the current user
    // coordinates (the annotation then covers the bounding box of the turned rectangle and
    // gives its corners as /QuadPoints). Relative URLs resolve against the "base" parameter.
    void addWeblink(double llx, double lly, double urx, double ury, std::string_view url);

    // Engine-internal access for the parts of the engine defined in other files.
    ContextImpl& impl() { return *m_impl; }

private:
    void closeDocument(tamvero::sysfile::CommitGroup* group, bool replaceExisting, const std::string* target);
    std::unique_ptr<ContextImpl> m_impl;
};

}  // namespace pdfengine
