#include "core/state.h"

#include "core/numbers.h"
#include "core/parameters.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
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
    bool holdsUsableValue (const juce::ValueTree& entry)
    {
        return ! entry.hasProperty (StateIds::value) || readFiniteFloat (entry[StateIds::value]).has_value();
    }

    // The plain value a parameter ends at when its tree entry gives it this one (an entry without
    // a value gives it its default): limited to its range and snapped as it snaps, a choice to an
    // index, a switch to 0 or 1. The tree leaves a parameter alone when the entry's value equals
    // the one it holds, and then keeps the entry as it is, so that the entry is saved again; it
    // must therefore hold exactly what the parameter holds.
    double heldValue (const juce::RangedAudioParameter& parameter, const juce::ValueTree& entry)
    {
        const auto given = entry.hasProperty (StateIds::value) ? readFiniteFloat (entry[StateIds::value]).value_or (0.0f)
                                                               : parameter.convertFrom0to1 (parameter.getDefaultValue());
        return (double) parameter.convertFrom0to1 (parameter.convertTo0to1 (given));
    }

    juce::RangedAudioParameter* parameterAt (juce::AudioProcessorValueTreeState& tree, int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (tree.processor.getParameters()[index]);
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

    // What a fresh entry stores as its value: the number its source reads as (a slot, applied
    // later as any value is), or the value its parameter ends at (the parameter tree's state).
    enum class StoredValue
    {
        numberRead,
        valueHeld
    };

    // Fresh entries of the given type for the chosen ones, in the list's order.
    void appendChosenEntries (juce::ValueTree& result,
        const juce::ValueTree& list,
        const std::vector<int>& chosen,
        const juce::Identifier& type,
        juce::AudioProcessorValueTreeState& tree,
        StoredValue stored)
    {
        std::vector<std::pair<int, juce::RangedAudioParameter*>> entries;
        for (size_t index = 0; index < chosen.size(); ++index)
            if (chosen[index] >= 0)
                entries.emplace_back (chosen[index], parameterAt (tree, (int) index));

        std::sort (entries.begin(), entries.end());

        for (const auto& [position, parameter] : entries)
        {
            const auto source = list.getChild (position);
            juce::ValueTree entry (type);
            entry.setProperty (StateIds::id, source[StateIds::id].toString(), nullptr);

            if (stored == StoredValue::valueHeld && parameter != nullptr)
                entry.setProperty (StateIds::value, heldValue (*parameter, source), nullptr);
            else if (source.hasProperty (StateIds::value))
                entry.setProperty (StateIds::value, readFiniteNumber (source[StateIds::value]).value_or (0.0), nullptr);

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
    appendChosenEntries (result, state, chosen, StateIds::param, tree, StoredValue::valueHeld);

    for (int index = 0; index < (int) chosen.size(); ++index)
    {
        auto* ranged = parameterAt (tree, index);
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
    appendChosenEntries (result, slot, lastUsableEntries (slot, StateIds::parameter, tree), StateIds::parameter, tree, StoredValue::numberRead);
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
