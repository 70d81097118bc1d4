#include "core/processor.h"

#include "editor/editor.h"

namespace
{
    const juce::String productVersion { "1.0.6" };
}

VelloranAudioProcessor::VelloranAudioProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameterTree (*this, nullptr, StateIds::parameters, createParameterLayout()),
    presetManager (parameterTree, slotLock),
    abSlotA (StateIds::slotA),
    abSlotB (StateIds::slotB)
{
    for (auto& sample : waveformRing)
        sample.store (0.0f, std::memory_order_relaxed);

    presetManager.loadFactoryPreset (0);
    abSlotA = makeSlotSnapshot (parameterTree, StateIds::slotA);
    abSlotB = makeSlotSnapshot (parameterTree, StateIds::slotB);
}

VelloranAudioProcessor::~VelloranAudioProcessor() = default;

const juce::String VelloranAudioProcessor::getName() const { return "Brimvale"; }

double VelloranAudioProcessor::getTailLengthSeconds() const { return 20.0; }
bool VelloranAudioProcessor::acceptsMidi() const { return false; }
bool VelloranAudioProcessor::producesMidi() const { return false; }
bool VelloranAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelloranAudioProcessor::createEditor()
{
    return new VelloranAudioProcessorEditor (*this);
}

bool VelloranAudioProcessor::hasEditor() const { return true; }

int VelloranAudioProcessor::getNumPrograms() { return (int) getFactoryPresets().size(); }
int VelloranAudioProcessor::getCurrentProgram() { return presetManager.getCurrentIndex(); }
void VelloranAudioProcessor::setCurrentProgram (int index)
{
    presetManager.loadFactoryPreset (index);
    notifyHostOfProgramChange();
}

void VelloranAudioProcessor::notifyHostOfProgramChange()
{
    // A program change moves many parameters at once; hosts re-read them all when told.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String VelloranAudioProcessor::getProgramName (int index)
{
    const auto& table = getFactoryPresets();
    if ((size_t) (unsigned int) index < table.size())
        return table[(size_t) index].name;

    return {};
}

void VelloranAudioProcessor::changeProgramName (int, const juce::String&) {}

void VelloranAudioProcessor::selectNextPreset()
{
    presetManager.nextPreset();
    notifyHostOfProgramChange();
}

void VelloranAudioProcessor::selectPreviousPreset()
{
    presetManager.previousPreset();
    notifyHostOfProgramChange();
}
void VelloranAudioProcessor::selectFactoryPreset (int index) { setCurrentProgram (index); }

void VelloranAudioProcessor::captureActiveSlot()
{
    const juce::ScopedLock lock (slotLock);

    if (activeSlotIsB)
        abSlotB = makeSlotSnapshot (parameterTree, StateIds::slotB);
    else
        abSlotA = makeSlotSnapshot (parameterTree, StateIds::slotA);
}

void VelloranAudioProcessor::restoreFromSlot (const juce::ValueTree& slot)
{
    const juce::ScopedLock lock (slotLock);

    if (! slot.isValid())
        return;

    const auto values = extractParameterTree (slot, StateIds::restore);
    for (const auto& child : values)
        setParameterValue (parameterTree, child[StateIds::id].toString(), (float) (double) child[StateIds::value]);
}

void VelloranAudioProcessor::toggleABSlot()
{
    const juce::ScopedLock lock (slotLock);

    captureActiveSlot();
    activeSlotIsB = ! activeSlotIsB;
    restoreFromSlot (activeSlotIsB ? abSlotB : abSlotA);
}

void VelloranAudioProcessor::copySlotAToB()
{
    const juce::ScopedLock lock (slotLock);

    if (! activeSlotIsB)
        abSlotA = makeSlotSnapshot (parameterTree, StateIds::slotA);

    abSlotB = extractParameterTree (abSlotA, StateIds::slotB);
}

void VelloranAudioProcessor::setVisualsEnabled (bool shouldBeEnabled)
{
    // The lock keeps the write off a tree that a host's state load is replacing.
    const juce::ScopedLock lock (slotLock);

    if (parameterTree.state.isValid())
        parameterTree.state.setProperty (StateIds::visualsEnabled, shouldBeEnabled, nullptr);

    visualsEnabled = shouldBeEnabled;
}

void VelloranAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (slotLock);

    captureActiveSlot();

    juce::ValueTree root (StateIds::root);
    root.setProperty (StateIds::version, productVersion, nullptr);
    root.setProperty (StateIds::activeSlot, activeSlotIsB ? "B" : "A", nullptr);
    root.appendChild (parameterTree.copyState(), nullptr);

    if (abSlotA.isValid())
        root.appendChild (abSlotA.createCopy(), nullptr);
    if (abSlotB.isValid())
        root.appendChild (abSlotB.createCopy(), nullptr);

    destData.reset();
    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);

    // What is saved must load again: a state the reader refused would lose the project's
    // settings. Everything in it is rebuilt from what the parameters and slots hold, so only a
    // change to that rebuilding could break this.
    jassert (readStateBlock (destData.getData(), (int) destData.getSize()) != nullptr);
}

void VelloranAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (slotLock);

    // A block from a shared project or another host is outside input: one that JUCE's parser
    // could recurse, loop or read past the end on (a document type, deep nesting, broken text),
    // one that is not well-formed, and one far larger than any state of ours are refused before
    // they reach the parser, and change nothing. Of an accepted one only what our states hold is
    // kept, so the next save writes our own state again, which always loads.
    const auto xml = readStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    if (tree.hasType (StateIds::parameters))
    {
        parameterTree.replaceState (sanitiseParameterState (tree, parameterTree));
        visualsEnabled = readVisualsEnabled (parameterTree.state);
        return;
    }

    if (! tree.hasType (StateIds::root))
        return;

    if (auto parameters = tree.getChildWithName (StateIds::parameters); parameters.isValid())
    {
        parameterTree.replaceState (sanitiseParameterState (parameters, parameterTree));
        visualsEnabled = readVisualsEnabled (parameterTree.state);
    }

    if (auto slot = tree.getChildWithName (StateIds::slotA); slot.isValid())
        abSlotA = sanitiseSlot (slot, StateIds::slotA, parameterTree);
    if (auto slot = tree.getChildWithName (StateIds::slotB); slot.isValid())
        abSlotB = sanitiseSlot (slot, StateIds::slotB, parameterTree);

    activeSlotIsB = tree[StateIds::activeSlot].toString() == "B";
}

bool VelloranAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! isMonoOrStereo (input) || ! isMonoOrStereo (output))
        return false;

    return output.size() >= input.size();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelloranAudioProcessor();
}
