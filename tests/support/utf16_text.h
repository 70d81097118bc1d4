#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The text as UTF-16 bytes behind their byte-order mark, as a file in that encoding holds it.
inline std::string utf16 (const juce::String& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unit = [&] (juce::uint32 u)
    {
        const auto high = (char) ((u >> 8) & 0xff), low = (char) (u & 0xff);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };

    for (auto c : text)
    {
        const auto code = (juce::uint32) c;
        if (code < 0x10000)
            unit (code);
        else
        {
            unit (0xd800 + ((code - 0x10000) >> 10));
            unit (0xdc00 + ((code - 0x10000) & 0x3ff));
        }
    }
    return bytes;
}
