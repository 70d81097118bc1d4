#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/parameters.h"
#include "core/presets.h"
#include "core/state.h"
#include "engine/engine.h"
#include "engine/level_meters.h"

#include <array>
#include <atomic>
#include <cstdint>

class VelloranAudioProcessor : public juce::AudioProcessor
{
    // Hosts may save or restore state or change programs on their own thread while the editor
    // switches slots or presets on the message thread. One lock, shared with the preset manager,
    // keeps the slot trees, the active flag and the current preset consistent. The audio thread
    // never takes it. Declared first, since the preset manager holds it from construction on.
    juce::CriticalSection slotLock;

public:
    VelloranAudioProcessor();
    ~VelloranAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void selectNextPreset();
    void selectPreviousPreset();
    void selectFactoryPreset (int index);

    void captureActiveSlot();
    void restoreFromSlot (const juce::ValueTree& slot);
    void toggleABSlot();
    void copySlotAToB();

    // The editor's visual-effects switch. It is not a parameter: hosts never see it, switching it
    // makes no change gesture, and neither A/B slots nor presets carry it. It travels with the
    // saved state as "visualsEnabled" on the parameter tree's root. The editor's timer reads the
    // copy kept here, never the tree that a host thread may be replacing at that moment.
    void setVisualsEnabled (bool shouldBeEnabled);
    bool isVisualsEnabled() const noexcept { return visualsEnabled.load(); }

    // Copies the newest samples of the output ring into the destination, oldest first: the count
    // asked for (all 4096 when it is outside 1..4096), never more than the destination holds.
    int readWaveform (float* destination, int destinationCapacity, int count) const;

    static constexpr int waveformRingSize = 4096;

    juce::AudioProcessorValueTreeState parameterTree;
    PresetManager presetManager;

    engine::Engine audioEngine;
    LevelMeters meters;

    // Written only under slotLock; the editor reads the flag on its timer without a lock.
    juce::ValueTree abSlotA;
    juce::ValueTree abSlotB;
    std::atomic<bool> activeSlotIsB { false };

    std::atomic<float> wetPeak { 0.0f };
    std::atomic<float> quarrowAmount { 0.72f };
    std::atomic<float> collapseAmount { 0.37f };
    std::atomic<float> eraseAmount { 0.46f };

    // One writer (the audio thread), read by the editor for display only: relaxed atomics keep
    // the sharing well defined without making either side wait.
    std::array<std::atomic<float>, waveformRingSize> waveformRing {};
    std::atomic<std::uint32_t> waveformWritePos { 0 };

private:
    std::atomic<bool> visualsEnabled { true };

    void processInPieces (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void processPiece (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void appendToWaveformRing (const juce::AudioBuffer<float>& buffer);
    void notifyHostOfProgramChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelloranAudioProcessor)
};
