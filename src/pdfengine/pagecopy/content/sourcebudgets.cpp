// A source's budgets of content read: made on first need from the bytes the
// source takes as stored (or the Context's own bound, where it sets one).
#include "pdfengine/pagecopy/content/sourcebudgets.h"

#include <algorithm>
#include <cstdint>

namespace pdfengine {

namespace {

// The bytes `source` takes as stored.
std::uint64_t storedSize(ContentSource& source)
{
    const qpdf_offset_t at = source.input->tell();
    source.input->seek(0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::max<qpdf_offset_t>(source.input->tell(), 0));
    source.input->seek(at, SEEK_SET);
    return size;
}

}  // namespace

// The budget of decoded content that the checks of `source` spend (made on
// first need: its size is then read).
ContentReadBudget& contentBudget(ContextImpl& ctx, ContentSource& source)
{
    if (!source.contentBudget)
        source.contentBudget = ctx.sourceContentBudget ? ContentReadBudget(ctx.sourceContentBudget)
                                                       : ContentReadBudget::forSource(storedSize(source));
    return *source.contentBudget;
}

// The budget of decoded content that the reading of what resources the
// pages of `source` use spends.
ContentReadBudget& namesBudget(ContextImpl& ctx, ContentSource& source)
{
    if (!source.namesBudget)
        source.namesBudget = ctx.sourceContentBudget ? ContentReadBudget(ctx.sourceContentBudget)
                                                     : ContentReadBudget::forResourceUse(storedSize(source));
    return *source.namesBudget;
}

}  // namespace pdfengine
