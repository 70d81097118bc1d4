#pragma once

#include "engine/parameter_snapshot.h"

#include <ostream>
#include <string>
#include <vector>

// The whole engine's sound, held by renders kept in the tests' data: the cases, the signal they
// run, how a case is rendered and how renders are stored and compared. The test in the engine's
// own build and the program that makes the renders again share all of it, so the two always run
// the same thing.
namespace engineSound
{
    // Settings that take effect from the block starting at the given sample on.
    struct Change
    {
        int atSample = 0;
        ParameterSnapshot settings;
    };

    struct Case
    {
        std::string name;
        double sampleRate = 8000.0;
        int channels = 2; // the track's inputs and outputs alike: 1 is a mono track
        int length = 0; // samples rendered
        int blockSize = 0; // every block but the last has this length
        int keepEvery = 1; // the stored render keeps every so many samples
        std::vector<Change> changes;
    };

    // A failing test names its case rather than dumping its bytes.
    inline void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

    // A factory program: its name and the settings a host plays it with.
    struct Program
    {
        std::string name;
        ParameterSnapshot settings;
    };

    // What a case sounds like: the kept samples of each channel (planar) and the wet peak that
    // the engine returned for each block.
    struct Render
    {
        int channels = 0;
        int frames = 0;
        std::vector<float> samples;
        std::vector<float> peaks;
    };

    // One case for each program held, then each of the six modes with knobs moved during the run,
    // a mono track long enough that the longest line wraps, another rate, and the bypass switched.
    std::vector<Case> allCases (const std::vector<Program>& programs);

    // The signal every case runs: plucked tones, different on each channel and louder on the right,
    // with short bursts of noise. Made from the sample index alone, so every build makes the same.
    float inputSample (int channel, int index, double sampleRate);

    Render render (const Case& c);

    // The programs travel in a small text file beside the renders, one per line, so the engine's
    // own build can run them without the plug-in's preset table.
    std::string programsFileName();
    bool writePrograms (const std::string& path, const std::vector<Program>& programs);
    bool readPrograms (const std::string& path, std::vector<Program>& programs);

    std::string renderFileName (const Case& c);
    bool writeRender (const std::string& path, const Render& render);
    bool readRender (const std::string& path, Render& render);

    struct Difference
    {
        bool identical = true;
        double worstRatioDb = 0.0; // the lowest signal-to-difference ratio of any channel
        double largestSampleDifference = 0.0;
        double largestPeakDifference = 0.0;
    };

    Difference compare (const Render& reference, const Render& candidate);
} // namespace engineSound
