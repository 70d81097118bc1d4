#include "engine/decay_reverb.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        constexpr float combMs[DecayReverb::numCombs] { 43.7f, 57.1f, 71.9f, 89.3f };
        constexpr float allpassMs[DecayReverb::numAllpasses] { 6.7f, 11.3f };

        float channelSpread (int channel) noexcept { return channel == 0 ? 0.0f : 0.85f; }

        int lengthInSamples (float lengthMs, double sampleRate) noexcept
        {
            return std::max (1, (int) ((double) lengthMs * sampleRate * 0.001));
        }

        float limited (float x, float lo, float hi) noexcept
        {
            return x < lo ? lo : std::min (hi, x);
        }
    } // namespace

    float CombLine::process (float x, float feedback, float damp) noexcept
    {
        if (buffer.empty())
            return 0.0f;

        const auto v = buffer[(std::size_t) index];
        store = damp * store + (1.0f - damp) * v;
        buffer[(std::size_t) index] = finiteOrZero (feedback * store + x);
        index = (index + 1) % (int) buffer.size();
        return v;
    }

    float AllpassLine::process (float x, float gain) noexcept
    {
        if (buffer.empty())
            return -x;

        const auto v = buffer[(std::size_t) index];
        buffer[(std::size_t) index] = finiteOrZero (gain * v + x);
        index = (index + 1) % (int) buffer.size();
        return v - x;
    }

    void DelayLine::resize (CombLine& line, int n)
    {
        line.buffer.assign ((std::size_t) std::max (1, n), 0.0f);
        line.index = 0;
        line.store = 0.0f;
    }

    void DelayLine::resize (AllpassLine& line, int n)
    {
        line.buffer.assign ((std::size_t) std::max (1, n), 0.0f);
        line.index = 0;
    }

    int DecayReverb::combLength (int comb, int channel, double sampleRate) noexcept
    {
        if (comb < 0 || comb >= numCombs)
            return 1;
        return lengthInSamples (combMs[comb] + channelSpread (channel), sampleRate);
    }

    int DecayReverb::allpassLength (int allpass, int channel, double sampleRate) noexcept
    {
        if (allpass < 0 || allpass >= numAllpasses)
            return 1;
        return lengthInSamples (allpassMs[allpass] + channelSpread (channel) / 4.0f, sampleRate);
    }

    void DecayReverb::prepare (double newSampleRate, int numChannels)
    {
        sampleRate = usableSampleRate (newSampleRate);
        // The remembered damping coefficient belongs to the previous rate.
        dampingCoefficient = {};

        const auto channels = usableChannelCount (numChannels);
        combs.resize ((std::size_t) channels);
        allpasses.resize ((std::size_t) channels);

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < numCombs; ++i)
                DelayLine::resize (combs[(std::size_t) ch][(std::size_t) i], combLength (i, ch, sampleRate));
            for (int i = 0; i < numAllpasses; ++i)
                DelayLine::resize (allpasses[(std::size_t) ch][(std::size_t) i], allpassLength (i, ch, sampleRate));
        }
    }

    float DecayReverb::combFeedback (float decaySeconds) noexcept
    {
        const auto d = limited (finiteOrZero (decaySeconds), 0.2f, 20.0f);
        return limited ((d - 0.2f) / 19.8f * 0.52f + 0.38f, 0.15f, 0.94f);
    }

    float DecayReverb::dampingCutoff (float cutoffHz, double sampleRate) noexcept
    {
        return clampCutoff (limited (finiteOrZero (cutoffHz), 600.0f, 12000.0f), sampleRate);
    }

    float DecayReverb::allpassGain (float diffusion, float wow) noexcept
    {
        return limited (0.34f * finiteOrZero (diffusion) + 0.38f + 0.06f * finiteOrZero (wow), 0.35f, 0.78f);
    }

    float DecayReverb::process (int channel, float x, float decaySeconds, float cutoffHz, float diffusion, float wow) noexcept
    {
        if (! isValidChannel (channel, combs.size()))
            return x;

        const auto fb = combFeedback (decaySeconds);
        const auto sr = (float) sampleRate;
        const auto damp = dampingCoefficient.get (dampingCutoff (cutoffHz, sampleRate),
            [sr] (float hz)
            { return onePoleCoefficient (hz, sr); });
        const auto ag = allpassGain (diffusion, wow);
        const auto in = 0.36f * finiteOrZero (x);

        auto sum = 0.0f;
        for (auto& comb : combs[(std::size_t) channel])
            sum = sum + comb.process (in, fb, damp);

        auto s = 0.25f * sum;
        for (auto& allpass : allpasses[(std::size_t) channel])
            s = allpass.process (s, ag);

        return finiteOrZero (s);
    }
} // namespace engine
