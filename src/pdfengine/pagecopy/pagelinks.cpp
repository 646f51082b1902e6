#include "pdfengine/pagecopy/pagelinks.h"

#include <algorithm>
#include <limits>
#include <set>

#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

// The /Annots of a page with links that wait.
struct PageLinks::Holder {
    QPDFObjectHandle annots;         // the open page's array, or its copy among `objects` once the page is written
    std::shared_ptr<QPDF> objects;   // where the array and its waiting links went
    int number = 0;                  // the number by which the written page names the array
    std::vector<std::weak_ptr<Waiting>> links;
    int waiting = 0;
    // Links of `annots` whose page never came: taken out of the array all at
    // once, before it is written (one pass, however many go).
    std::set<QPDFObjGen> dropped;
};

// A link, or another annotation's GoTo action, whose target page was not
// placed yet.
struct PageLinks::Waiting {
    std::shared_ptr<Holder> holder;  // links: the /Annots that lists them; null for an action
    QPDFObjectHandle link;           // the annotation
    PageDestination destination;
    std::string key;                 // where the destination goes: "/Dest", or "/D" of "/A"
    // An action page by page: its copy among objects of its own, under a
    // reserved number that the annotation names.
    QPDFObjectHandle action;
    std::shared_ptr<QPDF> actionObjects;
    int actionNumber = 0;
    unsigned pageSerial = 0;  // an action: the page it is on (ContextImpl::pageSerial)
    bool settled = false;
};

namespace {

// A value of an output object for objects of `into`: direct parts copied,
// indirect ones named across.
QPDFObjectHandle carriedValue(ContextImpl& ctx, QPDFObjectHandle value, QPDF& into)
{
    return copiedValue(std::move(value),
                       [&ctx, &into](QPDFObjectHandle indirect) { return outputReference(ctx, indirect, into); });
}

QPDFObjectHandle carriedObject(ContextImpl& ctx, QPDFObjectHandle dict, QPDF& into)
{
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [key, item] : dict.getDictAsMap())
        copy.replaceKey(key, carriedValue(ctx, item, into));
    return into.makeIndirectObject(copy);
}

}  // namespace

PageLinks::PageLinks() = default;
PageLinks::~PageLinks() = default;

void PageLinks::pagePlaced(ContextImpl& ctx, unsigned serial, int index, const Matrix& toPage,
                           std::pair<const PageDestination*, const PageDestination*> names)
{
    if (index < 0 || placed(serial, index))
        return;  // links go to the first placement
    PageState& page = ctx.currentPage("Placing a page");
    SourcePlacements& source = m_placed[serial];
    const auto at = static_cast<std::size_t>(index);
    page.undoOnDrop.push_back([this, serial, at] {
        if (auto left = m_placed.find(serial); left != m_placed.end() && at < left->second.matrix.size())
            left->second.matrix[at] = 0;  // later links to the page wait for it again
    });
    if (source.matrix.size() <= at)
        source.matrix.resize(at + 1, 0);
    auto [known, added] = source.matrixIndex.try_emplace(toPage, static_cast<std::uint32_t>(source.matrices.size()));
    if (added)
        source.matrices.push_back(toPage);
    source.matrix[at] = known->second + 1;
    if (PlainDocumentWriter* writer = ctx.doc->writer.get()) {
        if (source.number.size() <= at)
            source.number.resize(at + 1, 0);
        source.number[at] = static_cast<std::uint32_t>(writer->numberNow(page.dict));
    } else {
        if (source.page.size() <= at)
            source.page.resize(at + 1);
        source.page[at] = page.dict;
    }
    const Placed target = *placed(serial, index);
    for (const PageDestination* name = names.first; name != names.second; ++name) {
        bool given = false;
        m_names.use(serial, name->name, &given);
        if (resolveName(ctx, serial, *name, target) || given)
            takeBackOnDrop(ctx, serial, name->name, given);
    }
    if (auto waitingNames = m_unresolvedNames.find({serial, index}); waitingNames != m_unresolvedNames.end()) {
        std::vector<PageDestination> destinations = std::move(waitingNames->second);
        m_unresolvedNames.erase(waitingNames);
        for (const PageDestination& destination : destinations)
            if (resolveName(ctx, serial, destination, target))
                takeBackOnDrop(ctx, serial, destination.name, false);
        // Left out, the page is waited for again.
        page.undoOnDrop.push_back([this, serial, index, destinations = std::move(destinations)] {
            auto& again = m_unresolvedNames[{serial, index}];
            again.insert(again.end(), destinations.begin(), destinations.end());
        });
    }
    auto waiting = m_waiting.find({serial, index});
    if (waiting == m_waiting.end())
        return;
    std::vector<std::shared_ptr<Waiting>> links = std::move(waiting->second);
    m_waiting.erase(waiting);
    const bool written = ctx.doc->writer != nullptr;
    for (auto& link : links) {
        // The open page's own links and actions are settled at once: they
        // go with it whatever becomes of it.
        const bool own = link->holder ? link->holder == m_openPage : link->pageSerial == ctx.pageSerial;
        if (written && !own)
            m_settleOnWrite.push_back({link, {serial, index}, target});
        else
            settle(ctx, *link, &target);
    }
}

void PageLinks::takeBackOnDrop(ContextImpl& ctx, unsigned serial, QPDFObjectHandle name, bool given)
{
    ctx.currentPage("Placing a page").undoOnDrop.push_back(
        [this, serial, name, given] { m_names.takeBack(serial, name, given); });
}

QPDFObjectHandle PageLinks::destination(ContextImpl& ctx, unsigned serial, const PageDestination& destination,
                                        QPDF& into)
{
    const std::optional<Placed> target = placed(serial, destination.page);
    if (destination.name.isInitialized()) {
        bool given = false;
        QPDFObjectHandle name = m_names.use(serial, destination.name, &given);
        if (given)
            takeBackOnDrop(ctx, serial, destination.name, true);
        if (target)
            resolveName(ctx, serial, destination, *target);
        else if (!m_names.resolved(serial, destination.name))
            m_unresolvedNames[{serial, destination.page}].push_back(destination);
        return name;
    }
    if (!target)
        return {};
    return placedDestination(destination, pageReference(ctx, *target, into), target->toPage);
}

bool PageLinks::resolveName(ContextImpl& ctx, unsigned serial, const PageDestination& destination,
                            const Placed& placed)
{
    return !m_names.resolved(serial, destination.name) &&
           m_names.resolve(serial, destination.name,
                           placedDestination(destination, pageReference(ctx, placed, ctx.output()), placed.toPage));
}

std::optional<PageLinks::Placed> PageLinks::placed(unsigned serial, int index) const
{
    auto source = m_placed.find(serial);
    const auto at = static_cast<std::size_t>(index);
    if (source == m_placed.end() || index < 0 || at >= source->second.matrix.size() || !source->second.matrix[at])
        return std::nullopt;
    const SourcePlacements& s = source->second;
    Placed result;
    result.toPage = s.matrices[s.matrix[at] - 1];
    if (at < s.number.size())
        result.number = static_cast<int>(s.number[at]);
    if (at < s.page.size())
        result.page = s.page[at];
    return result;
}

void PageLinks::wait(unsigned serial, const PageDestination& destination, QPDFObjectHandle link,
                     const std::string& key, QPDFObjectHandle annots)
{
    if (!m_openPage) {
        m_openPage = std::make_shared<Holder>();
        m_openPage->annots = annots;
    }
    auto waiting = std::make_shared<Waiting>();
    waiting->holder = m_openPage;
    waiting->link = link;
    waiting->destination = destination;
    waiting->key = key;
    m_openPage->links.push_back(waiting);
    ++m_openPage->waiting;
    m_waiting[{serial, destination.page}].push_back(std::move(waiting));
}

void PageLinks::waitAction(ContextImpl& ctx, unsigned serial, const PageDestination& destination,
                           QPDFObjectHandle annotation)
{
    auto waiting = std::make_shared<Waiting>();
    waiting->pageSerial = ctx.pageSerial;
    if (ctx.doc->writer)
        m_openActions.push_back(waiting);
    waiting->link = annotation;
    waiting->destination = destination;
    waiting->key = "/A";
    if (PlainDocumentWriter* writer = ctx.doc->writer.get()) {
        // The annotation is written with its page; its action once settled.
        waiting->actionObjects = std::make_shared<QPDF>();
        waiting->actionObjects->setSuppressWarnings(true);
        waiting->action = carriedObject(ctx, annotation.getKey("/A"), *waiting->actionObjects);
        waiting->actionNumber = writer->reserveNumber();
        annotation.replaceKey("/A", numberedReference(*writer, *annotation.getOwningQPDF(), waiting->actionNumber));
    }
    m_waiting[{serial, destination.page}].push_back(std::move(waiting));
}

void PageLinks::announce(unsigned serial, std::vector<int> pages)
{
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    m_announced[serial] = std::move(pages);
}

bool PageLinks::neverPlaced(unsigned serial, int index) const
{
    auto found = m_announced.find(serial);
    return found != m_announced.end() && !std::binary_search(found->second.begin(), found->second.end(), index);
}

void PageLinks::pageEnding(ContextImpl& ctx)
{
    std::shared_ptr<Holder> holder = std::move(m_openPage);
    m_openPage.reset();
    PlainDocumentWriter* writer = ctx.doc->writer.get();
    if (!holder || holder->waiting == 0 || !writer)
        return;  // written with the page, or kept in the document until it is written
    m_endingPage = holder;  // until the page is written: left out, its links go with it
    PageState& page = ctx.currentPage("endPage");
    auto objects = std::make_shared<QPDF>();
    objects->setSuppressWarnings(true);
    std::map<QPDFObjGen, std::shared_ptr<Waiting>> waiting;
    for (auto& weak : holder->links)
        if (std::shared_ptr<Waiting> link = weak.lock(); link && !link->settled)
            waiting.emplace(link->link.getObjGen(), link);
    QPDFObjectHandle annots = objects->makeIndirectObject(QPDFObjectHandle::newArray());
    for (QPDFObjectHandle& item : holder->annots.getArrayAsVector()) {
        if (item.isIndirect() && holder->dropped.count(item.getObjGen()))
            continue;
        auto found = item.isIndirect() ? waiting.find(item.getObjGen()) : waiting.end();
        if (found == waiting.end()) {
            annots.appendItem(outputReference(ctx, item, *objects));  // written with the page
        } else {
            found->second->link = carriedObject(ctx, item, *objects);
            annots.appendItem(found->second->link);
        }
    }
    holder->annots = annots;
    holder->dropped.clear();  // numbers of the page's objects, which the new array does not hold
    holder->objects = objects;
    holder->number = writer->reserveNumber();
    page.dict.replaceKey("/Annots", numberedReference(*writer, ctx.pageObjects(), holder->number));
}

void PageLinks::pageDropped()
{
    for (const std::shared_ptr<Holder>& holder : {m_openPage, m_endingPage}) {
        if (!holder)
            continue;
        // Their page's objects go with it: settling them later would reach
        // into a QPDF that no longer exists, or write a number given out
        // for the page.
        for (auto& weak : holder->links)
            if (std::shared_ptr<Waiting> link = weak.lock())
                link->settled = true;
    }
    // The page's own actions name a number given out for it.
    for (auto& weak : m_openActions)
        if (std::shared_ptr<Waiting> action = weak.lock())
            action->settled = true;
    m_openActions.clear();
    // Links of earlier pages wait for the page again.
    for (Deferred& deferred : m_settleOnWrite)
        m_waiting[deferred.target].push_back(std::move(deferred.link));
    m_settleOnWrite.clear();
    m_openPage.reset();
    m_endingPage.reset();
    m_pageReferences.clear();  // placeholders among the dropped page's objects
}

void PageLinks::sourceClosed(ContextImpl& ctx, unsigned serial)
{
    m_placed.erase(serial);
    m_announced.erase(serial);
    m_unresolvedNames.erase(m_unresolvedNames.lower_bound({serial, std::numeric_limits<int>::min()}),
                            m_unresolvedNames.lower_bound({serial + 1, std::numeric_limits<int>::min()}));
    auto from = m_waiting.lower_bound({serial, std::numeric_limits<int>::min()});
    auto to = m_waiting.lower_bound({serial + 1, std::numeric_limits<int>::min()});
    std::vector<std::shared_ptr<Waiting>> dropped;
    for (auto it = from; it != to; ++it)
        dropped.insert(dropped.end(), it->second.begin(), it->second.end());
    m_waiting.erase(from, to);
    for (auto& link : dropped)
        settle(ctx, *link, nullptr);
}

void PageLinks::finish(ContextImpl& ctx)
{
    std::map<std::pair<unsigned, int>, std::vector<std::shared_ptr<Waiting>>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& [target, links] : waiting)
        for (auto& link : links)
            settle(ctx, *link, nullptr);
    m_placed.clear();
    m_announced.clear();
    m_unresolvedNames.clear();
    m_names.finish(ctx);
}

QPDFObjectHandle PageLinks::pageReference(ContextImpl& ctx, const Placed& placed, QPDF& into)
{
    PlainDocumentWriter* writer = ctx.doc->writer.get();
    if (!writer)
        return placed.page;
    // One placeholder for all the links of `into` to one page.
    auto [found, made] = m_pageReferences.try_emplace({into.getUniqueId(), placed.number});
    if (made)
        found->second = numberedReference(*writer, into, placed.number);
    return found->second;
}

void PageLinks::pageWritten(ContextImpl& ctx)
{
    m_written.pageWritten(ctx.doc->writer.get());
    m_endingPage.reset();
    m_openActions.clear();
    settleDeferred(ctx);
    m_pageReferences.clear();  // the page's own objects, and those written with it, go
}

void PageLinks::settleDeferred(ContextImpl& ctx)
{
    if (m_settleOnWrite.empty())
        return;
    std::vector<Deferred> deferred = std::move(m_settleOnWrite);
    m_settleOnWrite.clear();
    for (Deferred& link : deferred)
        settle(ctx, *link.link, &link.placed);
    // Written now, between pages: the next page begins with nothing queued
    // before it, and can be left out on its own.
    ctx.doc->writer->writeQueued();
}

void PageLinks::settle(ContextImpl& ctx, Waiting& link, const Placed* placed)
{
    if (link.settled)
        return;
    link.settled = true;
    if (!link.holder) {
        settleAction(ctx, link, placed);
        return;
    }
    Holder& holder = *link.holder;
    if (placed && link.destination.name.isInitialized()) {
        // It keeps its name, which goes where its page went.
    } else if (placed) {
        QPDFObjectHandle destination =
            placedDestination(link.destination, pageReference(ctx, *placed, *link.link.getOwningQPDF()), placed->toPage);
        if (link.key == "/A")
            link.link.getKey("/A").replaceKey("/D", destination);
        else
            link.link.replaceKey("/Dest", destination);
    } else {
        holder.dropped.insert(link.link.getObjGen());  // its page never came: the link goes, cleanly
    }
    if (--holder.waiting > 0)
        return;
    if (!holder.dropped.empty()) {
        std::vector<QPDFObjectHandle> kept;
        for (QPDFObjectHandle& item : holder.annots.getArrayAsVector())
            if (!item.isIndirect() || !holder.dropped.count(item.getObjGen()))
                kept.push_back(item);
        holder.annots.setArrayFromVector(kept);
        holder.dropped.clear();
    }
    if (holder.objects) {
        ctx.doc->writer->writeReserved(holder.number, holder.annots);
        m_written.add(holder.objects);
    }
}

// An action that waited: it jumps where its page was placed; when its page
// never came, the annotation stays without it (page by page, the number it
// names holds null, which reads as no action).
void PageLinks::settleAction(ContextImpl& ctx, Waiting& link, const Placed* placed)
{
    PlainDocumentWriter* writer = ctx.doc->writer.get();
    QPDFObjectHandle action = writer ? link.action : link.link.getKey("/A");
    if (placed && link.destination.name.isInitialized()) {
        // It keeps its name, which goes where its page went.
    } else if (placed) {
        action.replaceKey("/D", placedDestination(link.destination,
                                                  pageReference(ctx, *placed, writer ? *link.actionObjects : *ctx.out),
                                                  placed->toPage));
    } else if (writer) {
        action = link.actionObjects->makeIndirectObject(QPDFObjectHandle::newNull());
    } else {
        link.link.removeKey("/A");
    }
    if (writer) {
        writer->writeReserved(link.actionNumber, action);
        m_written.add(link.actionObjects);
    }
}

}  // namespace pdfengine
