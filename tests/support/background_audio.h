#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

// Feeds a processor blocks of a sine on a thread of its own, as a host's audio thread does, from
// construction until destruction. The processor must already be prepared for the block size.
class BackgroundAudio
{
public:
    BackgroundAudio (juce::AudioProcessor& processorToRun, int blockSizeToUse) :
        processor (processorToRun),
        blockSize (blockSizeToUse),
        thread ([this] { run(); })
    {
    }

    ~BackgroundAudio()
    {
        running = false;
        thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float phase = 0.0f;

        while (running)
        {
            for (int i = 0; i < blockSize; ++i, phase += 0.07f)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.9f * std::sin (phase));

            processor.processBlock (buffer, midi);
            ++blocks;
        }
    }

    juce::AudioProcessor& processor;
    const int blockSize;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
