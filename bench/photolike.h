#pragma once
// Photo-like pictures for the image benchmarks: what a camera's JPEG holds,
// not a flat or synthetic picture whose coded data is unlike a photo's (a
// gradient codes to a few bits a block, white noise to every coefficient).
//
// A landscape under a sky: clouds of fractal noise, a ridge of far hazy
// mountains, and ground whose regions (grass, forest, earth, rock, water)
// and their shading come from noise of a coarse grain, each region with a
// fine texture of its own (leaves, stones, blades of grass) whose grain
// grows towards the camera. Value noise summed over octaves has the 1/f
// spectrum of natural images, and region borders give edges at every
// scale. The whole is softened a little, as a lens does, and given a
// camera sensor's noise (stronger in the dark). At 4000 x 3000 and quality
// 92 such a picture codes to about 3.8 MB, as a 12-megapixel photo does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tamvero::bench {

struct PhotoLikePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top-down, 3 bytes a pixel
};

namespace photolike_detail {

// Value noise: a lattice of random values, bilinearly interpolated, with a
// smooth step between lattice points; octaves of it summed with amplitudes
// that halve as the grain halves (a 1/f spectrum).
class ValueNoise {
public:
    explicit ValueNoise(unsigned seed) : m_values(Size * Size)
    {
        std::minstd_rand random(seed);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (float& v : m_values)
            v = value(random);
    }
    float at(float x, float y) const
    {
        const float fx = std::floor(x), fy = std::floor(y);
        const float tx = smooth(x - fx), ty = smooth(y - fy);
        const unsigned ix = unsigned(int(fx)) & Mask, iy = unsigned(int(fy)) & Mask;
        const unsigned jx = (ix + 1) & Mask, jy = (iy + 1) & Mask;
        const float top = lerp(m_values[iy * Size + ix], m_values[iy * Size + jx], tx);
        const float bottom = lerp(m_values[jy * Size + ix], m_values[jy * Size + jx], tx);
        return lerp(top, bottom, ty);
    }
    // Octaves from a grain of `scale` pixels down.
    float fractal(float x, float y, float scale, int octaves) const
    {
        float sum = 0, amplitude = 1, frequency = 1.0f / scale;
        for (int i = 0; i < octaves; ++i) {
            sum += amplitude * at(x * frequency + float(i) * 17.3f, y * frequency - float(i) * 29.1f);
            amplitude *= 0.5f;
            frequency *= 2.0f;
        }
        return sum;
    }

private:
    static constexpr unsigned Size = 512, Mask = Size - 1;
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    static float lerp(float a, float b, float t) { return a + (b - a) * t; }
    std::vector<float> m_values;
};

// A colour between two, by t in [0, 1].
inline void mix(const float* a, const float* b, float t, float* out)
{
    t = std::clamp(t, 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c)
        out[c] = a[c] + (b[c] - a[c]) * t;
}

}  // namespace photolike_detail

inline PhotoLikePicture photoLike(int width, int height, unsigned seed)
{
    using namespace photolike_detail;
    const ValueNoise noise(seed), detail(seed * 31u + 7u);
    const float w = float(width), h = float(height);
    const float scale = w / 4000.0f;  // grains are set for a 4000-pixel width
    const float shift = float(seed % 97) * 301.0f;

    static const float skyHigh[3] = {70, 120, 200}, skyLow[3] = {175, 200, 225}, cloud[3] = {235, 235, 240};
    static const float far[3] = {105, 120, 145}, farLit[3] = {150, 160, 175};
    static const float grass[3] = {95, 130, 50}, forest[3] = {35, 60, 30}, earth[3] = {120, 95, 65},
                       rock[3] = {140, 135, 125}, water[3] = {50, 80, 110};

    std::vector<float> picture(std::size_t(width) * std::size_t(height) * 3);
    std::vector<float> ridge(static_cast<std::size_t>(width));
    std::vector<float> hills(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const float fx = float(x) + shift;
        ridge[std::size_t(x)] = h * (0.30f + 0.10f * noise.fractal(fx, 11.0f, 900.0f * scale, 7));
        hills[std::size_t(x)] = h * (0.45f + 0.06f * noise.fractal(fx, 97.0f, 600.0f * scale, 6));
    }
    for (int y = 0; y < height; ++y) {
        const float fy = float(y);
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + shift;
            float* out = &picture[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (fy < ridge[std::size_t(x)]) {
                // Sky: a gradient with soft clouds.
                mix(skyHigh, skyLow, fy / (0.45f * h), out);
                const float c = noise.fractal(fx * 0.5f, fy * 1.6f, 500.0f * scale, 6);
                mix(out, cloud, (c - 0.1f) * 1.8f, out);
            } else if (fy < hills[std::size_t(x)]) {
                // Far mountains: hazy, lit on one side, a little rock grain.
                const float lit = noise.fractal(fx, fy, 120.0f * scale, 5);
                mix(far, farLit, 0.5f + lit, out);
                const float grain = 10.0f * detail.fractal(fx, fy, 6.0f * scale, 3);
                for (int c = 0; c < 3; ++c)
                    out[c] += grain;
            } else {
                // The ground comes nearer towards the bottom: its grain grows.
                const float depth = 0.35f + 1.3f * (fy - hills[std::size_t(x)]) / h;
                const float region = noise.fractal(fx * 0.7f + 5000.0f, fy * 1.8f, 700.0f * scale, 5);
                const float kind = noise.fractal(fx + 9000.0f, fy * 1.5f, 350.0f * scale, 4);
                float base[3];
                if (region < -0.35f) {
                    mix(water, skyLow, 0.3f + 0.3f * detail.fractal(fx * 0.2f, fy * 3.0f, 40.0f * scale, 3), base);
                } else if (region < 0.15f) {
                    mix(grass, earth, 0.5f + kind * 1.5f, base);
                } else if (region < 0.45f) {
                    mix(forest, grass, 0.3f + kind, base);
                } else {
                    mix(rock, earth, 0.5f + kind, base);
                }
                // Shading of the land's shape, then leaves, stones and blades
                // of grass: noise of a fine grain, stronger in forest, and a
                // coarser grain nearer the camera.
                const float shade = 1.0f + 0.35f * noise.fractal(fx + 300.0f, fy, 90.0f * scale, 5);
                const float strength = region < -0.35f ? 14.0f : region < 0.15f ? 40.0f : region < 0.45f ? 60.0f : 46.0f;
                const float nearness = std::clamp(depth - 0.35f, 0.0f, 1.0f);
                const float texture = strength * ((1.0f - 0.5f * nearness) * detail.fractal(fx, fy, 4.0f * scale, 3) +
                                                  nearness * detail.fractal(fx + 700.0f, fy, 14.0f * scale, 3));
                for (int c = 0; c < 3; ++c)
                    out[c] = base[c] * shade + texture * (0.6f + 0.2f * float(c == 1));
            }
        }
    }

    // The lens: a [1 2 1] / 4 blur across and down.
    std::vector<float> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        float* line = &picture[std::size_t(y) * std::size_t(width) * 3];
        std::copy(line, line + row.size(), row.begin());
        for (std::size_t i = 3; i + 3 < row.size(); ++i)
            line[i] = (row[i - 3] + 2 * row[i] + row[i + 3]) * 0.25f;
    }
    std::vector<float> above(static_cast<std::size_t>(width) * 3);
    std::vector<float> current(above.size());
    std::copy(picture.begin(), picture.begin() + std::ptrdiff_t(above.size()), above.begin());
    for (int y = 1; y + 1 < height; ++y) {
        float* line = &picture[std::size_t(y) * std::size_t(width) * 3];
        std::copy(line, line + current.size(), current.begin());
        const float* down = line + std::size_t(width) * 3;
        for (std::size_t i = 0; i < current.size(); ++i)
            line[i] = (above[i] + 2 * current[i] + down[i]) * 0.25f;
        above.swap(current);
    }

    // The sensor: noise shared by the channels (luma) and a weaker one of
    // each, stronger in the dark, as a camera at a moderate ISO gives.
    PhotoLikePicture result {width, height, std::vector<std::uint8_t>(picture.size())};
    std::minstd_rand random(seed * 7919u + 13u);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (std::size_t at = 0; at < picture.size(); at += 3) {
        const float* in = &picture[at];
        const float level = (in[0] + in[1] + in[2]) / 765.0f;
        const float strength = 4.0f * (1.4f - 0.6f * std::clamp(level, 0.0f, 1.0f));
        const float shared = gauss(random) * strength;
        for (std::size_t c = 0; c < 3; ++c) {
            const float v = in[c] + shared + 0.5f * strength * gauss(random);
            result.rgb[at + c] = std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
        }
    }
    return result;
}

}  // namespace tamvero::bench
