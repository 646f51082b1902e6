#pragma once
// Source pages drawn with their content streams as stored among the open
// page's own content. Private to the engine.

#include <memory>
#include <optional>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/lackingnames.h"

namespace pdfengine {

struct ContentSource;

// Draws page `index` of `source` on the open page where `placed` puts it
// with its content streams as stored, among the open page's own content
// (PageState::StoredPage), where the page allows that and it draws so as
// its form would: its content streams and resources can be copied, none of
// them went out in a form of a page that shared its sheet already, and
// every name its content uses is free on the open page or names there the
// very value that a page of the same source drawn as stored took under it
// (the content is not rewritten; what the open page names later gets other
// names). Unless the page is the open page itself (its first drawing, where
// the placement, the page's space and its box change nothing of what the
// open page shows), the stored copy's rule (contentoperators.h,
// storedCopyProven) must admit its content. As the open page's first
// drawing, it needs no more (where the open page has no transparency group
// of its own yet). After other drawing (pages of the sheet, headers), where
// neither the page nor the open page has a transparency group, what closes
// the page's content must be told within the budget (closingOf) and it
// lists no /Contents array shared with other pages. Patterns it paints with
// go as copies whose /Matrix carries the placement. Each stream goes into
// the output document once, as stored, a damaged one too (the page's line
// says so). The source page's transparency group goes to the open page (see
// openPageContents and storedPageSharesSheet for when it goes back to the
// page's form). False, drawing nothing, otherwise.
// It needs what its content and forms use but its resources lack to be
// told (`lacking`) and free on the open page (lackingnames.h); they are
// kept clear there once it is drawn.
bool drawPageAsStored(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, int index,
                      const FitPlacement& placed, const std::optional<LackingNames>& lacking);

class PlacedPageGroups;

// Another source page is about to be placed on the open page: where the
// open page's first drawing is a page drawn as stored that carried its
// transparency group to the open page, or whose content is one stream (as
// its form, that stream goes as stored too, and the open page's content
// stays one stream), that page is drawn as its form.
// Where nothing was drawn after it, it is its form at once, as the open
// page would have drawn it had it been placed as a form (its group where
// `groups` rules); otherwise it is its form at the page's end, with its
// group (openPageContents). The names the stored page took on the open page
// are given back either way. Pages of several streams drawn as stored
// without a group stay so.
void storedPageSharesSheet(ContextImpl& ctx, PlacedPageGroups& groups);

// The /Contents of the open page: its own content, with the streams of the
// pages drawn as stored where they go: where nothing else is drawn and the
// one page is the open page itself (PageState::StoredPage::ownPage), the
// source page's /Contents as it stands. Where the page draws after a page's
// streams, they are followed by what closes them (contentclosing.h, closingOf);
// where the stored copy's rule does not admit them (a reader may stop
// drawing within them, or read on past their end into what follows in the
// same /Contents), where that cannot be told within the source's budget, where the
// page carried its group and other source pages were placed after it
// (storedPageSharesSheet), or where the open page's transparency group,
// carried from the source page, would draw what follows otherwise than the
// source page's own group on its form (pageGroupStays), the page is drawn
// as its form instead, and the form keeps the group.
QPDFObjectHandle openPageContents(ContextImpl& ctx);

}  // namespace pdfengine
