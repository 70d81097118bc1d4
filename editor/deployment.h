#pragma once

#include <juce_core/juce_core.h>

// Everything that differs between deployments of the product lives here and nowhere else: the
// web and mail addresses the editor opens, the footer line and the About window's text.
//
// Every address must be a fixed "https:" or "mailto:" address made only of URL-safe characters
// (the link opener refuses anything else). CMakeLists.txt reads `makerWebsite` and
// `supportAddress` from this file for the manufacturer details that the VST3 factory reports to
// hosts, so keep those two definitions on one line each, in this form.
namespace deployment
{
    inline constexpr const char* productName = JucePlugin_Name;
    inline constexpr const char* makerName = JucePlugin_Manufacturer;

    inline constexpr const char* makerWebsite = "https://ostrandia.example/";
    inline constexpr const char* makerVideoChannel = "https://video.ostrandia.example/channel/ostrandia";
    inline constexpr const char* productPage = "https://ostrandia.example/brimvale";
    inline constexpr const char* manualPage = "https://ostrandia.example/brimvale/manual";
    inline constexpr const char* supportAddress = "support@ostrandia.example";

    // The label of the About window's first button, which opens `makerWebsite`.
    inline constexpr const char* makerWebsiteButtonLabel = "Visit ostrandia.example";

    // "mailto:" + the support address + "?subject=" + "<product> support", spaces as "%20".
    inline juce::String supportMailLink()
    {
        const auto subject = juce::String (productName) + " support";
        return "mailto:" + juce::String (supportAddress) + "?subject=" + subject.replace (" ", "%20");
    }

    // The version comes from the build (the project's VERSION in CMakeLists.txt).
    inline juce::String aboutText()
    {
        return juce::StringArray {
            juce::String (productName) + " by " + makerName,
            "Version " JucePlugin_VersionString,
            "",
            "\"Quarrow is a memory that never decays.\"",
            "",
            juce::String::fromUTF8 ("VST3 \xc2\xb7 Standalone \xc2\xb7 64-bit"),
            "Free software under the GPL-3.0.",
        }
            .joinIntoString ("\n");
    }

    // One line under the artwork; a click on it opens `makerWebsite`. It has to fit the footer
    // unsqueezed at the default size (about 195 pixels at 9 to 11 pixels high), so the licence
    // is named in the About window instead.
    inline juce::String footerText()
    {
        return juce::String::fromUTF8 ("Ostrandia  \xc2\xb7  ostrandia.example");
    }
} // namespace deployment
