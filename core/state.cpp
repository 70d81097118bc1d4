#include "core/state.h"

#include "core/parameters.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace
{
    // The value an entry holds, as the number it reads as; nothing when it holds none.
    void copyValue (const juce::ValueTree& from, juce::ValueTree& to)
    {
        if (from.hasProperty (StateIds::value))
            to.setProperty (StateIds::value, (double) from[StateIds::value], nullptr);
    }

    bool holdsUsableValue (const juce::ValueTree& entry)
    {
        return ! entry.hasProperty (StateIds::value) || std::isfinite ((float) (double) entry[StateIds::value]);
    }

    // For each parameter, by its index, the position of the entry of the given type that is
    // applied last: one that names the parameter and holds a usable value. -1 where none does.
    std::vector<int> lastUsableEntries (const juce::ValueTree& list, const juce::Identifier& type, juce::AudioProcessorValueTreeState& tree)
    {
        std::vector<int> chosen ((size_t) tree.processor.getParameters().size(), -1);

        for (int i = 0; i < list.getNumChildren(); ++i)
        {
            const auto entry = list.getChild (i);
            if (! entry.hasType (type) || ! holdsUsableValue (entry))
                continue;

            if (auto* parameter = tree.getParameter (entry[StateIds::id].toString()))
                if (juce::isPositiveAndBelow (parameter->getParameterIndex(), (int) chosen.size()))
                    chosen[(size_t) parameter->getParameterIndex()] = i;
        }

        return chosen;
    }

    // Fresh entries of the given type for the chosen ones, in the list's order.
    void appendChosenEntries (juce::ValueTree& result, const juce::ValueTree& list, std::vector<int> chosen, const juce::Identifier& type)
    {
        chosen.erase (std::remove (chosen.begin(), chosen.end(), -1), chosen.end());
        std::sort (chosen.begin(), chosen.end());

        for (const auto position : chosen)
        {
            const auto source = list.getChild (position);
            juce::ValueTree entry (type);
            entry.setProperty (StateIds::id, source[StateIds::id].toString(), nullptr);
            copyValue (source, entry);
            result.appendChild (entry, nullptr);
        }
    }
} // namespace

juce::ValueTree sanitiseParameterState (const juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    juce::ValueTree result (StateIds::parameters);

    if (state.hasProperty (StateIds::visualsEnabled))
        result.setProperty (StateIds::visualsEnabled, readVisualsEnabled (state), nullptr);

    const auto chosen = lastUsableEntries (state, StateIds::param, tree);
    appendChosenEntries (result, state, chosen, StateIds::param);

    const auto& parameters = tree.processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        if (ranged == nullptr || chosen[(size_t) index] >= 0)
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

juce::ValueTree sanitiseSlot (const juce::ValueTree& slot, const juce::Identifier& type, juce::AudioProcessorValueTreeState& tree)
{
    juce::ValueTree result (type);
    appendChosenEntries (result, slot, lastUsableEntries (slot, StateIds::parameter, tree), StateIds::parameter);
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

    const auto available = juce::jmin (sizeInBytes - 8, textLength);
    if (available > maximumStateTextBytes)
        return {};

    const auto text = decodeUtf8Text (static_cast<const char*> (data) + 8, (size_t) available);
    if (! text.has_value())
        return {};

    return parseOutsideDocument (*text);
}

bool readVisualsEnabled (const juce::ValueTree& parameterState)
{
    return (bool) parameterState.getProperty (StateIds::visualsEnabled, true);
}
