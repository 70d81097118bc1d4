/*
 * Checks readFiniteNumber and readFiniteFloat, which turn a juce::var into an optional number.
 * Text must be exactly one finite decimal number, with nothing around it but whitespace. A var
 * that already holds a number counts only when it is finite. The float reader also refuses
 * anything outside float's range.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

TEST (NumbersTest, ReadsExactlyTheWholeTextAsAFiniteNumber)
{
    // Each row pairs a text with the number it must give, or with nullopt where the reader must
    // refuse it. Every text reaches the reader wrapped in a juce::var.
    const std::pair<const char*, std::optional<double>> cases[] = {
        // The forms our states and preset files are written with, and what JUCE read besides.
        { "5.0", 5.0 },
        { "-3", -3.0 },
        { "2.200000047683716", 2.200000047683716 },
        { "1e-05", 1.0e-5 },
        { "1e-5", 1.0e-5 },
        { "-2.384185791015625e-07", -2.384185791015625e-07 },
        { "1E+30", 1.0e30 },
        { "  42  ", 42.0 },
        { "\t7\r\n", 7.0 },
        { "+12.5", 12.5 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "-0", 0.0 },
        { "0001", 1.0 },
        // An exponent an int cannot hold, which JUCE's reader wraps round to a small one.
        { "1e4294967297", std::nullopt },
        { "1e-4294967297", std::nullopt },
        { "1e400", std::nullopt },
        { "-1e400", std::nullopt },
        { "1e-400", std::nullopt },
        { "nan", std::nullopt },
        { "-nan", std::nullopt },
        { "inf", std::nullopt },
        { "-Infinity", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "12abc", std::nullopt },
        { "77 junk", std::nullopt },
        { "2.5e", std::nullopt },
        { "0x10", std::nullopt },
        { "1,5", std::nullopt },
        { "abc", std::nullopt },
        { "+", std::nullopt },
        { "-", std::nullopt },
        { "+-5", std::nullopt },
        { "++5", std::nullopt },
        { "5 5", std::nullopt },
        { "\xc2\xbd", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        const auto read = readFiniteNumber (juce::var (juce::String::fromUTF8 (text)));
        // ASSERT rather than EXPECT, so that the dereference below never runs on an empty result.
        ASSERT_EQ (read.has_value(), expected.has_value());
        if (expected.has_value())
        {
            // Exact equality is meant: each expected double is the literal the text spells, so the
            // reader must round exactly as the compiler did.
            EXPECT_EQ (*read, *expected);
        }
    }
}

TEST (NumbersTest, NumbersHeldAsNumbersCountWhenFiniteAndFloatsWithinTheirRange)
{
    // Integers, 64-bit integers and booleans held as numbers all count; true reads as 1.0.
    EXPECT_EQ (readFiniteNumber (juce::var (2.5)), 2.5);
    EXPECT_EQ (readFiniteNumber (juce::var (-7)), -7.0);
    EXPECT_EQ (readFiniteNumber (juce::var ((juce::int64) 1 << 40)), (double) ((juce::int64) 1 << 40));
    EXPECT_EQ (readFiniteNumber (juce::var (true)), 1.0);
    // A NaN, an infinity, a void var and an array all give nothing.
    EXPECT_FALSE (readFiniteNumber (juce::var (std::nan (""))).has_value());
    EXPECT_FALSE (readFiniteNumber (juce::var (HUGE_VAL)).has_value());
    EXPECT_FALSE (readFiniteNumber (juce::var()).has_value());
    EXPECT_FALSE (readFiniteNumber (juce::var (juce::Array<juce::var> { 1, 2 })).has_value());

    // 3.4e38 lies just below the largest float and is kept, while 1e39 lies above it and is
    // refused, on either side of zero.
    EXPECT_EQ (readFiniteFloat (juce::var ("3.4e38")), 3.4e38f);
    EXPECT_EQ (readFiniteFloat (juce::var ("-1e30")), -1e30f);
    EXPECT_FALSE (readFiniteFloat (juce::var ("1e39")).has_value());
    EXPECT_FALSE (readFiniteFloat (juce::var ("-1e39")).has_value());
    // The exponent that wraps past an int is refused here as well, so the float reader never falls
    // back to the wrapped value.
    EXPECT_FALSE (readFiniteFloat (juce::var ("1e4294967297")).has_value());
}
