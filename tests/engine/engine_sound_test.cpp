#include "support/engine_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

// The engine against renders kept in tests/engine/data, made by BrimvaleSoundReferences (see the
// README): every factory program, every mode with knobs moved, a mono track, another rate and the
// bypass. The other engine tests compare the engine with itself; these hold what it sounds like.
//
// The same build gives the same bits, and so do the plain lanes. What another compiler or another
// order of rounding may change stays far below what any change of the sound does: rounding leaves
// more than 100 dB of signal to difference, while turning one mixing constant by a tenth or
// moving one voice's delay leaves 3 to 50 dB. So each channel must keep 90 dB, and no sample and
// no block's wet peak may move by more than 1e-4 (-80 dBFS), which a change confined to a few
// blocks (a ramp that runs a little faster) cannot hide under in the long average.
namespace
{
    constexpr double leastRatioDb = 90.0;
    constexpr double largestDifference = 1.0e-4;

    std::string dataPath (const std::string& file) { return std::string (BRIMVALE_SOUND_REFERENCES_DIR) + "/" + file; }

    std::vector<engineSound::Program> keptPrograms()
    {
        std::vector<engineSound::Program> programs;
        engineSound::readPrograms (dataPath (engineSound::programsFileName()), programs);
        return programs;
    }

    class EngineSoundTest : public testing::TestWithParam<engineSound::Case>
    {
    };

    std::string caseName (const testing::TestParamInfo<engineSound::Case>& info)
    {
        auto name = info.param.name;
        std::replace (name.begin(), name.end(), '-', '_');
        return name;
    }
} // namespace

TEST (EngineSoundReferencesTest, CarryTheFactoryProgramsAndEveryCasesRender)
{
    const auto programs = keptPrograms();
    ASSERT_FALSE (programs.empty()) << dataPath (engineSound::programsFileName());

    for (const auto& c : engineSound::allCases (programs))
    {
        engineSound::Render kept;
        EXPECT_TRUE (engineSound::readRender (dataPath (engineSound::renderFileName (c)), kept)) << c.name;
    }
}

TEST_P (EngineSoundTest, SoundsLikeItsKeptRender)
{
    const auto& c = GetParam();
    engineSound::Render kept;
    ASSERT_TRUE (engineSound::readRender (dataPath (engineSound::renderFileName (c)), kept)) << "no kept render of " << c.name;

    const auto difference = engineSound::compare (kept, engineSound::render (c));
    EXPECT_GE (difference.worstRatioDb, leastRatioDb);
    EXPECT_LE (difference.largestSampleDifference, largestDifference);
    EXPECT_LE (difference.largestPeakDifference, largestDifference);

    if (! difference.identical)
        std::cout << c.name << ": not bit-identical, " << difference.worstRatioDb << " dB, largest difference "
                  << difference.largestSampleDifference << ", wet peaks " << difference.largestPeakDifference << "\n";
}

INSTANTIATE_TEST_SUITE_P (EveryCase, EngineSoundTest, testing::ValuesIn (engineSound::allCases (keptPrograms())), caseName);
