#include "core/state.h"

#include "core/parameters.h"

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
