#pragma once
// The budgets of decoded content that the reading of one source's content
// spends (ContentReadBudget, contentreadbudget.h), made on first need from the
// bytes the source takes as stored. Private to the page copy.

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"

namespace pdfengine {

// The budget of decoded content that the checks of `source` spend (made on
// first need: its size is then read).
ContentReadBudget& contentBudget(ContextImpl& ctx, ContentSource& source);
// The budget of decoded content that the reading of what resources the
// pages of `source` use spends.
ContentReadBudget& namesBudget(ContextImpl& ctx, ContentSource& source);

}  // namespace pdfengine
