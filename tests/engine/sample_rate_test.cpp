/*
 * Checks that usableSampleRate keeps rates between 8000 and 384000, clamps other finite positive
 * rates to those ends, and turns zero, negative, NaN and infinite rates into 44100.
 */
#include "engine/sample_rate.h"

#include <gtest/gtest.h>

#include <limits>

TEST (SampleRateTest, UsableRateKeepsHostRatesAndReplacesNonsense)
{
    struct Case
    {
        double given, usable;
    };
    const Case cases[] = {
        { 44100.0, 44100.0 },
        { 8000.0, 8000.0 },
        { 384000.0, 384000.0 },
        { 96000.0, 96000.0 },
        { 0.0, 44100.0 },
        { -48000.0, 44100.0 },
        { std::numeric_limits<double>::quiet_NaN(), 44100.0 },
        { std::numeric_limits<double>::infinity(), 44100.0 },
        { 1.0e-300, 8000.0 },
        { 1000.0, 8000.0 },
        { 1.0e12, 384000.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine::usableSampleRate (c.given), c.usable) << c.given;

    // A negative channel count comes back as zero, while two is kept unchanged.
    EXPECT_EQ (engine::usableChannelCount (-3), 0);
    EXPECT_EQ (engine::usableChannelCount (2), 2);
}
