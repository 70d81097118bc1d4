#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/bias_saturator.h"
#include "engine/decay_reverb.h"
#include "engine/degrader.h"
#include "engine/drift_modulator.h"
#include "engine/dropout_gain.h"
#include "engine/dry_wet_mixer.h"
#include "engine/feedback_conditioner.h"
#include "engine/input_stage.h"
#include "engine/macro_mapper.h"
#include "engine/memory_delay.h"
#include "engine/parameter_snapshot.h"
#include "engine/pitch_voices.h"
#include "engine/scatter_taps.h"
#include "engine/smoother_bank.h"
#include "engine/soft_clipper.h"
#include "engine/tone_filter.h"

namespace engine
{
    struct FrameSettings;
    struct ChainMix;

    // The whole audio chain: every block, the smoother bank and the two scratch buffers, the order
    // the blocks run in and the mixing between them. It knows nothing of parameters, hosts or the
    // editor: it is prepared with a rate, a channel count and a block size, and each block runs
    // from a parameter snapshot. Nothing in process allocates, locks or waits.
    class Engine
    {
    public:
        // numChannels is how many channels the blocks keep state for; the scratch buffers hold
        // that many channels of the block size and a quarter. The smoothed targets start at the
        // snapshot's values, without a ramp.
        void prepare (double sampleRate, int numChannels, int maximumBlockSize, const ParameterSnapshot& snapshot);

        bool isPrepared() const noexcept { return dryBuffer.getNumSamples() > 0; }

        // The most samples one call of process runs: the scratch buffers hold one announced block
        // and a quarter. A caller cuts a longer block into pieces of at most this size.
        int getBlockCapacity() const noexcept { return dryBuffer.getNumSamples(); }

        // Clears the output channels that no input feeds (numInputs up to numOutputs): hosts may
        // leave anything in them.
        static void clearChannelsWithoutInput (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs) noexcept;

        // Runs one block of at most getBlockCapacity() samples in place. The buffer's first
        // numInputs channels carry the input (a mono input feeds every channel) and its first
        // numOutputs channels receive the output. Returns the peak of the wet signal before its
        // stereo blend. An unprepared engine, or a block longer than it holds, leaves the buffer
        // as it is and returns 0.
        float process (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs, const ParameterSnapshot& snapshot) noexcept;

        // Replaces the output with the dry copy of the last block that process ran, never letting
        // a non-finite input sample through: the host's bypass.
        void replaceWithDryCopy (juce::AudioBuffer<float>& buffer) const noexcept;

        // The chain runs the two channels of a stereo pair side by side, in the lanes of one
        // register, and a channel without a partner alone; both ways give the same samples, bit
        // for bit. This makes every channel run alone, so that tests can hold them to that.
        void runEveryChannelAlone (bool shouldRunAlone) noexcept { everyChannelAlone = shouldRunAlone; }

        InputStage inputStage;
        BiasSaturator biasSaturator;
        DriftModulator driftModulator;
        MemoryDelay memoryDelay;
        ScatterTaps scatterTaps;
        ToneFilter toneFilter;
        DecayReverb decayReverb;
        FeedbackConditioner feedbackConditioner;
        Degrader degrader;
        DropoutGain dropoutGain;
        PitchVoices pitchVoices;
        DryWetMixer dryWetMixer;
        SoftClipper softClipper;

        juce::AudioBuffer<float> dryBuffer;
        juce::AudioBuffer<float> wetBuffer;
        SmootherBank smootherBank;

    private:
        // The steps of process, in the order it takes them.
        void copyDrySignal (juce::AudioBuffer<float>& buffer, int numInputs, int chainChannels) noexcept;
        ChainMix setTargets (const ParameterSnapshot& snapshot) noexcept;
        float runFrames (const juce::AudioBuffer<float>& input, int chainChannels, const ChainMix& mix) noexcept;
        void blendStereo (int numSamples) noexcept;
        void fadeBypass (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

        // The per-sample work, inline in engine.cpp, the one place that calls it.
        inline void runFrame (const juce::AudioBuffer<float>& input, int sample, int chainChannels, const FrameSettings& frame, const ChainMix& mix, float& peak) noexcept;

        // One sample of the per-sample chain: of one channel for a float, of a pair side by side
        // (lanes 0 and 1) for Float4. Returns the wet sample and keeps it for the feedback path.
        template <typename Sample>
        inline Sample chainStep (int channel, Sample in, const FrameSettings& frame, const ChainMix& mix) noexcept;

        // The step of a channel without a partner, kept a call of its own for the pair's sake.
        float chainStepAlone (int channel, float in, const FrameSettings& frame, const ChainMix& mix) noexcept;

        bool everyChannelAlone = false;
    };
} // namespace engine
