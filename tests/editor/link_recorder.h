#pragma once

#include "editor/link_opener.h"

// Records the links the code under test opens, instead of starting a browser.
struct LinkRecorder
{
    juce::StringArray opened;
    links::ScopedLauncher launcher { [this] (const juce::String& address)
        {
            opened.add (address);
            return true;
        } };
};
