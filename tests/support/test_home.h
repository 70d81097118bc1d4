#pragma once

#include <juce_core/juce_core.h>

// The temporary folder the test program made and set as HOME before any test ran. Tests that
// clear folders under HOME check first that they lie inside it.
const juce::File& testHome();
