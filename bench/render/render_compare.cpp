// Renders every factory program through the processor and compares the result with renders kept
// from an earlier build, so a change meant to leave the sound alone can prove that it does.
//
//   BrimvaleRenderCompare render DIR    writes DIR/<program>-<take>.f32 (raw planar float, 48 kHz stereo)
//   BrimvaleRenderCompare compare DIR   renders again and prints, per program and take, whether the
//                                       new render is bit-identical and else its worst per-channel
//                                       signal-to-difference ratio in dB
//
// Two takes per program: "held" keeps the program's settings for all 5 s; "moved" turns Quarrow,
// Erase and Collapse and switches the mode 2.5 s in, so the ramps and per-block caches are covered.
#include "core/parameters.h"
#include "core/processor.h"
#include "music_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // 5 s at 48 kHz is 240000 samples per channel, and the move falls at sample 120000.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr int totalSamples = (int) (5.0 * sampleRate);
    constexpr int moveAt = (int) (2.5 * sampleRate);

    // A take names its output files and says whether the knobs move halfway through.
    struct Take
    {
        const char* name;
        bool moves;
    };

    constexpr Take takes[] { { "held", false }, { "moved", true } };

    std::vector<float> renderProgram (int program, bool moves)
    {
        VelloranAudioProcessor processor;
        processor.setCurrentProgram (program);
        processor.prepareToPlay (sampleRate, blockSize);

        // The output is planar: channel ch occupies samples ch * totalSamples up to (ch + 1) *
        // totalSamples.
        std::vector<float> out ((size_t) (numChannels * totalSamples));
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < totalSamples; start += blockSize)
        {
            // The move happens before the block that contains sample 120000, which starts at 234 ×
            // 512 = 119808, so it lands slightly before 2.5 s.
            if (moves && start <= moveAt && moveAt < start + blockSize)
            {
                auto& tree = processor.parameterTree;
                // Quarrow is mirrored around 50 (30 becomes 70), so it changes unless it was
                // exactly 50; the mode becomes (program + 3) % 6, for example 2 becomes 5.
                setParameterValue (tree, ParameterIds::quarrow, 100.0f - getParameterValue (tree, ParameterIds::quarrow));
                setParameterValue (tree, ParameterIds::erase, 90.0f);
                setParameterValue (tree, ParameterIds::collapse, 15.0f);
                setParameterValue (tree, ParameterIds::mode, (float) ((program + 3) % 6));
            }

            // 240000 is not a multiple of 512: after 468 full blocks the last block holds 240000 −
            // 239616 = 384 samples.
            const auto n = std::min (blockSize, totalSamples - start);
            // Shrinks the buffer to the last block's length without reallocating; the old contents
            // need not be kept because every sample is overwritten below.
            buffer.setSize (numChannels, n, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, musicSample (ch, start + i, sampleRate));

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                std::copy_n (buffer.getReadPointer (ch), n, out.begin() + ch * totalSamples + start);
        }
        return out;
    }

    std::string fileFor (const std::string& dir, int program, const Take& take)
    {
        return dir + "/" + std::to_string (program) + "-" + take.name + ".f32";
    }

    bool save (const std::string& path, const std::vector<float>& samples)
    {
        std::ofstream file (path, std::ios::binary);
        // Writes the floats' raw in-memory bytes, so the files use the byte order of the machine
        // that wrote them.
        file.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
        // The stream is false if the file could not be opened or the write failed.
        return (bool) file;
    }

    bool load (const std::string& path, std::vector<float>& samples)
    {
        std::ifstream file (path, std::ios::binary);
        // The vector is sized and zeroed first; a file that is too short fails the byte count
        // below, while bytes past the expected length are ignored.
        samples.assign ((size_t) (numChannels * totalSamples), 0.0f);
        file.read (reinterpret_cast<char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
        return file.gcount() == (std::streamsize) (samples.size() * sizeof (float));
    }

    struct Comparison
    {
        bool identical = true;
        long differing = 0;
        // Stays infinite when no channel differs.
        double worstDb = std::numeric_limits<double>::infinity();
    };

    // Signal-to-difference per channel over the whole render; the lower channel counts.
    Comparison compare (const std::vector<float>& reference, const std::vector<float>& candidate)
    {
        Comparison result;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double signal = 0.0, difference = 0.0;
            for (int i = 0; i < totalSamples; ++i)
            {
                const auto a = reference[(size_t) (ch * totalSamples + i)];
                const auto b = candidate[(size_t) (ch * totalSamples + i)];
                // The bit patterns are compared, so a NaN matching a NaN counts as identical,
                // while +0 against −0 counts as a difference.
                if (std::memcmp (&a, &b, sizeof (float)) != 0)
                {
                    result.identical = false;
                    ++result.differing;
                }
                signal += (double) a * a;
                difference += ((double) a - b) * ((double) a - b);
            }

            // A channel with no difference is skipped to avoid dividing by zero; a silent
            // reference channel that differs gives minus infinity.
            if (difference > 0.0)
                result.worstDb = std::min (result.worstDb, 10.0 * std::log10 (signal / difference));
        }
        return result;
    }
} // namespace

int main (int argc, char** argv)
{
    // Short-circuiting means argv[1] is read only once argc is known to be 3.
    if (argc != 3 || (std::string (argv[1]) != "render" && std::string (argv[1]) != "compare"))
    {
        std::cerr << "usage: BrimvaleRenderCompare render|compare DIR\n";
        return 2;
    }

    const std::string mode = argv[1];
    const std::string dir = argv[2];
    // JUCE stays initialised for the whole run, so every processor below is created inside it.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto programs = (int) getFactoryPresets().size();
    auto failed = false;

    for (int program = 0; program < programs; ++program)
    {
        for (const auto& take : takes)
        {
            // Both modes render afresh: "render" stores the result, "compare" checks it against
            // the stored file.
            const auto rendered = renderProgram (program, take.moves);
            const auto path = fileFor (dir, program, take);

            if (mode == "render")
            {
                if (! save (path, rendered))
                {
                    std::cerr << "cannot write " << path << "\n";
                    // Writing stops at the first file that fails.
                    return 1;
                }
                continue;
            }

            std::vector<float> reference;
            if (! load (path, reference))
            {
                std::cerr << "cannot read " << path << "\n";
                return 1;
            }

            const auto result = compare (reference, rendered);
            std::printf ("program %d %-5s  %s", program, take.name, result.identical ? "bit-identical" : "differs");
            if (! result.identical)
                std::printf ("  %ld samples  worst %.1f dB", result.differing, result.worstDb);
            std::printf ("\n");
            // A difference does not stop the run, so every program and take is still reported.
            failed = failed || ! result.identical;
        }
    }

    // Only a compare that found a difference exits with 1; a completed render always exits with 0.
    return mode == "compare" && failed ? 1 : 0;
}
