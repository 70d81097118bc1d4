#include "core/processor.h"
#include "core/safe_xml.h"
#include "tests/support/nested_xml.h"
#include "tests/support/state_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

TEST (SafeToParseTest, NestingIsCountedAsTheParserReadsIt)
{
    struct Case
    {
        const char* name;
        std::string text;
        int limit;
        bool safe;
    };

    const Case cases[] = {
        { "at the limit", nestedElements (3), 3, true },
        { "one past the limit", nestedElements (4), 3, false },
        { "default limit", nestedElements (32), maximumElementDepth, true },
        { "past the default limit", nestedElements (33), maximumElementDepth, false },
        { "siblings and empty elements stay level", "<?xml version=\"1.0\"?><r><a/><b></b><c x=\"1\"/>text<d/></r>", 2, true },
        { "an empty element is one level", "<r><a><b/></a></r>", 2, false },

        // Markup the parser never reads as elements.
        { "inside a comment", "<r><!-- <x><x><x> --></r>", 1, true },
        { "inside CDATA", "<r><![CDATA[<x><x><x>]]></r>", 1, true },
        { "inside a processing instruction", "<r><?p <x><x><x> ?></r>", 1, true },
        { "inside attribute values", "<r a=\"<x><x>\" b='<x>' c=\">\"></r>", 1, true },
        { "escaped", "<r>&lt;x&gt;&lt;x&gt;</r>", 1, true },

        // Closing tags the parser never reads as such.
        { "closes inside attribute values", "<x a=\"/>\"><x a=\"</x>\"><x b='/>'/></x></x>", 2, false },
        { "closes inside comments", "<x><!--</x>--><x><!--</x>--><x/></x></x>", 2, false },
        { "closes inside CDATA", "<x><![CDATA[</x>]]><x><![CDATA[</x>]]><x/></x></x>", 2, false },

        // The parser reads markup out of an unknown entity's name, and a numeric entity swallows
        // a comment's opening, leaving the elements behind it to be read.
        { "markup in an entity's name", "<r>&<x><x><x/></x></x>;</r>", 3, false },
        { "markup in an entity's name within the limit", "<r>&<x><x/></x>;</r>", 3, true },
        { "comment opening inside a numeric entity", "<r>&#1<!--;<x><x><x/></x></x>--></r>", 3, false },
        { "comment opening inside a hex entity", "<r>&#x<!--<x><x><x/></x></x>--></r>", 3, false },

        // A processing instruction before text sends the parser round in a loop for ever; an
        // unfinished hex entity at the end makes it read past the text.
        { "processing instruction before text", "<r><?p?>x</r>", 8, false },
        { "unfinished hex entity at the end", "<r a=\"&#x1", 8, false },
        { "document type", "<!DOCTYPE r><r/>", 8, false },

        { "empty", "", 1, true },
        { "not XML", "hello", 1, true },
        { "cut short inside", "<r><x><x", 8, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSafeToParse (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), c.limit), c.safe) << c.name;
}

TEST (SafeToParseTest, AMalformedUtf8LeadByteSwallowsNoMarkup)
{
    // Each lead byte announces three more bytes that are not there. Read byte by byte, the parser
    // would step over the markup behind it (and, at the end of a text, past the text's end).
    const char* const texts[] = {
        "<r>\xF3<x/></r>",
        "<r a=\"\xF3\"><x/></r>",
        "<r><!--\xF3--><x/></r>",
    };

    for (const auto* bytes : texts)
    {
        SCOPED_TRACE (bytes);
        const auto xml = parseOutsideDocument (juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)));
        ASSERT_NE (xml, nullptr);
        EXPECT_NE (xml->getChildByName ("x"), nullptr);
    }

    // Nesting hidden behind such a byte still counts.
    const std::string hidden = "<r>\xF3<x><x><x/></x></x></r>";
    EXPECT_FALSE (isSafeToParse (juce::String::fromUTF8 (hidden.data(), (int) hidden.size()), 3));
}

TEST (SafeToParseTest, DeepDocumentsAreRefusedOnASmallStack)
{
    // Many hosts give their worker threads 1 MB of stack, where 5,000 levels used to be fatal.
    struct SmallStackThread : juce::Thread
    {
        explicit SmallStackThread (std::function<void()> work) :
            juce::Thread ("small stack", 1 << 20), body (std::move (work)) {}
        void run() override { body(); }
        std::function<void()> body;
    };

    VelloranAudioProcessor processor;
    processor.toggleABSlot();
    const auto state = stateBlockAround ("<VelloranState activeABSlot=\"A\">" + nestedElements (5000) + "</VelloranState>");
    const auto deepText = juce::String (nestedElements (1000000));
    bool deepTextSafe = true;

    SmallStackThread thread ([&]
        {
        deepTextSafe = isSafeToParse (deepText);
        processor.setStateInformation (state.getData(), (int) state.getSize()); });

    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (30000));
    EXPECT_FALSE (deepTextSafe);
    EXPECT_TRUE (processor.activeSlotIsB);
}
