// Makes the engine's kept renders again, with the factory programs they run:
//
//   BrimvaleSoundReferences --regenerate DIR
//
// writes DIR/factory_programs.txt and DIR/<case>.f32 for every case of support/engine_sound.h.
// Run it only when a change of the sound is meant (tests/engine/data is DIR), and say in that
// commit why the sound changes.
#include "factory_programs.h"

#include <iostream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 3 || std::string (argv[1]) != "--regenerate")
    {
        std::cerr << "usage: BrimvaleSoundReferences --regenerate DIR\n";
        return 2;
    }

    const std::string dir = argv[2];
    juce::ScopedJuceInitialiser_GUI juce;
    const auto programs = factoryProgramsAsPlayed();

    const auto programsPath = dir + "/" + engineSound::programsFileName();
    if (! engineSound::writePrograms (programsPath, programs))
    {
        std::cerr << "cannot write " << programsPath << "\n";
        return 1;
    }

    for (const auto& c : engineSound::allCases (programs))
    {
        const auto path = dir + "/" + engineSound::renderFileName (c);
        if (! engineSound::writeRender (path, engineSound::render (c)))
        {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        std::cout << path << "\n";
    }
    return 0;
}
