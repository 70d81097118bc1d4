// The order the blocks run in, what each is given, and the mixing between stages.
#include "engine/engine.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <cmath>
#include <type_traits>

namespace engine
{
    // The smoothed settings of one sample frame, as the per-sample chain reads them.
    struct FrameSettings
    {
        float memoryMs, memoryLevel, feedback, toneHz, scatter, scatterJitter, erosion, instability, weight, diffusion, decaySeconds;
    };

    // What the chain mixes with besides the smoothed settings: fixed for a block. The wow target
    // reaches the reverb unsmoothed, where it opens the allpass gain a little.
    struct ChainMix
    {
        float inputInVoices, voicesInMix, drive, reverbAllpassWow;
    };

    namespace
    {
        // The wet chain of one channel, one sample at a time:
        //
        //   in + feedback -> memory delay -> scatter taps -> tone filter = toned -> reverb = verb
        //   space   = verb (more with diffusion) + toned
        //   voiceIn = space (more with memory level) + in (more with Quarrow) -> pitch voices = voices
        //   mixed   = voices (more with Quarrow and ghost) + space (more with memory level)
        //   mixed -> degrader -> drop-out gain -> drive, soft limit = wet -> feedback (next sample)
        //
        // Each weight is a base plus a slope times the setting it follows.
        constexpr float reverbInSpaceBase = 0.48f;
        constexpr float reverbInSpacePerDiffusion = 0.34f;
        constexpr float tonedInSpace = 0.66f;

        constexpr float spaceInVoicesBase = 0.42f;
        constexpr float spaceInVoicesPerMemoryLevel = 0.18f;
        constexpr float inputInVoicesBase = 0.34f;
        constexpr float inputInVoicesPerQuarrow = 0.26f;

        constexpr float voicesInMixBase = 0.66f;
        constexpr float voicesInMixPerQuarrow = 0.48f;
        constexpr float voicesInMixPerGhost = 0.3f;
        constexpr float spaceInMixBase = 0.5f;
        constexpr float spaceInMixPerMemoryLevel = 0.42f;

        // The drive's soft limit stays just below full scale.
        constexpr float wetCeiling = 0.98f;

        // The stereo blend of the wet signal (blendStereo).
        constexpr float ownSideInBlend = 0.88f;
        constexpr float otherSideInBlend = 0.12f;

        int scratchSamplesFor (int blockSize)
        {
            return juce::jmax (1, blockSize + blockSize / 4);
        }

        // Every smoothed target from one snapshot: at once (after a prepare) or as a ramp.
        void setSmootherTargets (SmootherBank& bank, const ParameterSnapshot& snapshot, const MacroTargets& targets, bool atOnce)
        {
            const auto set = [atOnce] (SmootherBank::Smoother& smoother, float value)
            {
                if (atOnce)
                    smoother.setCurrentAndTargetValue (value);
                else
                    smoother.setTargetValue (value);
            };

            set (bank.memoryMs, snapshot.memoryMs);
            set (bank.memoryLevel, targets.memoryLevel);
            set (bank.feedback, targets.feedback);
            set (bank.toneHz, targets.toneHz);
            set (bank.scatter, targets.scatter);
            set (bank.scatterJitter, targets.scatterJitter);
            set (bank.erosion, targets.erosion);
            set (bank.instability, targets.instability);
            set (bank.weight, targets.weight);
            set (bank.diffusion, targets.diffusion);
            set (bank.decaySeconds, snapshot.decaySeconds);
            set (bank.active, snapshot.bypass ? 0.0f : 1.0f);
        }

        // Steps every smoother of the chain by one frame, in member order.
        BRIMVALE_ALWAYS_INLINE inline FrameSettings nextSettings (SmootherBank& bank) noexcept
        {
            FrameSettings settings;
            settings.memoryMs = bank.memoryMs.getNextValue();
            settings.memoryLevel = bank.memoryLevel.getNextValue();
            settings.feedback = bank.feedback.getNextValue();
            settings.toneHz = bank.toneHz.getNextValue();
            settings.scatter = bank.scatter.getNextValue();
            settings.scatterJitter = bank.scatterJitter.getNextValue();
            settings.erosion = bank.erosion.getNextValue();
            settings.instability = bank.instability.getNextValue();
            settings.weight = bank.weight.getNextValue();
            settings.diffusion = bank.diffusion.getNextValue();
            settings.decaySeconds = bank.decaySeconds.getNextValue();
            return settings;
        }

        // What nextSettings gives on every frame once no smoother ramps: each target.
        FrameSettings heldSettings (const SmootherBank& bank) noexcept
        {
            return { bank.memoryMs.getTargetValue(),
                bank.memoryLevel.getTargetValue(),
                bank.feedback.getTargetValue(),
                bank.toneHz.getTargetValue(),
                bank.scatter.getTargetValue(),
                bank.scatterJitter.getTargetValue(),
                bank.erosion.getTargetValue(),
                bank.instability.getTargetValue(),
                bank.weight.getTargetValue(),
                bank.diffusion.getTargetValue(),
                bank.decaySeconds.getTargetValue() };
        }

        // The bypass fade is stepped apart from the chain, so it does not count here.
        bool anyRamping (const SmootherBank& bank) noexcept
        {
            return bank.memoryMs.isSmoothing() || bank.memoryLevel.isSmoothing() || bank.feedback.isSmoothing()
                || bank.toneHz.isSmoothing() || bank.scatter.isSmoothing() || bank.scatterJitter.isSmoothing()
                || bank.erosion.isSmoothing() || bank.instability.isSmoothing() || bank.weight.isSmoothing()
                || bank.diffusion.isSmoothing() || bank.decaySeconds.isSmoothing();
        }

        // A block's one-channel process for a float, its pair process for lanes.
        template <typename Block, typename... Settings>
        BRIMVALE_ALWAYS_INLINE inline auto step (Block& block, int channel, float x, Settings... settings) noexcept
        {
            return block.process (channel, x, settings...);
        }

        template <typename Block, typename... Settings>
        BRIMVALE_ALWAYS_INLINE inline auto step (Block& block, int channel, Float4 x, Settings... settings) noexcept
        {
            return block.processPair (channel, x, settings...);
        }

        // The feedback sample each channel stored at the previous frame.
        BRIMVALE_ALWAYS_INLINE inline float storedFeedback (const FeedbackConditioner& conditioner, int channel, float) noexcept
        {
            return conditioner.get (channel);
        }

        BRIMVALE_ALWAYS_INLINE inline Float4 storedFeedback (const FeedbackConditioner& conditioner, int first, Float4) noexcept
        {
            return conditioner.getPair (first);
        }
    } // namespace

    void Engine::prepare (double sampleRate, int numChannels, int maximumBlockSize, const ParameterSnapshot& snapshot)
    {
        const auto channels = juce::jmax (1, numChannels);
        const auto samples = scratchSamplesFor (juce::jmax (0, maximumBlockSize));

        for (auto* scratch : { &dryBuffer, &wetBuffer })
            if (scratch->getNumChannels() < channels || scratch->getNumSamples() < samples)
                scratch->setSize (channels, samples, false, false, true);

        inputStage.prepare (sampleRate, channels);
        biasSaturator.prepare (sampleRate);
        driftModulator.prepare (sampleRate, channels);
        memoryDelay.prepare (sampleRate, channels);
        scatterTaps.prepare (sampleRate, channels);
        toneFilter.prepare (sampleRate, channels);
        decayReverb.prepare (sampleRate, channels);
        feedbackConditioner.prepare (sampleRate, channels);
        degrader.prepare (channels);
        dropoutGain.prepare (channels);
        pitchVoices.prepare (sampleRate, channels);
        dryWetMixer.prepare (sampleRate);
        softClipper.prepare (sampleRate);

        // Smoothers count their ramps in samples at the rate the blocks use: a nonsense rate would
        // give no ramp, a NaN step or a step count beyond an int.
        smootherBank.reset (usableSampleRate (sampleRate));

        const auto targets = mapMacros (snapshot);
        setSmootherTargets (smootherBank, snapshot, targets, true);
    }

    void Engine::clearChannelsWithoutInput (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs) noexcept
    {
        for (auto ch = juce::jmax (0, numInputs); ch < numOutputs && ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
    }

    float Engine::process (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs, const ParameterSnapshot& snapshot) noexcept
    {
        juce::ScopedNoDenormals noDenormals;

        const auto n = buffer.getNumSamples();
        jassert (n <= getBlockCapacity() || ! isPrepared());
        if (! isPrepared() || n > getBlockCapacity())
            return 0.0f;

        const auto chainChannels = juce::jmin (juce::jmax (1, numOutputs), dryBuffer.getNumChannels(), wetBuffer.getNumChannels());

        clearChannelsWithoutInput (buffer, numInputs, numOutputs);
        copyDrySignal (buffer, numInputs, chainChannels);
        const auto mix = setTargets (snapshot);

        inputStage.process (buffer);
        biasSaturator.process (buffer);
        driftModulator.process (buffer);

        const auto peak = runFrames (buffer, chainChannels, mix);
        if (chainChannels >= 2)
            blendStereo (n);

        dryWetMixer.process (dryBuffer, wetBuffer, buffer);
        softClipper.process (buffer);
        fadeBypass (buffer, juce::jmin (chainChannels, buffer.getNumChannels()));
        return peak;
    }

    // The dry copy is taken before anything touches the input; a mono input then feeds every
    // channel of the chain.
    void Engine::copyDrySignal (juce::AudioBuffer<float>& buffer, int numInputs, int chainChannels) noexcept
    {
        const auto n = buffer.getNumSamples();
        const auto bufferChannels = buffer.getNumChannels();

        for (int ch = 0; ch < chainChannels; ++ch)
        {
            const auto source = numInputs == 1 ? 0 : juce::jmax (0, juce::jmin (ch, numInputs - 1));
            if (n >= 1)
            {
                if (source < bufferChannels)
                    dryBuffer.copyFrom (ch, 0, buffer, source, 0, n);
                else
                    dryBuffer.clear (ch, 0, n);
            }

            if (numInputs == 1 && ch >= 1 && ch < bufferChannels && n >= 1 && ! buffer.hasBeenCleared())
                buffer.copyFrom (ch, 0, buffer, 0, 0, n);
        }
    }

    // Every block's targets and the smoothers' from one snapshot; what the chain itself mixes with
    // comes back.
    ChainMix Engine::setTargets (const ParameterSnapshot& snapshot) noexcept
    {
        const auto targets = mapMacros (snapshot);

        const auto quarrow = percentToUnit (snapshot.quarrow);
        const auto confession = percentToUnit (snapshot.confession);
        const auto burden = percentToUnit (snapshot.burden);
        const auto spiral = percentToUnit (snapshot.spiral);
        const auto collapse = percentToUnit (snapshot.collapse);
        const auto erase = percentToUnit (snapshot.erase);

        inputStage.setGainDb (snapshot.inputGainDb);
        biasSaturator.setTargets (quarrow, targets.weight, snapshot.oversample);
        driftModulator.setTargets (clamp01 (targets.wow), clamp01 (targets.flutter), clamp01 (targets.instability));
        dryWetMixer.setTargets (snapshot.mix, snapshot.outputGainDb);
        pitchVoices.setTargets (quarrow, confession, burden, spiral, collapse, erase, targets.ghost, snapshot.mode);

        setSmootherTargets (smootherBank, snapshot, targets, false);

        return { inputInVoicesPerQuarrow * quarrow + inputInVoicesBase,
            voicesInMixPerQuarrow * quarrow + voicesInMixBase + voicesInMixPerGhost * targets.ghost,
            targets.drive,
            targets.wow };
    }

    template <typename Sample>
    BRIMVALE_ALWAYS_INLINE Sample Engine::chainStep (int channel, Sample in, const FrameSettings& frame, const ChainMix& mix) noexcept
    {
        const auto mem = step (memoryDelay, channel, in, storedFeedback (feedbackConditioner, channel, in));
        const auto scat = step (scatterTaps, channel, mem, frame.scatter, frame.scatterJitter, frame.memoryLevel);
        const auto toned = step (toneFilter, channel, scat, frame.toneHz, frame.weight);
        const auto verb = step (decayReverb, channel, toned, frame.decaySeconds, frame.toneHz, frame.diffusion, mix.reverbAllpassWow);
        const auto reverbInSpace = reverbInSpacePerDiffusion * frame.diffusion + reverbInSpaceBase;
        const auto space = splat<Sample> (reverbInSpace) * verb + splat<Sample> (tonedInSpace) * toned;
        const auto spaceInVoices = spaceInVoicesPerMemoryLevel * frame.memoryLevel + spaceInVoicesBase;
        const auto voiceIn = splat<Sample> (spaceInVoices) * space + splat<Sample> (mix.inputInVoices) * in;
        const auto voices = step (pitchVoices, channel, voiceIn);
        const auto spaceInMix = spaceInMixPerMemoryLevel * frame.memoryLevel + spaceInMixBase;
        const auto mixed = splat<Sample> (mix.voicesInMix) * voices + splat<Sample> (spaceInMix) * space;
        const auto eroded = step (degrader, channel, mixed, frame.erosion, frame.instability);
        const auto dropped = step (dropoutGain, channel, eroded, frame.instability);
        const auto wet = softLimit (finiteOrZero (dropped * splat<Sample> (mix.drive)), wetCeiling);
        step (feedbackConditioner, channel, wet, frame.feedback, frame.toneHz, frame.weight);
        return wet;
    }

    // A channel without a partner takes the chain as a call of its own: inlined beside the pair's
    // step, it would make the compiler lay out the frame loop worse for both, and a stereo block
    // would run about a tenth slower.
    BRIMVALE_NEVER_INLINE float Engine::chainStepAlone (int channel, float in, const FrameSettings& frame, const ChainMix& mix) noexcept
    {
        return chainStep (channel, in, frame, mix);
    }

    // The channels of a frame are independent of one another, so a pair runs side by side in the
    // lanes of one register, each block stepping both channels at once.
    BRIMVALE_ALWAYS_INLINE void Engine::runFrame (const juce::AudioBuffer<float>& input, int i, int chainChannels, const FrameSettings& frame, const ChainMix& mix, float& peak) noexcept
    {
        const auto inputChannels = input.getNumChannels();
        const auto inputOf = [&] (int ch)
        { return input.getSample (ch < inputChannels ? ch : 0, i); };

        int ch = 0;
        if (! everyChannelAlone)
            for (; ch + 2 <= chainChannels; ch += 2)
            {
                const auto wet = chainStep (ch, Float4::of (inputOf (ch), inputOf (ch + 1), 0.0f, 0.0f), frame, mix);
                alignas (16) float out[4];
                wet.store (out);
                wetBuffer.getWritePointer (ch)[i] = out[0];
                wetBuffer.getWritePointer (ch + 1)[i] = out[1];
                peak = juce::jmax (peak, std::abs (out[0]), std::abs (out[1]));
            }

        for (; ch < chainChannels; ++ch)
        {
            const auto wet = chainStepAlone (ch, inputOf (ch), frame, mix);
            wetBuffer.getWritePointer (ch)[i] = wet;
            peak = juce::jmax (peak, std::abs (wet));
        }

        memoryDelay.advance();
    }

    float Engine::runFrames (const juce::AudioBuffer<float>& input, int chainChannels, const ChainMix& mix) noexcept
    {
        const auto n = input.getNumSamples();

        // The chain writes every sample of its channels; only channels it leaves out need silence.
        for (auto ch = chainChannels; ch < wetBuffer.getNumChannels(); ++ch)
            wetBuffer.clear (ch, 0, n);

        float peak = 0.0f;

        // While a smoother ramps, each frame steps them all. Once none does, each would give its
        // target on every further frame, so the rest of the block reads those values once and the
        // memory delay, set once, only keeps its window phase in range from frame to frame.
        int i = 0;
        for (; i < n && anyRamping (smootherBank); ++i)
        {
            const auto frame = nextSettings (smootherBank);
            memoryDelay.setTargets (frame.memoryMs, frame.memoryLevel);
            runFrame (input, i, chainChannels, frame, mix, peak);
        }

        if (i < n)
        {
            const auto frame = heldSettings (smootherBank);
            memoryDelay.setTargets (frame.memoryMs, frame.memoryLevel);

            for (; i < n; ++i)
            {
                memoryDelay.keepPhaseInPeriod();
                runFrame (input, i, chainChannels, frame, mix, peak);
            }
        }

        return peak;
    }

    // Each side of the wet signal takes a little of the other. The blend keeps nothing from one
    // sample to the next, so it runs along time, four samples of a channel in one register.
    void Engine::blendStereo (int n) noexcept
    {
        const auto blend = [] (auto own, auto other)
        {
            using Sample = decltype (own);
            return finiteOrZero (splat<Sample> (ownSideInBlend) * own + splat<Sample> (otherSideInBlend) * other);
        };

        auto* left = wetBuffer.getWritePointer (0);
        auto* right = wetBuffer.getWritePointer (1);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto l = Float4::load (left + i);
            const auto r = Float4::load (right + i);
            blend (l, r).store (left + i);
            blend (r, l).store (right + i);
        }
        for (; i < n; ++i)
        {
            const auto l = left[i];
            const auto r = right[i];
            left[i] = blend (l, r);
            right[i] = blend (r, l);
        }
    }

    // The bypass smoother moves the output between the processed signal and the dry copy. It steps
    // once a sample for every channel, so a stretch of its values is taken at a time.
    void Engine::fadeBypass (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
    {
        const auto fade = [] (auto t, auto dry, auto processed)
        {
            using Sample = decltype (t);
            return finiteOrZero ((splat<Sample> (1.0f) - t) * dry + t * processed);
        };

        const auto n = buffer.getNumSamples();
        constexpr int stretch = 64;
        alignas (16) float fades[stretch];

        for (int start = 0; start < n; start += stretch)
        {
            const auto length = juce::jmin (stretch, n - start);
            for (int i = 0; i < length; ++i)
                fades[i] = smootherBank.active.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* out = buffer.getWritePointer (ch) + start;
                const auto* dry = dryBuffer.getReadPointer (ch) + start;
                int i = 0;
                for (; i + 4 <= length; i += 4)
                    fade (Float4::load (fades + i), Float4::load (dry + i), Float4::load (out + i)).store (out + i);
                for (; i < length; ++i)
                    out[i] = fade (fades[i], dry[i], out[i]);
            }
        }
    }

    void Engine::replaceWithDryCopy (juce::AudioBuffer<float>& buffer) const noexcept
    {
        const auto copyChannels = juce::jmin (dryBuffer.getNumChannels(), buffer.getNumChannels());
        const auto copySamples = juce::jmin (dryBuffer.getNumSamples(), buffer.getNumSamples());
        for (int ch = 0; ch < copyChannels; ++ch)
        {
            const auto* dry = dryBuffer.getReadPointer (ch);
            auto* out = buffer.getWritePointer (ch);
            for (int i = 0; i < copySamples; ++i)
                out[i] = finiteOrZero (dry[i]);
        }
    }
} // namespace engine
