#pragma once

// Whether a test that opens windows has an X display, for both test programs (each has its own
// copy of JUCE, so this stays in the header).
//
// CTest runs every test through tests/support/test_display.sh: the tests listed in
// BRIMVALE_WINDOWED_TESTS (tests/CMakeLists.txt) get a private display, all others none. A test
// that finds no display is skipped when the program is run by hand without one; when the
// launcher withheld the display on purpose, the test is missing from that list, and it fails
// saying so instead of passing unnoticed as skipped.

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <string>

namespace test_display
{
    inline bool isOpen()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    inline bool withheldOnPurpose()
    {
        return juce::SystemStats::getEnvironmentVariable ("BRIMVALE_TEST_DISPLAY", {}) == "none";
    }

    inline std::string missingFromTheList()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto name = test != nullptr ? std::string (test->test_suite_name()) + "." + test->name() : std::string ("this test");
        return "This test opens windows but ran without a display: add \"" + name
            + "\" to BRIMVALE_WINDOWED_TESTS in tests/CMakeLists.txt, which gives it a private one.";
    }

    // For a test with some cases that need a display: whether to run those.
    inline bool availableForSomeCases()
    {
        if (isOpen())
            return true;

        if (withheldOnPurpose())
            ADD_FAILURE() << missingFromTheList();

        return false;
    }
} // namespace test_display

// At the start of a test that cannot run without a display.
#define BRIMVALE_SKIP_WITHOUT_DISPLAY(why)                  \
    switch (0)                                              \
    case 0:                                                 \
    default:                                                \
        if (::test_display::isOpen())                       \
        {                                                   \
        }                                                   \
        else if (::test_display::withheldOnPurpose())       \
            FAIL() << ::test_display::missingFromTheList(); \
        else                                                \
            GTEST_SKIP() << why
