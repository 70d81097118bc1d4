/*
 * Sizes the reverb for a sample rate and channel count. Comb and allpass line lengths come from
 * fixed millisecond tables, and channels after the first are lengthened by a small spread. Every
 * line and damping state starts from zeros.
 */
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

        // Channel 0 keeps the table lengths, and every other channel adds 0.85 ms, so channels 1
        // and up share one set of lengths.
        float channelSpread (int channel) noexcept { return channel == 0 ? 0.0f : 0.85f; }

        int lengthInSamples (float lengthMs, double sampleRate) noexcept
        {
            // Truncates to whole samples and never goes below one: 43.7 ms at 44100 Hz is 1927.17,
            // so 1927 samples.
            return std::max (1, (int) ((double) lengthMs * sampleRate * 0.001));
        }
    } // namespace

    void DelayLine::resize (CombBank& bank, const std::array<int, CombBank::size>& lengths)
    {
        for (std::size_t k = 0; k < (std::size_t) CombBank::size; ++k)
        {
            bank.length[k] = std::max (1, lengths[k]);
            bank.lines[k].assign ((std::size_t) bank.length[k], 0.0f);
        }
        // Restarting the write indices and the damping state keeps stale loop history out of the
        // resized lines.
        bank.index = {};
        bank.store = {};
    }

    void DelayLine::resize (AllpassLine& line, int n)
    {
        line.buffer.assign ((std::size_t) std::max (1, n), 0.0f);
        line.index = 0;
    }

    int DecayReverb::combLength (int comb, int channel, double sampleRate) noexcept
    {
        // An index outside the tables yields a one-sample line.
        if (comb < 0 || comb >= numCombs)
            return 1;
        return lengthInSamples (combMs[comb] + channelSpread (channel), sampleRate);
    }

    int DecayReverb::allpassLength (int allpass, int channel, double sampleRate) noexcept
    {
        if (allpass < 0 || allpass >= numAllpasses)
            return 1;
        // Allpasses take a quarter of the spread, 0.2125 ms on channels after the first.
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
            std::array<int, numCombs> lengths {};
            for (int i = 0; i < numCombs; ++i)
                lengths[(std::size_t) i] = combLength (i, ch, sampleRate);
            DelayLine::resize (combs[(std::size_t) ch], lengths);
            for (int i = 0; i < numAllpasses; ++i)
                DelayLine::resize (allpasses[(std::size_t) ch][(std::size_t) i], allpassLength (i, ch, sampleRate));
        }
    }

} // namespace engine
