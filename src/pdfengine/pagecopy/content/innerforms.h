#pragma once
// Inner forms of content streams that several pages of a source show
// differently (sharedstreams.h). Private to the page copy.

#include <memory>
#include <optional>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// The box that holds what every page showing `stream` as its one content
// shows of it, when pages show it differently (SharedContentStreams, found
// once per source) and it holds `crop`; nullopt otherwise.
std::optional<Rect> sharedContentBox(ContentSource& source, QPDFObjectHandle stream, const Rect& crop);
// Whether `stream` is named by the /Contents of one page of the source
// only (SharedContentStreams::namedByPages).
bool namedByOnePage(ContentSource& source, QPDFObjectHandle stream);

// The inner form of `stream`, the one content of page `info` that other
// pages show differently, for the output document: its data as stored, in
// the content's own space within `box`, with the page's resources. Made
// once for each /Resources the pages draw with. Null when the stream's
// filters cannot be copied, or when the stream has as many inner forms with
// other resources as are looked at.
const Placeable* contentForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle,
                             QPDFObjectHandle stream, SourcePageInfo& info, const Rect& box);

}  // namespace pdfengine
