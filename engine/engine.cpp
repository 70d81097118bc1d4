// The order the blocks run in, what each is given, and the mixing between stages.
#include "engine/engine.h"

#include "engine/primitives.h"
#include "engine/sample_rate.h"

#include <cmath>

namespace engine
{
    namespace
    {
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

        // The smoothed settings of one sample frame, as the per-sample chain reads them.
        struct FrameSettings
        {
            float memoryMs, memoryLevel, feedback, toneHz, scatter, scatterJitter, erosion, instability, weight, diffusion, decaySeconds;
        };

        // Steps every smoother of the chain by one frame, in the order the chain has always read them.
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

        const auto capacity = getBlockCapacity();
        const auto total = buffer.getNumSamples();

        if (capacity <= 0)
            return 0.0f;

        if (total <= capacity)
            return processPiece (buffer, numInputs, numOutputs, snapshot);

        // The scratch buffers hold one announced block (and a quarter), so a larger block runs in
        // pieces that fit them.
        float peak = 0.0f;
        for (int start = 0; start < total; start += capacity)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(),
                buffer.getNumChannels(),
                start,
                juce::jmin (capacity, total - start));
            peak = juce::jmax (peak, processPiece (piece, numInputs, numOutputs, snapshot));
        }
        return peak;
    }

    float Engine::processPiece (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs, const ParameterSnapshot& snapshot) noexcept
    {
        const auto n = buffer.getNumSamples();
        const auto ins = numInputs;
        const auto outs = numOutputs;
        const auto bufferChannels = buffer.getNumChannels();
        const auto chainChannels = juce::jmin (juce::jmax (1, outs), dryBuffer.getNumChannels(), wetBuffer.getNumChannels());

        clearChannelsWithoutInput (buffer, ins, outs);

        for (int ch = 0; ch < chainChannels; ++ch)
        {
            const auto source = ins == 1 ? 0 : juce::jmax (0, juce::jmin (ch, ins - 1));
            if (n >= 1)
            {
                if (source < bufferChannels)
                    dryBuffer.copyFrom (ch, 0, buffer, source, 0, n);
                else
                    dryBuffer.clear (ch, 0, n);
            }

            if (ins == 1 && ch >= 1 && ch < bufferChannels && n >= 1 && ! buffer.hasBeenCleared())
                buffer.copyFrom (ch, 0, buffer, 0, 0, n);
        }

        const auto targets = mapMacros (snapshot);

        const auto q = percentToUnit (snapshot.quarrow);
        const auto c = percentToUnit (snapshot.confession);
        const auto b = percentToUnit (snapshot.burden);
        const auto s = percentToUnit (snapshot.spiral);
        const auto o = percentToUnit (snapshot.collapse);
        const auto e = percentToUnit (snapshot.erase);

        inputStage.setGainDb (snapshot.inputGainDb);
        biasSaturator.setTargets (q, targets.weight, snapshot.oversample);
        driftModulator.setTargets (clamp01 (targets.wow), clamp01 (targets.flutter), clamp01 (targets.instability));
        dryWetMixer.setTargets (snapshot.mix, snapshot.outputGainDb);
        pitchVoices.setTargets (q, c, b, s, o, e, targets.ghost, snapshot.mode);

        setSmootherTargets (smootherBank, snapshot, targets, false);

        inputStage.process (buffer);
        biasSaturator.process (buffer);
        driftModulator.process (buffer);

        // The chain writes every sample of its channels; only channels it leaves out need silence.
        for (auto ch = chainChannels; ch < wetBuffer.getNumChannels(); ++ch)
            wetBuffer.clear (ch, 0, n);

        const auto ghostGain = 0.48f * q + 0.66f + 0.3f * targets.ghost;
        const auto inputShare = 0.26f * q + 0.34f;
        float peak = 0.0f;

        // One sample frame of every channel, from the smoothed settings of that frame.
        const auto runFrame = [&] (int i, const FrameSettings& settings) BRIMVALE_ALWAYS_INLINE
        {
            const auto memoryLevel = settings.memoryLevel;
            const auto feedback = settings.feedback;
            const auto toneHz = settings.toneHz;
            const auto scatter = settings.scatter;
            const auto scatterJitter = settings.scatterJitter;
            const auto erosion = settings.erosion;
            const auto instability = settings.instability;
            const auto weight = settings.weight;
            const auto diffusion = settings.diffusion;
            const auto decaySeconds = settings.decaySeconds;

            // The channels of a frame are independent of one another, so a pair runs side by side
            // in the lanes of one register, each block stepping both channels at once.
            const auto runPair = [&] (int first)
            {
                const auto splat = [] (float value)
                { return Float4::broadcast (value); };

                const auto in = Float4::of (buffer.getSample (first < bufferChannels ? first : 0, i),
                    buffer.getSample (first + 1 < bufferChannels ? first + 1 : 0, i),
                    0.0f,
                    0.0f);
                const auto mem = memoryDelay.processPair (first, in, feedbackConditioner.getPair (first));
                const auto scat = scatterTaps.processPair (first, mem, scatter, scatterJitter, memoryLevel);
                const auto toned = toneFilter.processPair (first, scat, toneHz, weight);
                const auto verb = decayReverb.processPair (first, toned, decaySeconds, toneHz, diffusion, targets.wow);
                const auto space = splat (0.34f * diffusion + 0.48f) * verb + splat (0.66f) * toned;
                const auto voiceIn = splat (0.18f * memoryLevel + 0.42f) * space + splat (inputShare) * in;
                const auto voices = pitchVoices.processPair (first, voiceIn);
                const auto mixed = splat (ghostGain) * voices + splat (0.42f * memoryLevel + 0.5f) * space;
                const auto eroded = degrader.processPair (first, mixed, erosion, instability);
                const auto dropped = dropoutGain.processPair (first, eroded, instability);
                const auto driven = finiteOrZero (dropped * splat (targets.drive));
                const auto wet = splat (0.98f) * fastTanh (driven / splat (0.98f));
                feedbackConditioner.processPair (first, wet, feedback, toneHz, weight);

                alignas (16) float out[4];
                wet.store (out);
                wetBuffer.getWritePointer (first)[i] = out[0];
                wetBuffer.getWritePointer (first + 1)[i] = out[1];
                peak = juce::jmax (peak, std::abs (out[0]), std::abs (out[1]));
            };

            const auto runOne = [&] (int ch)
            {
                const auto inSample = buffer.getSample (ch < bufferChannels ? ch : 0, i);
                const auto mem = memoryDelay.process (ch, inSample, feedbackConditioner.get (ch));
                const auto scat = scatterTaps.process (ch, mem, scatter, scatterJitter, memoryLevel);
                const auto toned = toneFilter.process (ch, scat, toneHz, weight);
                const auto verb = decayReverb.process (ch, toned, decaySeconds, toneHz, diffusion, targets.wow);
                const auto space = (0.34f * diffusion + 0.48f) * verb + 0.66f * toned;
                const auto voiceIn = (0.18f * memoryLevel + 0.42f) * space + inputShare * inSample;
                const auto voices = pitchVoices.process (ch, voiceIn);
                const auto mixed = ghostGain * voices + (0.42f * memoryLevel + 0.5f) * space;
                const auto eroded = degrader.process (ch, mixed, erosion, instability);
                const auto dropped = dropoutGain.process (ch, eroded, instability);
                const auto driven = finiteOrZero (dropped * targets.drive);
                const auto wet = 0.98f * fastTanh (driven / 0.98f);
                feedbackConditioner.process (ch, wet, feedback, toneHz, weight);
                wetBuffer.getWritePointer (ch)[i] = wet;
                peak = juce::jmax (peak, std::abs (wet));
            };

            int j = 0;
            if (! everyChannelAlone)
                for (; j + 2 <= chainChannels; j += 2)
                    runPair (j);
            for (; j < chainChannels; ++j)
                runOne (j);

            memoryDelay.advance();
        };

        // While a smoother ramps, each frame steps them all. Once none does, each would give its
        // target on every further frame, so the rest of the block reads those values once and the
        // memory delay, set once, only keeps its window phase in range from frame to frame.
        int frame = 0;
        for (; frame < n && anyRamping (smootherBank); ++frame)
        {
            const auto settings = nextSettings (smootherBank);
            memoryDelay.setTargets (settings.memoryMs, settings.memoryLevel);
            runFrame (frame, settings);
        }

        if (frame < n)
        {
            const auto settings = heldSettings (smootherBank);
            memoryDelay.setTargets (settings.memoryMs, settings.memoryLevel);

            for (; frame < n; ++frame)
            {
                memoryDelay.keepPhaseInPeriod();
                runFrame (frame, settings);
            }
        }

        // These stages keep no state from one sample to the next, so they run along time, four
        // samples of a channel in the lanes of one register.
        const auto splat = [] (float value)
        { return Float4::broadcast (value); };

        if (chainChannels >= 2)
        {
            auto* left = wetBuffer.getWritePointer (0);
            auto* right = wetBuffer.getWritePointer (1);
            int i = 0;
            for (; i + 4 <= n; i += 4)
            {
                const auto l = Float4::load (left + i);
                const auto r = Float4::load (right + i);
                finiteOrZero (splat (0.88f) * l + splat (0.12f) * r).store (left + i);
                finiteOrZero (splat (0.12f) * l + splat (0.88f) * r).store (right + i);
            }
            for (; i < n; ++i)
            {
                const auto l = left[i];
                const auto r = right[i];
                left[i] = finiteOrZero (0.88f * l + 0.12f * r);
                right[i] = finiteOrZero (0.12f * l + 0.88f * r);
            }
        }

        dryWetMixer.process (dryBuffer, wetBuffer, buffer);
        softClipper.process (buffer);

        // The bypass fade steps once a sample for every channel: a stretch of its values at a time.
        constexpr int stretch = 64;
        alignas (16) float fades[stretch];
        const auto fadeChannels = juce::jmin (chainChannels, bufferChannels);
        for (int start = 0; start < n; start += stretch)
        {
            const auto length = juce::jmin (stretch, n - start);
            for (int i = 0; i < length; ++i)
                fades[i] = smootherBank.active.getNextValue();

            for (int ch = 0; ch < fadeChannels; ++ch)
            {
                auto* out = buffer.getWritePointer (ch) + start;
                const auto* dry = dryBuffer.getReadPointer (ch) + start;
                int i = 0;
                for (; i + 4 <= length; i += 4)
                {
                    const auto t = Float4::load (fades + i);
                    finiteOrZero ((splat (1.0f) - t) * Float4::load (dry + i) + t * Float4::load (out + i)).store (out + i);
                }
                for (; i < length; ++i)
                    out[i] = finiteOrZero ((1.0f - fades[i]) * dry[i] + fades[i] * out[i]);
            }
        }

        return peak;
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
