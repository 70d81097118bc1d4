#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place where calls that differ between JUCE 7 and JUCE 8 are mapped. Everything in the
// editor and the tools builds fonts through these helpers instead of naming either API directly.
namespace compat
{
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
