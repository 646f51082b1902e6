/*
 * Converts CIE Lab to encoded sRGB. The constructor builds one matrix: Bradford adaptation from
 * the Lab white to D65, then XYZ to linear sRGB, with its rows scaled so that the white comes out
 * exactly (1, 1, 1). operator() undoes Lab's companding to get XYZ relative to that white, applies
 * the matrix, then sRGB-encodes and clamps each channel.
 */
#include "pdfengine/image/labcolour.h"

#include <algorithm>
#include <cmath>

namespace pdfengine::image {

namespace {

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

Vector times(const Matrix& m, const Vector& v)
{
    Vector r {};
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

Matrix times(const Matrix& a, const Matrix& b)
{
    Matrix r {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Matrix inverse(const Matrix& m)
{
    // Expanded along the first row; each entry of the inverse below is a cofactor over this value.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cofactor of (j, i), over the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    return r;
}

// XYZ (Y = 1) of a white given as CIE xy chromaticity.
Vector whiteOf(double x, double y)
{
    // For example, x 0.3127 and y 0.3290 give X ≈ 0.9505 and Z ≈ 1.0891.
    return {x / y, 1.0, (1.0 - x - y) / y};
}

// The inverse of Lab's cube-root companding.
double labInverse(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // At or below delta the cube gives way to a line that meets it at t = delta: 3·delta²·(2/29)
    // equals delta³.
    return t > delta ? t * t * t : 3.0 * delta * delta * (t - 4.0 / 29.0);
}

double srgbEncoded(double linear)
{
    // For example, linear 0.5 encodes to about 0.735; clamping clips colours outside sRGB.
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

LabToSrgb::LabToSrgb() : m_white(whiteOf(0.3457, 0.3585))
{
    const Matrix bradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Vector d65 = whiteOf(0.3127, 0.3290);
    const Vector from = times(bradford, m_white), to = times(bradford, d65);
    const Matrix scale = {{{to[0] / from[0], 0, 0}, {0, to[1] / from[1], 0}, {0, 0, to[2] / from[2]}}};
    // Each white goes into Bradford's cone space and each channel is scaled by the ratio of D65 to
    // the Lab white, so that adapt maps m_white onto D65.
    const Matrix adapt = times(inverse(bradford), times(scale, bradford));
    const Matrix xyzToSrgb = {{{3.2404542, -1.5371385, -0.4985314},
                               {-0.9692660, 1.8760108, 0.0415560},
                               {0.0556434, -0.2040259, 1.0572252}}};
    m_toLinearRgb = times(xyzToSrgb, adapt);
    // The published matrices carry seven digits: white is made exactly 1.
    const Vector whiteRgb = times(m_toLinearRgb, m_white);
    // Row i is divided by white's response in that channel.
    for (int i = 0; i < 3; ++i)
        for (double& v : m_toLinearRgb[i])
            v /= whiteRgb[i];
}

std::array<double, 3> LabToSrgb::operator()(double lightness, double a, double b) const
{
    // L* 100 gives fy = 1, and labInverse(1) = 1, so a* = b* = 0 yields m_white itself.
    const double fy = (lightness + 16.0) / 116.0;
    const Vector xyz = {m_white[0] * labInverse(fy + a / 500.0), m_white[1] * labInverse(fy),
                        m_white[2] * labInverse(fy - b / 200.0)};
    const Vector linear = times(m_toLinearRgb, xyz);
    return {srgbEncoded(linear[0]), srgbEncoded(linear[1]), srgbEncoded(linear[2])};
}

}  // namespace pdfengine::image
