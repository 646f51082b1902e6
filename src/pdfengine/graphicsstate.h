#pragma once
// The current transformation matrix of a page as the engine's own calls change
// it (save, restore, translate, rotate), kept beside the content stream so
// that link rectangles can be given in user coordinates.

#include <array>
#include <vector>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

class GraphicsState {
public:
    static constexpr size_t MaxDepth = 28;  // the nesting PDF viewers are required to support

    void reset();
    const Matrix& ctm() const { return m_ctm; }
    size_t depth() const { return m_saved.size(); }
    void save();     // throws GraphicsStack beyond MaxDepth
    void restore();  // throws GraphicsStack without a matching save
    // Applies `m` (as the cm operator does) and answers it.
    const Matrix& concat(const Matrix& m);

private:
    Matrix m_ctm{1, 0, 0, 1, 0, 0};
    std::vector<Matrix> m_saved;
};

}  // namespace pdfengine
