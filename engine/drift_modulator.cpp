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
        processBuffer (buffer, true);
    }

    void DriftModulator::processWithoutLanes (juce::AudioBuffer<float>& buffer) noexcept
    {
        processBuffer (buffer, false);
    }

    void DriftModulator::processBuffer (juce::AudioBuffer<float>& buffer, bool inPairs) noexcept
    {
        const auto channels = (std::size_t) std::min ((int) buffers.size(), buffer.getNumChannels());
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

            std::size_t ch = 0;
            if (inPairs)
                for (; ch + 2 <= channels; ch += 2)
                    run<Float4> (ch, data + ch, start, settings);
            for (; ch < channels; ++ch)
                run<float> (ch, data + ch, start, settings);
        }
    }

    namespace
    {
        // A value of each channel from ch on, in the lanes of T.
        template <typename T, typename PerChannel>
        T eachChannel (std::size_t ch, PerChannel&& valueOf) noexcept
        {
            const float values[2] { valueOf (ch), valueOf (ch + 1) };
            return Lanes<T>::load (values);
        }

        // Sample i of the channel (float) or of the pair (Float4) whose samples channels points to.
        template <typename T>
        T sampleAt (float* const* channels, int i) noexcept;

        template <>
        float sampleAt<float> (float* const* channels, int i) noexcept
        {
            return channels[0][i];
        }

        template <>
        Float4 sampleAt<Float4> (float* const* channels, int i) noexcept
        {
            return Float4::of (channels[0][i], channels[1][i], 0.0f, 0.0f);
        }

        void setSample (float* const* channels, int i, float x) noexcept
        {
            channels[0][i] = x;
        }

        void setSample (float* const* channels, int i, Float4 x) noexcept
        {
            alignas (16) float lanes[4];
            x.store (lanes);
            channels[0][i] = lanes[0];
            channels[1][i] = lanes[1];
        }

        // The line of one channel, or of each channel of a pair, read at one position.
        float readAt (const DelayLines<float>& lines, float position) noexcept
        {
            return readLinear (lines.samples, lines.length, position);
        }

        Float4 readAt (const DelayLines<Float4>& lines, Float4 position) noexcept
        {
            return readLinearTwo (lines.first, lines.second, lines.length, position);
        }

        // The wow and flutter sines of one channel, or of a pair: both channels' four arguments
        // fill one register.
        void sinesOf (float wowArg, float flutterArg, float& wowSine, float& flutterSine) noexcept
        {
            const auto sines = fastSin (Float4::of (wowArg, flutterArg, 0.0f, 0.0f));
            wowSine = sines.lane (0);
            flutterSine = sines.lane (1);
        }

        void sinesOf (Float4 wowArg, Float4 flutterArg, Float4& wowSine, Float4& flutterSine) noexcept
        {
            const auto args = interleaveLow (wowArg, flutterArg);
            if (allSet (lessThan (abs (args), Float4::broadcast (fastSinLimit))))
            {
                const auto sines = sineKernel (args);
                wowSine = evenLanes (sines);
                flutterSine = oddLanes (sines);
                return;
            }

            // Beyond the kernel a channel alone falls back to the library for both its sines, and
            // so does each channel of the pair.
            float firstWow, firstFlutter, secondWow, secondFlutter;
            sinesOf (wowArg.lane (0), flutterArg.lane (0), firstWow, firstFlutter);
            sinesOf (wowArg.lane (1), flutterArg.lane (1), secondWow, secondFlutter);
            wowSine = Float4::of (firstWow, secondWow, 0.0f, 0.0f);
            flutterSine = Float4::of (firstFlutter, secondFlutter, 0.0f, 0.0f);
        }
    } // namespace

    template <typename T>
    void DriftModulator::run (std::size_t ch, float* const* channels, int start, const Settings& settings) noexcept
    {
        using L = Lanes<T>;
        const auto sr = (float) sampleRate;
        const auto maxDelaySamples = (float) (bufferLength - 2);
        const auto lines = DelayLines<T>::at (buffers, writePos, ch);
        auto wowAt = L::load (&wowPhase[ch]);
        auto flutterAt = L::load (&flutterPhase[ch]);
        auto wander = L::load (&walk[ch]);
        auto generator = L::load (&rng[ch]);

        const auto wowOffset = eachChannel<T> (ch, [] (std::size_t c)
            { return c == 0 ? 0.0f : channelPhaseOffset; });
        const auto flutterOffset = 0.5f * wowOffset;
        // Each channel flutters 0.37 Hz faster than the one before, so the sides never move in step.
        const auto flutterRateOffset = eachChannel<T> (ch, [] (std::size_t c)
            { return 0.37f * (float) c; });
        auto flutterRate = std::numeric_limits<float>::quiet_NaN();
        auto flutterStep = splat<T> (0.0f);

        // Three passes over the stretch: the short recurrences first, then the sines and delays,
        // which depend on nothing from the sample before, then the lines. Split this way, the
        // processor overlaps the long sums of many samples instead of waiting on each in turn.
        T wanders[Settings::maxSamples], wowArgs[Settings::maxSamples], flutterArgs[Settings::maxSamples], delays[Settings::maxSamples];
        const auto n = settings.numSamples;

        for (int i = 0; i < n; ++i)
        {
            wander = limitTo (walkLeak * wander + walkStep * generator.bipolar(), -1.0f, 1.0f);
            wanders[i] = wander;

            wowAt = wowAt + settings.wowStep[i];
            wowAt = select (greaterThan (wowAt, splat<T> (twoPi)), wowAt - twoPi, wowAt);

            if (! (settings.flutterRate[i] == flutterRate))
            {
                flutterRate = settings.flutterRate[i];
                flutterStep = (flutterRate + flutterRateOffset) * twoPi / sr;
            }
            flutterAt = flutterAt + flutterStep;
            flutterAt = select (greaterThan (flutterAt, splat<T> (twoPi)), flutterAt - twoPi, flutterAt);

            wowArgs[i] = wowAt + wowOffset;
            flutterArgs[i] = flutterOffset + flutterAt;
        }

        for (int i = 0; i < n; ++i)
        {
            T wowSine, flutterSine;
            sinesOf (wowArgs[i], flutterArgs[i], wowSine, flutterSine);
            const auto delayMs = wowSine * settings.wowDepth[i] + baseDelayMs
                + flutterSine * settings.flutterDepth[i] + settings.drift[i] * wanders[i] * 2.5f;
            delays[i] = limitTo (sr * delayMs * 0.001f, 1.0f, maxDelaySamples);
        }

        for (int i = 0; i < n; ++i)
        {
            lines.put (finiteOrZero (sampleAt<T> (channels, start + i)));
            setSample (channels, start + i, finiteOrZero (readAt (lines, lines.writeIndex() - delays[i])));
            lines.advance (bufferLength);
        }

        L::store (&wowPhase[ch], wowAt);
        L::store (&flutterPhase[ch], flutterAt);
        L::store (&walk[ch], wander);
        L::store (&rng[ch], generator);
    }
} // namespace engine
