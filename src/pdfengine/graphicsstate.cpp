/*
 * Tracks the current transformation matrix with a save stack bounded by MaxDepth; reset returns to
 * the identity and drops every saved state.
 */
#include "pdfengine/graphicsstate.h"

#include "pdfengine/font/fonterrors.h"

namespace pdfengine {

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
    // Passes m first and the current CTM second, the order the header gives cm semantics for.
    m_ctm = composeMatrices(m, m_ctm);
    return m_ctm;
}

}  // namespace pdfengine
