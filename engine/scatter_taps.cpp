#include "engine/scatter_taps.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void ScatterTaps::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        bufferLength = (int) std::ceil (1.1 * sampleRate);

        const auto channels = usableChannelCount (numChannels);
        buffers.resize ((std::size_t) channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);
        writePos.assign ((std::size_t) channels, 0);

        rng.resize ((std::size_t) channels);
        for (int i = 0; i < channels; ++i)
            rng[(std::size_t) i] = seedFor (i, seeds::scatterMul, seeds::scatterAdd);
    }

    float ScatterTaps::process (int channel, float x, float scatter, float jitter, float memoryLevel) noexcept
    {
        if (! isValidChannel (channel, buffers.size()))
            return x;

        const auto index = (std::size_t) channel;
        auto& line = buffers[index];
        auto& write = writePos[index];
        auto& state = rng[index];

        // The line keeps only finite samples; a non-finite input still makes this sample's
        // result non-finite, and so 0, below.
        line[(std::size_t) write] = finiteOrZero (x);

        const auto n = clamp01 (finiteOrZero (scatter));
        const auto p = clamp01 (finiteOrZero (jitter));
        const auto r = clamp01 (finiteOrZero (memoryLevel));

        // 240 ms with no scatter down to 28 ms at full scatter.
        const auto sr = (float) sampleRate;
        const auto base = (240.0f - 212.0f * n) * sr * 0.001f;
        const auto j = base * p * 0.95f;

        // Four draws every sample whatever the settings, so the sequence never depends on them.
        const auto r1 = randomBipolar (state);
        const auto r2 = randomBipolar (state);
        const auto r3 = randomBipolar (state);
        const auto r4 = randomBipolar (state);

        const auto d1 = r1 * j + base;
        const auto d2 = r2 * j * 1.7f + 1.71f * base;
        const auto d3 = r3 * j * 2.2f + 2.43f * base;

        const auto sign = (2.0f * r - 1.0f) > r4 ? -1.0f : 1.0f;

        const auto w = (float) write;
        const auto tap1 = readLinear (line, w - sign * d1);
        const auto tap2 = readLinear (line, w - d2);
        const auto tap3 = readLinear (line, w - sign * d3);

        write = (write + 1) % bufferLength;

        auto m = 0.1f * r + 0.48f * n;
        m = m < 0.0f ? 0.0f : std::min (0.62f, m);

        return finiteOrZero ((1.0f - m) * x + m * ((tap1 + tap2 + tap3) / 3.0f));
    }
} // namespace engine
