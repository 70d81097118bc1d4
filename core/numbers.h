#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The number a value from outside (a saved state, a preset file) holds, or nothing when it holds
// none. A text counts only when all of it, white space at either end aside, is one decimal number
// in the forms our files are written with ("5.0", "-3", "2.200000047683716", "1e-05"), with an
// optional "+" in front; anything else is refused, and so is whatever is not a finite double (nan,
// inf, an exponent beyond the double range). A number held as a number counts when it is finite.
// JUCE's own reader takes the longest number at the start of a text and keeps the exponent in an
// int that overflows, so it reads "1e4294967297" as 10.
std::optional<double> readFiniteNumber (const juce::var& value);

// The same number when a float holds it too; nothing when it lies beyond the float range.
std::optional<float> readFiniteFloat (const juce::var& value);
