#pragma once

#include "core/parameters.h"
#include "core/presets.h"
#include "core/processor.h"
#include "support/engine_sound.h"

#include <vector>

// Every factory program with the settings the plug-in plays it with: the processor's own
// parameters once the program is chosen, read as each audio block reads them.
inline std::vector<engineSound::Program> factoryProgramsAsPlayed()
{
    std::vector<engineSound::Program> programs;
    VelloranAudioProcessor processor;
    for (int i = 0; i < (int) getFactoryPresets().size(); ++i)
    {
        processor.setCurrentProgram (i);
        programs.push_back ({ getFactoryPresets()[(size_t) i].name.toStdString(), readParameterSnapshot (processor.parameterTree) });
    }
    return programs;
}
