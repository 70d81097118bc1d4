#include "core/state.h"

#include "core/parameters.h"

#include <cmath>

juce::ValueTree makeSlotSnapshot (juce::AudioProcessorValueTreeState& tree, const juce::Identifier& type)
{
    juce::ValueTree slot (type);

    for (const auto& id : storedParameterIds())
    {
        if (tree.getParameter (id) == nullptr)
            continue;

        juce::ValueTree parameter (StateIds::parameter);
        parameter.setProperty (StateIds::id, id, nullptr);
        parameter.setProperty (StateIds::value, (double) getParameterValue (tree, id), nullptr);
        slot.appendChild (parameter, nullptr);
    }

    return slot;
}

juce::ValueTree extractParameterTree (const juce::ValueTree& source, const juce::Identifier& type)
{
    juce::ValueTree result (type);

    auto parameterState = source.hasType (StateIds::parameters) ? source
                                                                : source.getChildWithName (StateIds::parameters);

    if (parameterState.isValid())
    {
        for (const auto& id : storedParameterIds())
        {
            auto element = parameterState.getChildWithProperty (StateIds::id, id);
            if (element.isValid() && element[StateIds::id].toString() == id)
                result.appendChild (element.createCopy(), nullptr);
        }
        return result;
    }

    for (const auto& child : source)
        if (child.hasType (StateIds::parameter))
            result.appendChild (child.createCopy(), nullptr);

    return result;
}

juce::ValueTree sanitiseParameterState (const juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    auto result = state.createCopy();

    // JUCE applies every child that carries a parameter's ID, whatever its type.
    for (auto i = result.getNumChildren(); --i >= 0;)
    {
        const auto child = result.getChild (i);
        if (tree.getParameter (child[StateIds::id].toString()) == nullptr || ! child.hasProperty (StateIds::value))
            continue;

        if (! std::isfinite ((float) (double) child[StateIds::value]))
            result.removeChild (i, nullptr);
    }

    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || result.getChildWithProperty (StateIds::id, ranged->getParameterID()).isValid())
            continue;

        auto* current = tree.getRawParameterValue (ranged->getParameterID());
        if (current == nullptr)
            continue;

        juce::ValueTree entry (StateIds::param);
        entry.setProperty (StateIds::id, ranged->getParameterID(), nullptr);
        entry.setProperty (StateIds::value, (double) current->load(), nullptr);
        result.appendChild (entry, nullptr);
    }

    return result;
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return {};

    const auto text = decodeUtf8Text (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, textLength));
    if (! text.has_value())
        return {};

    return parseOutsideDocument (*text);
}

bool readVisualsEnabled (const juce::ValueTree& parameterState)
{
    return (bool) parameterState.getProperty (StateIds::visualsEnabled, true);
}
