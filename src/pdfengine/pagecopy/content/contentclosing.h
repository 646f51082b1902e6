#pragma once
// What a stretch of content leaves open (its q's, a text object, marked
// sequences, a path) and what closes content made of such stretches among
// other drawing. Private to the engine.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/Pipeline.hh>

#include "pdfengine/pagecopy/content/contentoperators.h"

namespace pdfengine {

// Reads a ContentEffect off the operators of a stretch.
class ContentEffectReader final : public ContentOperators {
public:
    bool apply(std::string_view op, std::uint32_t operands) override;
    bool leftAsFound() const override { return true; }
    const ContentEffect& effect() const { return m_effect; }

private:
    ContentEffect m_effect;
};

// What closes content made of stretches with given effects, among other
// drawing: "n" where a path is left unpainted, "ET" where a text object is
// left open, an EMC for each marked sequence and a Q for each q left open.
struct Closing {
    bool pathOpen = false;
    bool inText = false;
    std::int64_t marked = 0;
    std::int64_t saved = 0;

    // The bytes of its operators.
    std::uint64_t bytes() const;
    // Writes its operators to `to` a run at a time (never held whole), in
    // order; `to` is not finished.
    void write(Pipeline& to) const;
    std::string operators() const;
    auto operator<=>(const Closing&) const = default;
};

// What closes content made of stretches with `effects`, in order; nullopt
// where it cannot be closed: a stretch was not read to its end, readers
// stop drawing within it, or it restores more than it saved (it would undo
// the state of what draws it). An EMC that ends no sequence is passed over,
// as readers do.
std::optional<Closing> closingOf(const std::vector<ContentEffect>& effects);
// Its operators; nullopt also where they would take more than `maxBytes`.
std::optional<std::string> closingOf(const std::vector<ContentEffect>& effects, std::uint64_t maxBytes);

}  // namespace pdfengine
