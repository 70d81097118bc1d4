/*
 * Builds the engine's sound cases, renders each through engine::Engine, and stores, reads and
 * compares the results. allCases makes one case per program and adds six mode cases, a mono, a
 * 44.1 kHz and a bypass case. render feeds each case a synthetic plucked input block by block,
 * applying the settings in force at each block's start, and keeps every keepEvery-th sample along
 * with what process returns for each block. writePrograms and readPrograms share the field order
 * that fields lays out, and writeRender and readRender share one binary layout. compare rates a
 * candidate against a reference as a per-channel signal-to-difference ratio and also notes whether
 * every bit matches.
 */
#include "support/engine_sound.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace engineSound
{
    namespace
    {
        constexpr double pi = 3.14159265358979323846;
        // First header word of a render file; readRender refuses any file whose first word
        // differs.
        constexpr std::int32_t renderMagic = 0x52535642;

        // A plucked tone: the note starts every period seconds, picks its pitch from the list in
        // turn and dies away.
        double pluck (double t, double period, const double (&pitches)[4], double level)
        {
            // note counts whole periods elapsed and since is the time into the current one, so
            // each note restarts its decay and phase; with period 0.41, t = 1.0 gives note 2,
            // since 0.18 and pitches[2].
            const auto note = (int) std::floor (t / period);
            const auto since = t - (double) note * period;
            const auto f = pitches[note % 4];
            // A decay of rate 6 per second over the fundamental plus a quieter partial at 2.01
            // times its frequency; at since = 0.5 the envelope is exp(-3), about 0.05 of level.
            return level * std::exp (-6.0 * since) * (std::sin (2.0 * pi * f * since) + 0.3 * std::sin (2.0 * pi * 2.01 * f * since));
        }

        // Uniform in -1..1 from the sample index and channel alone.
        double noise (int channel, int index)
        {
            // Mixes index and channel into 32 bits by multiply and xor-shift steps in unsigned
            // arithmetic, which wraps, so the same pair always gives the same value whatever the
            // order of calls.
            auto h = (std::uint32_t) index * 2654435761u + (std::uint32_t) channel * 40503u + 12345u;
            h ^= h >> 15;
            h *= 2246822519u;
            h ^= h >> 13;
            // The low 16 bits, 0 to 65535, are scaled so that 0 gives -1 and 65535 gives +1.
            return (double) (h & 0xffffu) / 32767.5 - 1.0;
        }

        // Each program plays its settings unchanged from sample 0 at 16 kHz; keepEvery 2 keeps
        // 10000 of the 20000 samples, and blocks of 150 leave a last block of 50.
        Case programCase (const Program& program, int index)
        {
            Case c;
            c.name = "program-" + std::to_string (index);
            c.sampleRate = 16000.0;
            c.length = 20000;
            c.blockSize = 150;
            c.keepEvery = 2;
            c.changes = { { 0, program.settings } };
            return c;
        }

        // Every mode with the knobs moved twice: the first move shortens the memory time and the
        // decay (the two longest ramps) and turns the character knobs; the second lengthens the
        // memory past the first and moves the rest, the gains and the oversample choice too.
        Case modeCase (int mode)
        {
            // Each starting knob depends linearly on the mode, so the six cases differ in more
            // than mode: mode 2 starts at 540 ms memory and 4.4 s decay.
            ParameterSnapshot start;
            start.mode = mode;
            start.memoryMs = 420.0f + 60.0f * (float) mode;
            start.confession = 30.0f + 10.0f * (float) mode;
            start.quarrow = 85.0f - 9.0f * (float) mode;
            start.spiral = 25.0f + 11.0f * (float) mode;
            start.decaySeconds = 3.0f + 0.7f * (float) mode;
            start.mix = 70.0f;

            auto first = start;
            first.memoryMs = 180.0f + 15.0f * (float) mode;
            first.decaySeconds = 1.2f;
            // Mirrors quarrow about 50, so mode 0 goes from 85 to 15 and mode 5 from 40 to 60.
            first.quarrow = 100.0f - start.quarrow;
            first.erase = 85.0f;
            first.collapse = 70.0f;
            first.confession = 90.0f;
            first.shameHz = 2400.0f;

            auto second = first;
            second.memoryMs = 900.0f;
            second.burden = 15.0f;
            second.spiral = 90.0f;
            second.punishment = 85.0f;
            second.mix = 40.0f;
            second.inputGainDb = 4.0f;
            second.outputGainDb = -3.0f;
            second.oversample = 0;

            Case c;
            c.name = "mode-" + std::to_string (mode);
            c.length = 20000;
            c.blockSize = 100;
            // Both change points are multiples of the block size 100, so each change takes effect
            // exactly at a block start.
            c.changes = { { 0, start }, { 5000, first }, { 12000, second } };
            return c;
        }

        // A mono track for six seconds: the pitch voices' 4.5 s line wraps, and every other line
        // of the chain with it.
        Case monoCase()
        {
            ParameterSnapshot start;
            start.mode = 3;
            start.quarrow = 80.0f;
            start.memoryMs = 300.0f;
            start.mix = 80.0f;

            auto moved = start;
            moved.memoryMs = 700.0f;
            moved.erase = 20.0f;
            moved.collapse = 60.0f;

            Case c;
            c.name = "mono";
            c.channels = 1;
            c.length = 48000;
            c.blockSize = 128;
            // 16000 is 125 blocks of 128, so the move lands on a block start.
            c.changes = { { 0, start }, { 16000, moved } };
            return c;
        }

        Case otherRateCase()
        {
            // Starts from the snapshot's defaults and moves four knobs at 22050, which is 50
            // blocks of 441 (10 ms each at 44.1 kHz); keeping every fourth sample leaves 11025
            // frames.
            const ParameterSnapshot start;
            auto moved = start;
            moved.memoryMs = 260.0f;
            moved.decaySeconds = 2.0f;
            moved.quarrow = 30.0f;
            moved.burden = 90.0f;

            Case c;
            c.name = "rate-44100";
            c.sampleRate = 44100.0;
            c.length = 44100;
            c.blockSize = 441;
            c.keepEvery = 4;
            c.changes = { { 0, start }, { 22050, moved } };
            return c;
        }

        Case bypassCase()
        {
            ParameterSnapshot playing;
            playing.mode = 4;
            auto bypassed = playing;
            bypassed.bypass = true;

            Case c;
            c.name = "bypass";
            c.length = 16000;
            c.blockSize = 80;
            // Switches between playing and bypassed every 4000 samples (50 blocks of 80), entering
            // and leaving bypass twice while the input keeps going.
            c.changes = { { 0, playing }, { 4000, bypassed }, { 8000, playing }, { 12000, bypassed } };
            return c;
        }

        // Gives the last change whose atSample is at or before the sample, so changes must be
        // listed in rising order and the list must not be empty; before every change the first
        // settings hold. In a mode case, sample 6000 gives first.
        const ParameterSnapshot& settingsAt (const Case& c, int sample)
        {
            const auto* settings = &c.changes.front().settings;
            for (const auto& change : c.changes)
                if (change.atSample <= sample)
                    settings = &change.settings;
            return *settings;
        }

        template <typename Value>
        void writeValue (std::ofstream& file, Value value)
        {
            // Writes the value's raw bytes, so the file takes the machine's byte order and the
            // type's size; this file passes only 32-bit integers.
            file.write (reinterpret_cast<const char*> (&value), sizeof (value));
        }

        bool readFloats (std::ifstream& file, std::vector<float>& values, std::size_t count)
        {
            // Fills values with count zeros first, so a short read leaves a zero tail, and reports
            // failure unless all count floats arrived.
            values.assign (count, 0.0f);
            file.read (reinterpret_cast<char*> (values.data()), (std::streamsize) (count * sizeof (float)));
            return file.gcount() == (std::streamsize) (count * sizeof (float));
        }

        // The fields a program sets, in the order the file gives them.
        constexpr int numFields = 17;

        // Points out at the thirteen float fields, then the two choices and the two switches, in
        // the header line's order (13 + 2 + 2 is numFields); both file functions walk the pointers
        // in this order, so changing it changes the file format.
        void fields (ParameterSnapshot& s, float* (&out)[13], int* (&choices)[2], bool* (&switches)[2])
        {
            float* floats[13] = { &s.inputGainDb, &s.outputGainDb, &s.memoryMs, &s.confession, &s.burden, &s.quarrow, &s.shameHz, &s.spiral, &s.erase, &s.punishment, &s.decaySeconds, &s.collapse, &s.mix };
            std::copy (std::begin (floats), std::end (floats), std::begin (out));
            choices[0] = &s.mode;
            choices[1] = &s.oversample;
            switches[0] = &s.sync;
            switches[1] = &s.bypass;
        }
    } // namespace

    // Cases come in a fixed order: one per program, named by its index, then modes 0 to 5, mono,
    // rate-44100 and bypass; ten programs give 19 cases.
    std::vector<Case> allCases (const std::vector<Program>& programs)
    {
        std::vector<Case> cases;
        for (std::size_t i = 0; i < programs.size(); ++i)
            cases.push_back (programCase (programs[i], (int) i));
        for (int mode = 0; mode < 6; ++mode)
            cases.push_back (modeCase (mode));
        cases.push_back (monoCase());
        cases.push_back (otherRateCase());
        cases.push_back (bypassCase());
        return cases;
    }

    float inputSample (int channel, int index, double sampleRate)
    {
        static constexpr double leftPitches[4] { 196.0, 294.0, 392.0, 247.0 };
        static constexpr double rightPitches[4] { 330.0, 440.0, 262.0, 523.0 };

        // Even channels get the left pluck and odd channels the right, each with its own period,
        // pitches and level.
        const auto t = (double) index / sampleRate;
        const auto right = channel % 2 == 1;
        auto x = right ? pluck (t, 0.29, rightPitches, 0.55) : pluck (t, 0.41, leftPitches, 0.35);

        // Adds noise during the first 25 ms of every 0.9 s: at 16 kHz, indices 0 to 399 fall in
        // the first burst.
        if (std::fmod (t, 0.9) < 0.025)
            x += (right ? 0.3 : 0.2) * noise (channel, index);

        return (float) x;
    }

    Render render (const Case& c)
    {
        engine::Engine engine;
        // The engine is always prepared for two channels with the first change's settings; the
        // mono case then passes one channel to process.
        engine.prepare (c.sampleRate, 2, c.blockSize, c.changes.front().settings);

        Render result;
        result.channels = c.channels;
        // Kept frames round up: a length of 5 with keepEvery 2 keeps indices 0, 2 and 4, three
        // frames.
        result.frames = (c.length + c.keepEvery - 1) / c.keepEvery;
        result.samples.assign ((std::size_t) (result.channels * result.frames), 0.0f);

        // Allocated once at full block size; each block is a view of its first n samples, so the
        // short last block reuses the same memory.
        juce::AudioBuffer<float> buffer (c.channels, c.blockSize);
        for (int start = 0; start < c.length; start += c.blockSize)
        {
            const auto n = std::min (c.blockSize, c.length - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), c.channels, 0, n);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, inputSample (ch, start + i, c.sampleRate));

            // Settings are looked up at the block's first sample, so a change falling inside a
            // block takes effect at the next block.
            result.peaks.push_back (engine.process (block, c.channels, c.channels, settingsAt (c, start)));

            // Reads the block back after process and stores the samples channel after channel, at
            // ch * frames + kept index.
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    if ((start + i) % c.keepEvery == 0)
                        result.samples[(std::size_t) (ch * result.frames + (start + i) / c.keepEvery)] = block.getSample (ch, i);
        }
        return result;
    }

    std::string programsFileName() { return "factory_programs.txt"; }

    bool writePrograms (const std::string& path, const std::vector<Program>& programs)
    {
        // The header line starts with #, which readPrograms skips.
        std::ofstream file (path);
        file << "# name|inputGainDb|outputGainDb|memoryMs|confession|burden|quarrow|shameHz|spiral|erase|punishment|"
                "decaySeconds|collapse|mix|mode|oversample|sync|bypass\n";
        for (auto program : programs)
        {
            float* floats[13];
            int* choices[2];
            bool* switches[2];
            fields (program.settings, floats, choices, switches);

            file << program.name;
            char text[32];
            for (auto* value : floats)
            {
                // Nine significant digits are enough for any float to read back through strtof to
                // the same value.
                std::snprintf (text, sizeof (text), "%.9g", (double) *value);
                file << '|' << text;
            }
            for (auto* value : choices)
                file << '|' << *value;
            for (auto* value : switches)
                file << '|' << (*value ? 1 : 0);
            file << '\n';
        }
        // The stream state after every write reports any failure, including a file that never
        // opened.
        return (bool) file;
    }

    bool readPrograms (const std::string& path, std::vector<Program>& programs)
    {
        std::ifstream file (path);
        if (! file)
            return false;

        // Cleared before parsing, so a read that fails partway leaves only the programs before the
        // bad line.
        programs.clear();
        std::string line;
        while (std::getline (file, line))
        {
            if (line.empty() || line[0] == '#')
                continue;

            std::vector<std::string> parts;
            std::stringstream stream (line);
            for (std::string part; std::getline (stream, part, '|');)
                parts.push_back (part);
            // A line must split into the name plus exactly 17 fields; std::getline yields no
            // trailing empty part, so a line ending in | comes up one short and fails.
            if ((int) parts.size() != 1 + numFields)
                return false;

            Program program;
            program.name = parts[0];
            float* floats[13];
            int* choices[2];
            bool* switches[2];
            fields (program.settings, floats, choices, switches);

            std::size_t next = 1;
            // strtof and atoi report no bad text: a field with no number at its start reads as 0.
            for (auto* value : floats)
                *value = std::strtof (parts[next++].c_str(), nullptr);
            for (auto* value : choices)
                *value = std::atoi (parts[next++].c_str());
            for (auto* value : switches)
                *value = std::atoi (parts[next++].c_str()) != 0;
            programs.push_back (program);
        }
        // A file with no program lines counts as a failure.
        return ! programs.empty();
    }

    std::string renderFileName (const Case& c) { return c.name + ".f32"; }

    // A header of four 32-bit integers (a magic number, channels, kept frames, blocks), the
    // samples channel after channel and the blocks' wet peaks, all in the machine's byte order.
    bool writeRender (const std::string& path, const Render& render)
    {
        std::ofstream file (path, std::ios::binary);
        writeValue (file, renderMagic);
        writeValue (file, (std::int32_t) render.channels);
        writeValue (file, (std::int32_t) render.frames);
        // The fourth header word is the number of peaks, one per block.
        writeValue (file, (std::int32_t) render.peaks.size());
        file.write (reinterpret_cast<const char*> (render.samples.data()), (std::streamsize) (render.samples.size() * sizeof (float)));
        file.write (reinterpret_cast<const char*> (render.peaks.data()), (std::streamsize) (render.peaks.size() * sizeof (float)));
        return (bool) file;
    }

    bool readRender (const std::string& path, Render& render)
    {
        std::ifstream file (path, std::ios::binary);
        std::int32_t header[4] {};
        file.read (reinterpret_cast<char*> (header), sizeof (header));
        // Channels must be 1 or 2 and frames and peaks at most 1 << 20 (1048576), so a damaged
        // header cannot make readFloats size a huge vector.
        if (file.gcount() != (std::streamsize) sizeof (header) || header[0] != renderMagic || header[1] < 1 || header[1] > 2
            || header[2] < 0 || header[2] > 1 << 20 || header[3] < 0 || header[3] > 1 << 20)
            return false;

        render.channels = header[1];
        render.frames = header[2];
        // Bytes left after the peaks are not checked.
        return readFloats (file, render.samples, (std::size_t) (header[1] * header[2]))
            && readFloats (file, render.peaks, (std::size_t) header[3]);
    }

    Difference compare (const Render& reference, const Render& candidate)
    {
        Difference result;
        // A shape mismatch gives not identical, a ratio of minus infinity and infinite
        // differences, so any tolerance check fails.
        if (reference.channels != candidate.channels || reference.frames != candidate.frames
            || reference.samples.size() != candidate.samples.size() || reference.peaks.size() != candidate.peaks.size())
        {
            result.identical = false;
            result.worstRatioDb = -std::numeric_limits<double>::infinity();
            result.largestSampleDifference = result.largestPeakDifference = std::numeric_limits<double>::infinity();
            return result;
        }

        // A non-finite sample makes its sum, and so the ratio, not finite: it can never pass.
        result.worstRatioDb = std::numeric_limits<double>::infinity();
        for (int ch = 0; ch < reference.channels; ++ch)
        {
            double signal = 0.0, difference = 0.0;
            for (int i = 0; i < reference.frames; ++i)
            {
                const double a = reference.samples[(std::size_t) (ch * reference.frames + i)];
                const double b = candidate.samples[(std::size_t) (ch * reference.frames + i)];
                // identical compares bit patterns, so +0 against -0 differs while two NaNs with
                // the same bits match.
                result.identical = result.identical && std::memcmp (&reference.samples[(std::size_t) (ch * reference.frames + i)], &candidate.samples[(std::size_t) (ch * reference.frames + i)], sizeof (float)) == 0;
                signal += a * a;
                difference += (a - b) * (a - b);
                // A non-finite candidate counts as an infinite difference even when the reference
                // holds the same value.
                result.largestSampleDifference = std::max (result.largestSampleDifference, std::isfinite (b) ? std::abs (a - b) : std::numeric_limits<double>::infinity());
            }

            // The ratio is 10 log10 of signal energy over difference energy: a difference energy
            // one thousandth of the signal gives 30 dB, no difference gives plus infinity.
            const auto ratio = ! std::isfinite (difference) ? -std::numeric_limits<double>::infinity()
                                                            : (difference > 0.0 ? 10.0 * std::log10 (signal / difference) : std::numeric_limits<double>::infinity());
            // The worst channel sets the result.
            result.worstRatioDb = std::min (result.worstRatioDb, ratio);
        }

        // Peaks count toward identical and the largest peak difference but never toward the ratio.
        for (std::size_t i = 0; i < reference.peaks.size(); ++i)
        {
            result.identical = result.identical && std::memcmp (&reference.peaks[i], &candidate.peaks[i], sizeof (float)) == 0;
            const double a = reference.peaks[i], b = candidate.peaks[i];
            result.largestPeakDifference = std::max (result.largestPeakDifference, std::isfinite (b) ? std::abs (a - b) : std::numeric_limits<double>::infinity());
        }
        return result;
    }
} // namespace engineSound
