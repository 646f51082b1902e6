/*
 * Affine matrix arithmetic in the six-entry PDF form, and a current transformation matrix with a
 * bounded save/restore stack.
 */
#include "pdfengine/output/graphicsstate.h"

#include "pdfengine/font/fonterrors.h"

namespace pdfengine {

// Applies a first, then b: a translation by 10 in x followed by a scale of 2 gives {2, 0, 0, 2,
// 20, 0}.
Matrix composeMatrices(const Matrix& a, const Matrix& b)
{
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

Point transformPoint(const Matrix& m, Point p)
{
    return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

void GraphicsState::reset()
{
    m_ctm = {1, 0, 0, 1, 0, 0};
    m_saved.clear();
}

void GraphicsState::save()
{
    if (m_saved.size() >= MaxDepth)
        throw Error(errc::GraphicsStack, "Graphics states are saved too deeply");
    m_saved.push_back(m_ctm);
}

void GraphicsState::restore()
{
    if (m_saved.empty())
        throw Error(errc::GraphicsStack, "restore without a matching save");
    m_ctm = m_saved.back();
    m_saved.pop_back();
}

const Matrix& GraphicsState::concat(const Matrix& m)
{
    // The new matrix goes first, as with the PDF cm operator, so it acts in the coordinates set up
    // so far.
    m_ctm = composeMatrices(m, m_ctm);
    return m_ctm;
}

}  // namespace pdfengine
