#include "editor/deployment.h"
#include "editor/link_opener.h"
#include "link_recorder.h"

#include <gtest/gtest.h>

TEST (LinkOpenerTest, EveryFixedLinkIsSafeAndOpensItsOwnAddress)
{
    using links::Link;
    const std::pair<Link, juce::String> cases[] = {
        { Link::productPage, deployment::productPage },
        { Link::manualPage, deployment::manualPage },
        { Link::supportMail, "mailto:" + juce::String (deployment::supportAddress) + "?subject=Brimvale%20support" },
        { Link::makerWebsite, deployment::makerWebsite },
        { Link::makerVideoChannel, deployment::makerVideoChannel },
    };

    LinkRecorder recorder;
    juce::StringArray distinct;
    for (const auto& [link, address] : cases)
    {
        SCOPED_TRACE (address.toStdString());
        EXPECT_TRUE (links::isSafeAddress (address));
        EXPECT_TRUE (links::open (link));
        EXPECT_EQ (recorder.opened.strings.getLast(), address);
        distinct.addIfNotAlreadyThere (address);
    }
    EXPECT_EQ (distinct.size(), 5) << "each link has an address of its own";
    EXPECT_TRUE (juce::String (deployment::supportAddress).containsChar ('@'));
}

TEST (LinkOpenerTest, HostileOrForeignAddressesNeverReachTheLauncher)
{
    const char* const refused[] = {
        "https://ostrandia.example/\"; rm -rf ~; \"",
        "https://ostrandia.example/$(reboot)",
        "https://ostrandia.example/`id`",
        "https://ostrandia.example/a'b",
        "https://ostrandia.example/a b",
        "https://ostrandia.example/a\\b",
        "https://ostrandia.example/a|b",
        "https://ostrandia.example/a\nb",
        "https://ostrandia.example/%zz",
        "https://ostrandia.example/%4",
        "https://user@ostrandia.example/",
        "https://",
        "http://ostrandia.example/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "/etc/passwd",
        "-e ostrandia.example",
        "mailto:",
        "mailto:@ostrandia.example",
        "mailto:nobody",
        "",
    };

    LinkRecorder recorder;
    for (const auto* address : refused)
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (links::isSafeAddress (address));
        EXPECT_FALSE (links::openAddress (address));
    }
    EXPECT_TRUE (recorder.opened.isEmpty());

    const auto tooLong = "https://ostrandia.example/" + juce::String::repeatedString ("a", 3000);
    EXPECT_FALSE (links::openAddress (tooLong));
    EXPECT_TRUE (links::openAddress ("https://ostrandia.example/a%20b?x=1&y=2#top"));
    EXPECT_EQ (recorder.opened, juce::StringArray ("https://ostrandia.example/a%20b?x=1&y=2#top"));
}

TEST (LinkOpenerTest, TheInnermostLauncherReceivesTheLinksUntilItEnds)
{
    LinkRecorder outer;
    {
        LinkRecorder inner;
        links::open (links::Link::makerWebsite);
        EXPECT_EQ (inner.opened.size(), 1);
    }
    links::open (links::Link::manualPage);
    EXPECT_EQ (outer.opened, juce::StringArray (deployment::manualPage));
}

TEST (DeploymentTest, PluginReportsTheMakerAddressesKeptWithTheOtherSettings)
{
    EXPECT_STREQ (JucePlugin_ManufacturerWebsite, deployment::makerWebsite);
    EXPECT_STREQ (JucePlugin_ManufacturerEmail, deployment::supportAddress);
    EXPECT_TRUE (deployment::footerText().isNotEmpty());
    EXPECT_FALSE (deployment::footerText().containsAnyOf ("\r\n"));
}
