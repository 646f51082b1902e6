// Opening a source PDF and reading its page list. A source is opened with
// qpdf's repair on, behind a guard against cross-reference streams whose rows
// cannot be right (xrefstreams.h): libqpdf then finds the objects by a scan.
// A source is refused only where its pages cannot be had, saying why;
// what the opening and the walk of its page tree lost is kept for its
// warning line. It is read in libqpdf's order: its catalog, then its page
// tree (read once, by our own walk: pagetree.h), then the rest, each object
// stream readied to be stopped before it is first read (objectstreams.h).
#include "pdfengine/pagecopy/pdisource.h"

#include <new>
#include <vector>

#include <qpdf/QPDFExc.hh>

#include "pdfengine/pagecopy/objectstreams.h"
#include "pdfengine/pagecopy/trailedinput.h"
#include "pdfengine/pagecopy/xrefstreams.h"

namespace pdfengine {

int openSource(ContextImpl& c, const std::function<std::shared_ptr<InputSource>()>& makeInput,
               std::string_view options, std::string_view password)
{
    OptionList list = OptionList::parse(options, {{"infomode", OptionType::Boolean}});
    try {
        auto source = std::make_shared<SourceDocument>();
        source->serial = ++c.sourceSerial;
        source->infoMode = list.boolean("infomode");
        source->input = makeInput();
        if (password.find('\0') != std::string_view::npos)
            throw Error(errc::ProtectedSource, "The source PDF is protected and the password does not open it");
        source->qpdf = std::make_unique<QPDF>();
        QPDF& q = *source->qpdf;
        q.setSuppressWarnings(true);
        q.setAttemptRecovery(true);
        // A cross-reference stream whose rows cannot be right is not read:
        // libqpdf finds the objects by a scan of the file instead, which
        // decodes no cross-reference stream.
        const std::optional<DamagedXRefStream> damaged = findDamagedXRefStream(source->input);
        if (damaged) {
            q.setIgnoreXRefStreams(true);
            source->openWarning = damagedXRefStreamWarning(*damaged);
            // The scan finds the trailer such a file keeps in its newest
            // cross-reference stream after the file's last byte.
            if (!damaged->trailer.empty())
                source->input = std::make_shared<TrailedInputSource>(source->input,
                                                                     "\ntrailer\n" + damaged->trailer + "\n");
        }
        // Why a source is refused: what a damaged stream cost, where one was
        // left out, or one that could not be decoded for want of memory
        // (libqpdf then scans the file as well).
        bool xrefOutOfMemory = false;
        const auto refused = [&](const std::string& without) {
            if (xrefOutOfMemory)
                return Error(errc::SourceUnreadable,
                             "The source PDF cannot be read: its cross-reference stream needs more memory than the "
                             "process can get, and without it " +
                                 without);
            if (!damaged)
                return Error(errc::SourceUnreadable, "The source PDF is damaged beyond repair: " + without);
            return Error(errc::SourceUnreadable, "The source PDF is damaged beyond repair: " +
                                                     damagedXRefStreamProblem(*damaged) + ", and without it " +
                                                     without);
        };
        std::string pw(password);
        try {
            q.processInputSource(source->input, pw.c_str());
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password)
                throw Error(errc::ProtectedSource, "The source PDF is protected and the password does not open it");
            xrefOutOfMemory = UnreadableNames::outOfMemory(q);
            // A file libqpdf finds no objects in at all is no PDF, as far as
            // can be told.
            if (!damaged && !xrefOutOfMemory)
                throw unreadableSource();
            throw refused("its objects cannot be read (" + e.getMessageDetail() + ")");
        }
        // Read in libqpdf's order: the catalog, the page tree, then the
        // rest (objectstreams.h), libqpdf's own walk of the tree never run.
        keepLibqpdfOffThePageTree(q);
        source->objectStreams = std::make_unique<StoppableObjectStreams>(q);
        // A cross-reference stream libqpdf found damaged, and read past or
        // replaced by a scan, is said in the source's line.
        const std::vector<QPDFExc> opening = q.getWarnings();
        if (!damaged)
            source->openWarning = repairedXRefStreamWarning(opening, source->input);
        source->unreadableNames.take(opening, q, *source->input, true);
        xrefOutOfMemory = source->unreadableNames.anyOutOfMemory();
        if (q.isEncrypted() && !q.ownerPasswordMatched() && !source->infoMode)
            throw Error(errc::ProtectedSource,
                        "The source PDF is protected; importing its pages needs its owner password");
        // What reading the catalog or the pages lost for want of memory,
        // where that leaves nothing to import.
        const std::size_t lossesBefore = source->unreadableNames.count();
        const auto lostReading = [&] {
            dropSourceWarnings(*source);
            const std::string lost = source->unreadableNames.line(lossesBefore);
            return lost.empty() ? lost : " (" + lost + ")";
        };
        try {
            if (QPDFObjectHandle root = q.getTrailer().getKey("/Root"); root.isIndirect())
                source->objectStreams->beforeRead(root.getObjGen());
            if (!q.getRoot().isDictionary())
                throw refused("its catalog cannot be found" + lostReading());
        } catch (const QPDFExc& e) {
            throw refused("its catalog cannot be found (" + e.getMessageDetail() + ")");
        }
        sourcePages(*source);
        if (!source->infoMode && source->pages->empty())
            throw Error(errc::SourceUnreadable, source->pages->noPageReason() + lostReading());
        return c.sources.add(std::move(source));
    } catch (const Error& e) {
        return c.recordError(e);
    } catch (const std::bad_alloc&) {
        return c.recordError(Error(errc::SourceUnreadable,
                                   "The source PDF cannot be read: it needs more memory than the process can get"));
    } catch (const std::exception&) {
        return c.recordError(unreadableSource());
    }
}

}  // namespace pdfengine
