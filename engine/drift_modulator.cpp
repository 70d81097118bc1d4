#include "engine/drift_modulator.h"

#include "engine/sample_rate.h"
#include "engine/primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{
    namespace
    {
        // 120 ms of line: the longest delay the modulation can reach is about 15 ms.
        constexpr double lineSeconds = 0.12;
        constexpr double wowRampSeconds = 0.08;
        constexpr double flutterRampSeconds = 0.05;
        constexpr double driftRampSeconds = 0.1;

        constexpr float baseDelayMs = 8.0f;
        constexpr float walkLeak = 0.9995f;
        constexpr float walkStep = 0.0007f;

        // Channels after the first run their wow a little out of phase (0.225 pi), so a
        // stereo image wanders instead of the whole signal moving as one.
        constexpr float channelPhaseOffset = 0.70685834f;
    } // namespace

    void DriftModulator::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        bufferLength = (int) std::ceil (lineSeconds * sampleRate);

        const auto channels = (std::size_t) usableChannelCount (numChannels);
        buffers.resize (channels);
        for (auto& line : buffers)
            line.assign ((std::size_t) bufferLength, 0.0f);

        writePos.assign (channels, 0);
        wowPhase.assign (channels, 0.0f);
        flutterPhase.assign (channels, 0.0f);
        walk.assign (channels, 0.0f);
        rng.resize (channels);
        for (std::size_t i = 0; i < channels; ++i)
            rng[i] = seedFor ((int) i, seeds::driftMul, seeds::driftAdd);

        wow.reset (sampleRate, wowRampSeconds);
        wow.setCurrentAndTargetValue (0.0f);
        flutter.reset (sampleRate, flutterRampSeconds);
        flutter.setCurrentAndTargetValue (0.0f);
        drift.reset (sampleRate, driftRampSeconds);
        drift.setCurrentAndTargetValue (0.0f);
    }

    void DriftModulator::setTargets (float newWow, float newFlutter, float newDrift) noexcept
    {
        wow.setTargetValue (clamp01 (newWow));
        flutter.setTargetValue (clamp01 (newFlutter));
        drift.setTargetValue (clamp01 (newDrift));
    }

    // The smoothed settings of a stretch of samples, and what the modulation makes of them: every
    // channel of a sample sees the same ones, so they are stepped and worked out once and read by
    // each channel (or pair) in turn.
    struct DriftModulator::Settings
    {
        static constexpr int maxSamples = 64;

        int numSamples = 0;
        float wowStep[maxSamples]; // phase increment of the wow
        float wowDepth[maxSamples];
        float flutterRate[maxSamples]; // Hz, before the per-channel offset
        float flutterDepth[maxSamples];
        float drift[maxSamples];
    };

    void DriftModulator::process (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, true);
    }

    void DriftModulator::processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept
    {
        run (buffer, false);
    }

    void DriftModulator::run (juce::AudioBuffer<float>& buffer, bool inPairs) noexcept
    {
        const auto channels = std::min ((int) buffers.size(), buffer.getNumChannels());
        const auto numSamples = buffer.getNumSamples();
        auto* const* data = buffer.getArrayOfWritePointers();

        const auto sr = (float) sampleRate;
        Settings settings;

        // At rest the targets hold still, and so does all that follows from them.
        auto lastWow = std::numeric_limits<float>::quiet_NaN();
        auto lastFlutter = lastWow, lastDrift = lastWow;
        float wowStep = 0.0f, wowDepth = 0.0f, flutterRate = 0.0f, flutterDepth = 0.0f;

        for (int start = 0; start < numSamples; start += Settings::maxSamples)
        {
            settings.numSamples = std::min (Settings::maxSamples, numSamples - start);
            for (int i = 0; i < settings.numSamples; ++i)
            {
                const auto w = wow.getNextValue();
                const auto f = flutter.getNextValue();
                const auto d = drift.getNextValue();
                if (! (w == lastWow && f == lastFlutter && d == lastDrift))
                {
                    wowStep = (0.65f * w + 0.05f) * twoPi / sr;
                    wowDepth = 3.2f * w + 0.25f + 0.85f * d;
                    flutterRate = 6.0f * f + 3.0f;
                    flutterDepth = 0.45f * f;
                    lastWow = w;
                    lastFlutter = f;
                    lastDrift = d;
                }
                settings.wowStep[i] = wowStep;
                settings.wowDepth[i] = wowDepth;
                settings.flutterRate[i] = flutterRate;
                settings.flutterDepth[i] = flutterDepth;
                settings.drift[i] = d;
            }

            int ch = 0;
            if (inPairs)
                for (; ch + 2 <= channels; ch += 2)
                    runPair (ch, data[ch] + start, data[ch + 1] + start, settings);
            for (; ch < channels; ++ch)
                runChannel (ch, data[ch] + start, settings);
        }
    }

    void DriftModulator::runChannel (int ch, float* samples, const Settings& settings) noexcept
    {
        const auto c = (std::size_t) ch;
        const auto sr = (float) sampleRate;
        const auto maxDelaySamples = (float) (bufferLength - 2);
        auto* const line = buffers[c].data();
        auto pos = writePos[c];
        auto wowAt = wowPhase[c];
        auto flutterAt = flutterPhase[c];
        auto wander = walk[c];
        auto state = rng[c];
        const auto off = ch == 0 ? 0.0f : channelPhaseOffset;

        for (int i = 0; i < settings.numSamples; ++i)
        {
            const auto d = settings.drift[i];

            line[pos] = finiteOrZero (samples[i]);

            const auto r = randomBipolar (state);
            wander = walkLeak * wander + walkStep * r;
            wander = wander < -1.0f ? -1.0f : (wander < 1.0f ? wander : 1.0f);

            wowAt = wowAt + settings.wowStep[i];
            if (wowAt > twoPi)
                wowAt -= twoPi;

            flutterAt = flutterAt + (settings.flutterRate[i] + 0.37f * (float) ch) * twoPi / sr;
            if (flutterAt > twoPi)
                flutterAt -= twoPi;

            const auto sines = fastSin (Float4::of (wowAt + off, 0.5f * off + flutterAt, 0.0f, 0.0f));
            const auto delayMs = sines.lane (0) * settings.wowDepth[i] + baseDelayMs
                + sines.lane (1) * settings.flutterDepth[i] + d * wander * 2.5f;

            auto delaySamples = sr * delayMs * 0.001f;
            delaySamples = delaySamples < 1.0f ? 1.0f : (delaySamples < maxDelaySamples ? delaySamples : maxDelaySamples);

            samples[i] = finiteOrZero (readLinear (line, bufferLength, (float) pos - delaySamples));
            pos = pos + 1 < bufferLength ? pos + 1 : 0;
        }

        writePos[c] = pos;
        wowPhase[c] = wowAt;
        flutterPhase[c] = flutterAt;
        walk[c] = wander;
        rng[c] = state;
    }

    namespace
    {
        // What one channel alone computes when an argument lies beyond the sine kernel: each
        // channel's pair of sines falls back to the library on its own.
        Float4 sinesOneChannelAtATime (Float4 wowArg, Float4 flutterArg) noexcept
        {
            const auto first = fastSin (Float4::of (wowArg.lane (0), flutterArg.lane (0), 0.0f, 0.0f));
            const auto second = fastSin (Float4::of (wowArg.lane (1), flutterArg.lane (1), 0.0f, 0.0f));
            return Float4::of (first.lane (0), first.lane (1), second.lane (0), second.lane (1));
        }
    } // namespace

    void DriftModulator::runPair (int first, float* firstSamples, float* secondSamples, const Settings& settings) noexcept
    {
        const auto c = (std::size_t) first;
        const auto splat = [] (float value)
        { return Float4::broadcast (value); };

        const auto sr = (float) sampleRate;
        const auto maxDelaySamples = splat ((float) (bufferLength - 2));
        const auto one = splat (1.0f);
        auto* const firstLine = buffers[c].data();
        auto* const secondLine = buffers[c + 1].data();

        auto firstPos = writePos[c];
        auto secondPos = writePos[c + 1];
        auto wowAt = Float4::loadTwo (&wowPhase[c]);
        auto flutterAt = Float4::loadTwo (&flutterPhase[c]);
        auto wander = Float4::loadTwo (&walk[c]);
        auto state = Random4::loadTwo (&rng[c]);

        const auto firstOff = first == 0 ? 0.0f : channelPhaseOffset;
        const auto wowOff = Float4::of (firstOff, channelPhaseOffset, 0.0f, 0.0f);
        const auto flutterOff = Float4::of (0.5f * firstOff, 0.5f * channelPhaseOffset, 0.0f, 0.0f);
        const auto channelStep = Float4::of (0.37f * (float) first, 0.37f * (float) (first + 1), 0.0f, 0.0f);
        auto flutterRate = std::numeric_limits<float>::quiet_NaN();
        auto flutterStep = splat (0.0f);

        // Three passes over the stretch: the short recurrences first, then the sines and delays,
        // which depend on nothing from the sample before, then the lines. Split this way, the
        // processor overlaps the long sums of many samples instead of waiting on each in turn.
        alignas (16) float sineArgs[Settings::maxSamples * 4];
        alignas (16) float wanders[Settings::maxSamples * 4];
        alignas (16) float delays[Settings::maxSamples * 4];
        const auto n = settings.numSamples;

        for (int i = 0; i < n; ++i)
        {
            const auto r = state.bipolar();
            wander = splat (walkLeak) * wander + splat (walkStep) * r;
            wander = select (lessThan (wander, splat (-1.0f)), splat (-1.0f), select (lessThan (wander, one), wander, one));
            wander.store (wanders + 4 * i);

            wowAt = wowAt + splat (settings.wowStep[i]);
            wowAt = select (greaterThan (wowAt, splat (twoPi)), wowAt - splat (twoPi), wowAt);

            if (! (settings.flutterRate[i] == flutterRate))
            {
                flutterRate = settings.flutterRate[i];
                flutterStep = (splat (flutterRate) + channelStep) * splat (twoPi) / splat (sr);
            }
            flutterAt = flutterAt + flutterStep;
            flutterAt = select (greaterThan (flutterAt, splat (twoPi)), flutterAt - splat (twoPi), flutterAt);

            // Wow and flutter of both channels fill the four lanes of one sine.
            interleaveLow (wowAt + wowOff, flutterOff + flutterAt).store (sineArgs + 4 * i);
        }

        for (int i = 0; i < n; ++i)
        {
            const auto args = Float4::load (sineArgs + 4 * i);
            const auto sines = allSet (lessThan (abs (args), splat (fastSinLimit)))
                ? sineKernel (args)
                : sinesOneChannelAtATime (evenLanes (args), oddLanes (args));

            const auto delayMs = evenLanes (sines) * splat (settings.wowDepth[i]) + splat (baseDelayMs)
                + oddLanes (sines) * splat (settings.flutterDepth[i]) + splat (settings.drift[i]) * Float4::load (wanders + 4 * i) * splat (2.5f);

            auto delaySamples = splat (sr) * delayMs * splat (0.001f);
            delaySamples = select (lessThan (delaySamples, one), one, select (lessThan (delaySamples, maxDelaySamples), delaySamples, maxDelaySamples));
            delaySamples.store (delays + 4 * i);
        }

        for (int i = 0; i < n; ++i)
        {
            firstLine[firstPos] = finiteOrZero (firstSamples[i]);
            secondLine[secondPos] = finiteOrZero (secondSamples[i]);

            const auto positions = Float4::of ((float) firstPos, (float) secondPos, 0.0f, 0.0f);
            const auto out = finiteOrZero (readLinearTwo (firstLine, secondLine, bufferLength, positions - Float4::load (delays + 4 * i)));

            alignas (16) float lanes[4];
            out.store (lanes);
            firstSamples[i] = lanes[0];
            secondSamples[i] = lanes[1];
            firstPos = firstPos + 1 < bufferLength ? firstPos + 1 : 0;
            secondPos = secondPos + 1 < bufferLength ? secondPos + 1 : 0;
        }

        writePos[c] = firstPos;
        writePos[c + 1] = secondPos;
        wowAt.storeTwo (&wowPhase[c]);
        flutterAt.storeTwo (&flutterPhase[c]);
        wander.storeTwo (&walk[c]);
        state.storeTwo (&rng[c]);
    }
} // namespace engine
