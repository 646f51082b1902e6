#pragma once
// The graphics state a part of content leaves, as operators that set it
// again. Private to the engine.
//
// A part drawn as a form (joinedcontent.h) leaves nothing: the form's end
// restores the state. Where the part leaves state that the parts after it
// draw with (an open q, a matrix, a colour, a clip), the form is followed by
// the operators that set that state again, and the parts after it find the
// state the source gave them, the q's they restore too. That is done only
// where the state can be set again exactly; anything else (a text object or
// marked content left open, an unpainted path, a pattern colour, an
// unknown operator, a replay past its bound) is told as not replayable, and
// the page's parts are then joined.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/pagecopy/content/contentoperators.h"
#include "pdfengine/pagecopy/content/partcheck.h"

namespace pdfengine {

// What a part leaves, set again.
struct LeftState {
    // Operators that set again what the part leaves: what it set outside
    // any q it opened, then for each q it leaves open, "q" and what it set
    // within it. Empty when the part leaves the state as it found it, or
    // when the q's would pass the replay's bound (`saves`).
    std::string replay;
    // The q's the part leaves open.
    int savedOpen = 0;
    // Whether `replay` holds them, within the bound.
    bool saves = true;
    // The replay without its q's: the state the part leaves. Where nothing
    // after the part restores what came before it, the q's it leaves open
    // matter to nothing, and this sets the state again alone.
    std::string flatReplay;
    // Whether the part restores more than it saved: readers then do with
    // the rest of the page's content what they do after a Q that restores
    // nothing (poppler stops drawing it, MuPDF passes over the Q), and the
    // replays start with such a Q. Set again so only where no q is open
    // before the part (its Q's restore nothing in the source either).
    bool restoresBefore = false;
    // Whether the replay names resources of the page (a font, an extended
    // graphics state, a colour space).
    bool namesResources = false;
    // The matrix the replay concatenates to the current one (its cm's).
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
};

// Follows the operators of a part (through PartStateCheck) and records,
// for each q level open, the state-setting operators that last set each
// parameter; cm's, clips and extended graphics states are kept all, in
// order, and what was set before an extended graphics state stays before
// it. Nothing read is held
// beyond the replay's bound.
class LeftStateRecorder final : public ContentOperators {
public:
    // Bytes of replay at most (it goes into every page that draws the part);
    // its q's are counted apart (LeftState::saves).
    static constexpr std::size_t MaxReplay = 16 << 10;

    // `maxReplay`: the replay's bound, at most MaxReplay.
    explicit LeftStateRecorder(std::size_t maxReplay = MaxReplay) : m_maxReplay(std::min(maxReplay, MaxReplay)) {}

    bool readsOperands() const override { return true; }
    void operand(std::string_view raw) override;
    bool apply(std::string_view op, std::uint32_t operands) override;
    // Whether what the operators taken leave can be set again.
    bool leftAsFound() const override;
    // What the part leaves; nullopt where it cannot be set again.
    std::optional<LeftState> leftState() const;

private:
    // What is set within one q level. Each level holds only what was set
    // at it (the replay sets the levels in turn); a level closed by Q is
    // kept, emptied, for the next q, so that neither q nor a setting
    // allocates once the levels have grown to the part's depth. The q's
    // opened above a level with nothing set yet are counted on it: levels
    // are made only for what is set, so a part of a million q's holds one.
    struct Level {
        std::size_t emptyAbove = 0;                   // q's above it with nothing set
        std::string ordered;                          // cm's and clips, in order
        std::array<std::string, static_cast<std::size_t>(StateSlot::None)> slots;  // the last setting of each
        std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};  // from the part's start
        bool namesResources = false;                     // whether what it set names a resource
        std::size_t size() const;                        // bytes of replay
    };
    // An operand of the operator to come, as bytes of m_operandText.
    struct Operand {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    // Takes `op` with the operands (`operands` as readers count them); false
    // where what it sets cannot be set again.
    bool record(std::string_view op, std::uint32_t operands);
    // Makes the operands and `op` (or `pieces`, joined) the last setting of
    // `slot`; false once the replay passes its bound.
    bool set(StateSlot slot, std::string_view op);
    bool setText(StateSlot slot, std::initializer_list<std::string_view> pieces);
    // Makes `op` the colour space of strokes (`stroke`) or fills, whose
    // colour it sets to the space's first.
    bool setSpace(bool stroke, std::string_view op);
    // Appends `pieces` to what the current level sets in order; false once
    // the replay passes its bound.
    bool setInOrder(std::initializer_list<std::string_view> pieces);
    // The level the next setting goes to (made where the q's above the
    // last made level had nothing set).
    Level& current();
    std::string_view operandAt(std::size_t i) const;
    // The operands, each followed by a space.
    std::string_view operandText() const { return m_operandText; }

    std::size_t m_maxReplay;
    std::vector<Level> m_levels{Level()};  // [0, m_top] are open, each with the q's above it
    std::size_t m_top = 0;
    std::size_t m_depth = 0;  // the q's open
    std::vector<Operand> m_operands;
    std::string m_operandText;
    std::size_t m_operandBytes = 0;
    std::size_t m_bytes = 0;  // of the replay
    std::string m_path;  // the path being built, as its operators
    std::string m_clip;  // W or W* met since the path began
    bool m_pathOpen = false;
    bool m_inText = false;
    int m_marked = 0;
    bool m_replayable = true;
    bool m_restoresBefore = false;  // a Q met with none of the part's q's open
};

// The state decoded content `text` leaves (LeftStateRecorder), its replay
// at most `maxReplay` bytes.
std::optional<LeftState> leftStateOf(std::string_view text, std::size_t maxReplay = LeftStateRecorder::MaxReplay);

}  // namespace pdfengine
