#pragma once

#include <juce_core/juce_core.h>

#include <string>

// A saved-state block around the given text bytes, however they are encoded: magic number,
// length and a closing zero byte, with a wrong magic number or length where a test asks for one.
inline juce::MemoryBlock stateBlockAround (const std::string& text, juce::uint32 magic, juce::uint32 length)
{
    juce::MemoryBlock block;
    const auto littleMagic = juce::ByteOrder::swapIfBigEndian (magic);
    const auto littleLength = juce::ByteOrder::swapIfBigEndian (length);
    block.append (&littleMagic, 4);
    block.append (&littleLength, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

inline juce::MemoryBlock stateBlockAround (const std::string& text)
{
    return stateBlockAround (text, 0x21324356, (juce::uint32) text.size());
}
