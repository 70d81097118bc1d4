#include "editor/link_opener.h"

#include "editor/deployment.h"

#include <utility>

namespace links
{
    namespace
    {
        bool launchWithSystem (const juce::String& address)
        {
            // Without parsing, JUCE would split off the query and encode it again ("%20" as "+").
            return juce::URL::createWithoutParsing (address).launchInDefaultBrowser();
        }

        ScopedLauncher::Launcher& currentLauncher()
        {
            static ScopedLauncher::Launcher launcher;
            return launcher;
        }

        bool isSafeCharacter (juce::juce_wchar c)
        {
            return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c))
                || juce::String ("-._~:/?#@&+,;=%").containsChar (c);
        }

        bool hasValidEscapes (const juce::String& address)
        {
            for (int i = address.indexOfChar ('%'); i >= 0; i = address.indexOfChar (i + 1, '%'))
                if (juce::CharacterFunctions::getHexDigitValue (address[i + 1]) < 0
                    || juce::CharacterFunctions::getHexDigitValue (address[i + 2]) < 0)
                    return false;

            return true;
        }
    } // namespace

    juce::String addressOf (Link link)
    {
        switch (link)
        {
            case Link::productPage:
                return deployment::productPage;
            case Link::manualPage:
                return deployment::manualPage;
            case Link::supportMail:
                return deployment::supportMailLink();
            case Link::makerWebsite:
                return deployment::makerWebsite;
            case Link::makerVideoChannel:
                return deployment::makerVideoChannel;
        }

        return {};
    }

    bool isSafeAddress (const juce::String& address)
    {
        constexpr int longestAddress = 2048;
        if (address.length() > longestAddress)
            return false;

        for (auto c : address)
            if (! isSafeCharacter (c))
                return false;

        if (! hasValidEscapes (address))
            return false;

        if (address.startsWith ("https://"))
        {
            const auto host = address.substring (8).initialSectionNotContaining ("/?#");
            return host.isNotEmpty() && ! host.containsChar ('@');
        }

        if (address.startsWith ("mailto:"))
        {
            const auto recipient = address.substring (7).upToFirstOccurrenceOf ("?", false, false);
            return recipient.indexOfChar ('@') > 0 && ! recipient.endsWithChar ('@');
        }

        return false;
    }

    bool openAddress (const juce::String& address)
    {
        if (! isSafeAddress (address))
            return false;

        if (auto& launcher = currentLauncher())
            return launcher (address);

        return launchWithSystem (address);
    }

    bool open (Link link) { return openAddress (addressOf (link)); }

    ScopedLauncher::ScopedLauncher (Launcher launcher) :
        previous (std::exchange (currentLauncher(), std::move (launcher)))
    {
    }

    ScopedLauncher::~ScopedLauncher() { currentLauncher() = std::move (previous); }
} // namespace links
