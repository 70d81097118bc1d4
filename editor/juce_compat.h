#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The one place where calls that differ between JUCE 7 and JUCE 8 are mapped. Everything in the
// editor and the tools builds fonts through these helpers instead of naming either API directly.
namespace compat
{
    // JUCE 8's default approximate comparison: equal within the smallest normal double, or within
    // one epsilon relative to the larger magnitude. JUCE 7 compares against max (a, b) without
    // taking magnitudes, so two nearly equal negative values never count as equal there.
    inline bool approximatelyEqual (double a, double b)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::approximatelyEqual (a, b);
#else
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<double>::min()
            || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
#endif
    }

    // The default typeface at the given height, plain or bold.
    inline juce::Font makeFont (float height, bool bold)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
#else
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
#endif
    }

    // A given typeface (for instance one loaded from a font file) at the given height.
    inline juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
        return juce::Font (typeface).withHeight (height);
#endif
    }

    // The default typeface measured the way JUCE 7 measured every font; JUCE 8 has to be asked
    // for these metrics, JUCE 7 knows no others.
    inline juce::Font makeLegacyMetricsFont (float height, bool bold)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain)
                               .withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
        return makeFont (height, bold);
#endif
    }
} // namespace compat
