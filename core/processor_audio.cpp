// The processor's audio callbacks: they read the parameters, run the engine and publish what the
// editor shows (meters, macro amounts, wet peak and the waveform ring).
#include "core/processor.h"

void VelloranAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    audioEngine.prepare (sampleRate, channels, maximumExpectedSamplesPerBlock, readParameterSnapshot (parameterTree));
    meters.prepare (sampleRate);
}

void VelloranAudioProcessor::releaseResources() {}

void VelloranAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInPieces (buffer, false);
}

void VelloranAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInPieces (buffer, true);
}

void VelloranAudioProcessor::processInPieces (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const auto capacity = audioEngine.getBlockCapacity();
    const auto total = buffer.getNumSamples();

    if (capacity <= 0)
    {
        // Not prepared yet: nothing to run the engine with, so pass the input through.
        for (auto ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, total);
        return;
    }

    if (total <= capacity)
    {
        processPiece (buffer, hostBypassed);
        return;
    }

    // Hosts may send more than they announced. The engine runs at most one announced block and a
    // quarter at a time, and only here are longer blocks cut: the host's bypass needs the dry copy
    // of every piece, and the meters and the ring read every processed piece.
    for (int start = 0; start < total; start += capacity)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(),
            buffer.getNumChannels(),
            start,
            juce::jmin (capacity, total - start));
        processPiece (piece, hostBypassed);
    }
}

void VelloranAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    engine::Engine::clearChannelsWithoutInput (buffer, ins, outs);
    meters.updateInput (buffer);

    const auto snapshot = readParameterSnapshot (parameterTree);
    quarrowAmount.store (engine::percentToUnit (snapshot.quarrow));
    collapseAmount.store (engine::percentToUnit (snapshot.collapse));
    eraseAmount.store (engine::percentToUnit (snapshot.erase));

    wetPeak.store (audioEngine.process (buffer, ins, outs, snapshot));

    meters.updateOutput (buffer);
    appendToWaveformRing (buffer);

    if (hostBypassed)
    {
        // The host's bypass outputs the dry copy, but never a non-finite sample a host sent us.
        audioEngine.replaceWithDryCopy (buffer);
        meters.updateOutput (buffer);
    }
}

void VelloranAudioProcessor::appendToWaveformRing (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();
    const auto factor = channels > 0 ? 1.0f / (float) channels : 1.0f;
    auto pos = waveformWritePos.load (std::memory_order_relaxed);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample (ch, i);

        waveformRing[pos & (waveformRingSize - 1)].store (sum * factor, std::memory_order_relaxed);
        ++pos;
    }

    // Published after the samples, so a reader that sees the new count finds them in place.
    waveformWritePos.store (pos, std::memory_order_release);
}

int VelloranAudioProcessor::readWaveform (float* destination, int destinationCapacity, int count) const
{
    if (destination == nullptr || destinationCapacity <= 0)
        return 0;

    auto m = (count >= 1 && count <= waveformRingSize) ? count : waveformRingSize;
    m = juce::jmin (m, destinationCapacity);
    const auto start = waveformWritePos.load (std::memory_order_acquire) - (std::uint32_t) m;

    for (int k = 0; k < m; ++k)
        destination[k] = waveformRing[(start + (std::uint32_t) k) & (waveformRingSize - 1)].load (std::memory_order_relaxed);

    return m;
}
