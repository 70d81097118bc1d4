/*
 * Tests isSafeToParse, the check that decides whether text may be handed to JUCE's XML parser,
 * together with the readers that decode and parse document text from outside the plugin. Most
 * tests are tables that pair an input with an expected verdict. They cover nesting depth, repeated
 * and too many names, entity forms, base64: attribute names, malformed UTF-8 and running on a
 * small stack. Where the processor or preset manager is involved, the test also checks that
 * refused text leaves the earlier state in place. Support helpers build nested documents, state
 * blocks, UTF-16 bytes and buffers that end right before unreadable memory.
 */
#include "core/processor.h"
#include "core/safe_xml.h"
#include "tests/support/guarded_bytes.h"
#include "tests/support/nested_xml.h"
#include "tests/support/state_block.h"
#include "tests/support/test_home.h"
#include "tests/support/utf16_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>

TEST (SafeToParseTest, NestingIsCountedAsTheParserReadsIt)
{
    // The limit is passed as isSafeToParse's second argument, and safe says whether the text stays
    // within it.
    struct Case
    {
        const char* name;
        std::string text;
        int limit;
        bool safe;
    };

    // The first two rows show that nestedElements (n) yields n levels, so the default rows fix
    // maximumElementDepth at 32 levels: 32 passes and 33 is refused.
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

        // A processing instruction before text sends the parser round in a loop for ever; an
        // unfinished hex entity at the end makes it read past the text.
        { "processing instruction before text", "<r><?p?>x</r>", 8, false },
        { "unfinished hex entity at the end", "<r a=\"&#x1", 8, false },
        { "document type", "<!DOCTYPE r><r/>", 8, false },

        { "empty", "", 1, true },
        { "not XML", "hello", 1, true },
        { "cut short inside", "<r><x><x", 8, true },
    };

    // Each text is built from its exact bytes with an explicit size, and the row name is streamed
    // so a failure names the row.
    for (const auto& c : cases)
        EXPECT_EQ (isSafeToParse (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), c.limit), c.safe) << c.name;
}

TEST (SafeToParseTest, AnElementWithARepeatedAttributeNameIsRefused)
{
    // manyNames holds 200 distinct attributes, a0 to a199. The last refused row repeats a0 only
    // after all 200, and the same 200 without the repeat must pass.
    std::string manyNames = "<r";
    for (int i = 0; i < 200; ++i)
        manyNames += " a" + std::to_string (i) + "=\"1\"";

    // Only the same name twice on one element is refused. Names that differ in case, or one name
    // used on several elements, pass.
    const std::pair<const char*, std::string> cases[] = {
        { "repeated", "<r a=\"1\" b=\"2\" a=\"1\"/>" },
        { "repeated on a nested element", "<r><x><y id=\"a\" v=\"1\" id=\"b\"></y></x></r>" },
        { "repeated with other quotes", "<r a='1' a=\"2\"/>" },
        { "the last of many names repeats the first", manyNames + " a0=\"2\"/>" },
    };
    for (const auto& [name, text] : cases)
        EXPECT_FALSE (isSafeToParse (juce::String::fromUTF8 (text.data(), (int) text.size()))) << name;

    const std::pair<const char*, std::string> distinct[] = {
        { "names that differ in case", "<r id=\"1\" ID=\"2\"/>" },
        { "one name on several elements", "<r a=\"1\"><x a=\"1\"/><x a=\"2\"><y a=\"3\"/></x></r>" },
        { "many names", manyNames + "/>" },
    };
    for (const auto& [name, text] : distinct)
        EXPECT_TRUE (isSafeToParse (juce::String::fromUTF8 (text.data(), (int) text.size()))) << name;
}

TEST (SafeToParseTest, OnlyPredefinedEntitiesAndCharacterReferencesAreRead)
{
    // Each entity is tried in text and in an attribute value.
    const std::pair<const char*, std::string> refused[] = {
        { "a bare ampersand", "a & b" },
        { "ampersands and no semicolon anywhere", "&&&&" },
        { "an ampersand at the very end", "&" },
        { "a predefined name without its semicolon", "&amp" },
        { "a semicolon further on", "&amp b;" },
        { "an unknown name", "&nbsp;" },
        { "a predefined name in other letters", "&AMP;" },
        { "markup for a name", "&<x/>;" },
        { "nested markup for a name", "&<a><b/></a>;" },
        { "no digits", "&#;" },
        { "no hexadecimal digits", "&#x;" },
        { "a letter among decimal digits", "&#12a;" },
        { "a capital X", "&#X41;" },
        { "nine decimal digits", "&#000000065;" },
        { "nine hexadecimal digits", "&#x000000041;" },
        { "a comment opening inside a reference", "&#1<!--;-->" },
        { "a comment opening inside a hexadecimal reference", "&#x<!--;-->" },
        { "an unfinished reference", "&#x1" },
        { "character zero", "&#0;" },
        { "past U+10FFFF", "&#x110000;" },
        { "past U+10FFFF in decimal", "&#1114112;" },
        { "half a surrogate pair", "&#xD800;" },
        { "the other half in decimal", "&#57343;" },
    };

    // Accepted entities must also come back from parseOutsideDocument as an element, so the check
    // and the parser agree on them. The refused rows show the other bounds: at most eight digits,
    // the exact lower-case x, and a value from 1 to U+10FFFF outside the surrogate range.
    const std::pair<const char*, std::string> accepted[] = {
        { "the five predefined", "&amp;&lt;&gt;&quot;&apos;" },
        { "what the writer makes of control characters", "&#9;&#10;&#13;&#1;" },
        { "decimal", "&#233;&#1114111;" },
        { "hexadecimal in both cases", "&#x1F3B8;&#x10ffff;&#xe9;" },
        { "eight digits", "&#00000065;&#x00000041;" },
        { "next to text", "a&amp;b&#10;c" },
    };

    // Each entity is placed both as element text and inside a double-quoted attribute value, so
    // every row runs twice.
    const std::pair<std::string, std::string> places[] = { { "<r>", "</r>" }, { "<r a=\"", "\"/>" } };

    for (const auto& [before, after] : places)
    {
        for (const auto& [name, entity] : refused)
        {
            const auto text = before + entity + after;
            EXPECT_FALSE (isSafeToParse (juce::String::fromUTF8 (text.data(), (int) text.size()))) << name << ": " << text;
        }

        for (const auto& [name, entity] : accepted)
        {
            const auto text = before + entity + after;
            const auto xml = parseOutsideDocument (juce::String::fromUTF8 (text.data(), (int) text.size()));
            EXPECT_NE (xml, nullptr) << name << ": " << text;
        }
    }
}

TEST (SafeToParseTest, ShapesThatTheParserReadsInTimeOutOfProportionAreRefused)
{
    // distinctNames (n) gives the element name r plus attributes a1 to a(n-1), which is n names in
    // all. siblings (n) gives r plus child elements a1 to a(n-1), also n names.
    const auto distinctNames = [] (int count)
    {
        std::string text = "<r";
        for (int i = 1; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";
        return text + "/>";
    };

    const auto siblings = [] (int count)
    {
        std::string text = "<r>";
        for (int i = 1; i < count; ++i)
            text += "<a" + std::to_string (i) + "/>";
        return text + "</r>";
    };

    const auto repeated = [] (const std::string& entry, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += entry;
        return text;
    };

    // Each piece of a value, an entity or the text between two, copies the value read so far.
    const auto referencesInAValue = [&] (const std::string& reference, int count)
    {
        return "<r a=\"" + repeated (reference, count) + "\"/>";
    };

    // Traced limits: 256 names pass and 257 fail, whether the extra names are attributes or
    // elements. The element count includes the root, so the root plus maximumElementCount - 1
    // children passes and one more child fails. 3000 "&amp;" references make 3000 pieces in one
    // value, and 2500 "a&amp;" pairs make 5000 pieces, so both are refused, while 2000 numeric
    // references pass.
    const std::tuple<const char*, std::string, bool> cases[] = {
        { "256 names", distinctNames (256), true },
        { "257 names", distinctNames (257), false },
        { "257 names on elements", siblings (257), false },
        { "256 names on elements", siblings (256), true },
        { "as many elements as read", "<r>" + repeated ("<x/>", maximumElementCount - 1) + "</r>", true },
        { "one element more", "<r>" + repeated ("<x/>", maximumElementCount) + "</r>", false },
        { "a closing tag without its end", "<r><x></x", false },
        { "the root's closing tag without its end", "<r></r", false },
        { "a name of two thousand CJK characters", referencesInAValue ("&#27700;", 2000), true },
        { "three thousand entities in a value", referencesInAValue ("&amp;", 3000), false },
        { "text between the entities counts too", referencesInAValue ("a&amp;", 2500), false },
    };

    for (const auto& [name, text, safe] : cases)
        EXPECT_EQ (isSafeToParse (juce::String::fromUTF8 (text.data(), (int) text.size())), safe) << name;
}

// A name that starts exactly with base64: is refused on any element, whatever its value. The
// prefix in other letters, without its colon, later in a name, as an element name, or inside
// values, text and comments passes.
TEST (SafeToParseTest, OnlyAttributesTheValueTreeReadsAsBinaryDataAreRefusedForTheirName)
{
    // The value tree takes exactly the attribute names that start with "base64:", in this case.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "on the root", "<r base64:x=\"1.A\"/>", false },
        { "nested, in single quotes", "<r><x a=\"1\"><y base64:x='-1.A'/></x></r>", false },
        { "with nothing after the prefix", "<r base64:=\"\"/>", false },
        { "whose value the value tree keeps as text", "<r base64:x=\"no dot\"/>", false },
        { "without the colon", "<r base64=\"-1.A\"/>", true },
        { "in other letters", "<r Base64:x=\"-1.A\"/>", true },
        { "not at the start", "<r xbase64:x=\"-1.A\"/>", true },
        { "an element name", "<base64:r/>", true },
        { "in a value, text or a comment", "<r a=\"base64:x=&quot;-1.A&quot;\">base64:x=\"-1.A\"<!-- <x base64:x=\"-1.A\"/> --></r>", true },
    };
    // Every text here is plain ASCII, so it is passed as a C string rather than through fromUTF8.
    for (const auto& [name, text, safe] : cases)
        EXPECT_EQ (isSafeToParse (text), safe) << name;
}

TEST (SafeToParseTest, PresetNamesHoldingEveryCharacterTheWriterEscapesLoadBack)
{
    // Other tests may leave a file where the presets folder goes.
    const auto folder = PresetManager::getPresetFolder();
    // The assertion stops the test before deleteRecursively if the presets folder lies anywhere
    // outside the test home.
    ASSERT_TRUE (folder.isAChildOf (testHome()));
    folder.deleteRecursively();

    VelloranAudioProcessor processor;
    // The name holds &, angle brackets, both quote kinds, tab, CR, LF, a control byte and
    // characters of two, three and four bytes.
    const auto name = juce::String::fromUTF8 ("Tape & <Grief> \"one\" 'two'\t\r\n\x01^`~ caf\xc3\xa9 \xe6\xb0\xb4 \xf0\x9f\x8e\xb8");
    ASSERT_TRUE (processor.presetManager.savePreset (name, "User", "d"));

    const auto file = processor.presetManager.getCurrentUserPresetFile();
    // Loading factory preset 0 first moves the current name away, so the later equality shows the
    // name was read back from the file.
    processor.presetManager.loadFactoryPreset (0);
    ASSERT_TRUE (processor.presetManager.loadPresetFile (file));
    EXPECT_EQ (processor.presetManager.getCurrentName(), name);
    // The saved file must hold the numeric reference &#127928;, so at least one character of the
    // name is written as a character reference.
    EXPECT_TRUE (file.loadFileAsString().contains ("&#127928;"));
    file.deleteFile();
}

TEST (SafeToParseTest, TextHoldingMalformedUtf8IsNeverParsed)
{
    // A string keeps the bytes it was made from. Read by JUCE's decoder, each lead byte here
    // announces bytes that are not there, so the parser would step over the markup behind it and,
    // at the end of the text, past the text's end; the over-long pair reads as '<'.
    const char* const texts[] = {
        "<r>\xF3<x/></r>",
        "<r a=\"\xF3\"><x/></r>",
        "<r><!--\xF3--><x/></r>",
        "<PARAMETERS>\xC0\xBCx\xFF",
    };

    // Each text must fail the check and must also get nullptr from parseOutsideDocument, so the
    // parse entry refuses these texts on its own.
    for (const auto* bytes : texts)
    {
        SCOPED_TRACE (bytes);
        const auto text = juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
        EXPECT_FALSE (isSafeToParse (text));
        EXPECT_EQ (parseOutsideDocument (text), nullptr);
    }
}

TEST (SafeToParseTest, DeepDocumentsAreRefusedOnASmallStack)
{
    // Many hosts give their worker threads 1 MB of stack, where JUCE's parser would overflow at
    // 5,000 levels.
    struct SmallStackThread : juce::Thread
    {
        // 1 << 20 bytes is the 1 MB stack size passed to juce::Thread.
        explicit SmallStackThread (std::function<void()> work) :
            juce::Thread ("small stack", 1 << 20), body (std::move (work)) {}
        void run() override { body(); }
        std::function<void()> body;
    };

    VelloranAudioProcessor processor;
    // The state names slot A, so if it were read, activeSlotIsB would turn false. Staying on B
    // after the call shows the 5000-level block was refused without overflowing the stack.
    processor.toggleABSlot();
    const auto state = stateBlockAround ("<VelloranState activeABSlot=\"A\">" + nestedElements (5000) + "</VelloranState>");
    // A million levels is far past any limit, and the check must still return false while running
    // inside the 1 MB stack.
    const auto deepText = juce::String (nestedElements (1000000));
    bool deepTextSafe = true;

    SmallStackThread thread ([&]
        {
        deepTextSafe = isSafeToParse (deepText);
        processor.setStateInformation (state.getData(), (int) state.getSize()); });

    ASSERT_TRUE (thread.startThread());
    // The 30-second wait bounds the run, so a check that loops fails the test instead of hanging
    // it.
    ASSERT_TRUE (thread.waitForThreadToExit (30000));
    EXPECT_FALSE (deepTextSafe);
    EXPECT_TRUE (processor.activeSlotIsB);
}

namespace
{
    // A document template: '@' stands for the root element's name, '#' for an attribute that shows
    // whether the document was read ("visualsEnabled" off in a state, the name of a preset).
    struct EncodingCase
    {
        const char* name;
        std::string text;
        bool accepted;
    };

    // The pattern is copied character by character, with root put in for each '@' and attribute
    // for each '#'. For example, "<@ #/>" with PARAMETERS and visualsEnabled="0" becomes
    // <PARAMETERS visualsEnabled="0"/>.
    std::string fill (const std::string& pattern, const std::string& root, const std::string& attribute)
    {
        std::string text;
        for (auto c : pattern)
        {
            if (c == '@')
                text += root;
            else if (c == '#')
                text += attribute;
            else
                text += c;
        }
        return text;
    }

    // Only complete, well-formed sequences are accepted. The zero-byte row is built with length 9,
    // so the string keeps the zero and the two broken bytes after it, and its acceptance shows
    // those bytes are not held against the text.
    const EncodingCase encodingCases[] = {
        // Read as the decoder reads them, the over-long pair is '<' and the lone lead byte at the
        // end steps over the text's end.
        { "over-long pair, then a lone lead byte at the end", std::string ("<@ #>\xC0\xBCx\xFF"), false },
        { "over-long '<' in three bytes", "<@ #>\xE0\x80\xBC/@>", false },
        { "over-long '<' in four bytes", "<@ #>\xF0\x80\x80\xBC/@>", false },
        { "over-long pair with a C1 lead", "<@ #>\xC1\xBF</@>", false },
        { "surrogate", "<@ #>\xED\xA0\x80</@>", false },
        { "past U+10FFFF", "<@ #>\xF4\x90\x80\x80</@>", false },
        { "five-byte lead", "<@ #>\xF8\x88\x80\x80\x80</@>", false },
        { "continuation byte alone", "<@ #>\x80</@>", false },
        { "sequence cut short by markup", "<@ #>\xE2\x82</@>", false },
        { "sequence cut short by the end", "<@ #/>\xE2\x82", false },
        { "four-byte lead at the end", "<@ #/>\xF3", false },
        { "lone lead byte inside an attribute", "<@ # x=\"\xF3\"/>", false },
        { "three bytes ending at the end", "<@ #/>\xE2\x82\xAC", true },
        { "four bytes ending at the end", "<@ #/>\xF0\x9F\x8E\xB8", true },
        { "two bytes in an attribute", "<@ # x=\"\xC3\xA9\"/>", true },
        { "broken bytes after a zero byte", std::string ("<@ #/>\0\xFF\xC0", 9), true },
    };
} // namespace

TEST (OutsideTextTest, MalformedUtf8IsRefusedAndNeverReadPastItsEnd)
{
    // The baseline is taken with slot B active and memory at 900, and it is restored before every
    // case, so each case is measured against the same state.
    VelloranAudioProcessor processor;
    processor.toggleABSlot();
    setParameterValue (processor.parameterTree, "memory", 900.0f);
    juce::MemoryBlock baseline;
    processor.getStateInformation (baseline);

    const auto presetFile = testHome().getChildFile ("encoding.vlpreset");

    for (const auto& c : encodingCases)
    {
        SCOPED_TRACE (c.name);

        // The state block ends with the text, with no closing zero byte, right before memory that
        // cannot be read.
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        const auto text = fill (c.text, "PARAMETERS", "visualsEnabled=\"0\"");
        auto block = stateBlockAround (text);
        block.setSize (block.getSize() - 1);
        const GuardedBytes guarded (std::string (static_cast<const char*> (block.getData()), block.getSize()));
        ASSERT_TRUE (guarded.isValid());
        processor.setStateInformation (guarded.data(), (int) guarded.size());
        // visualsEnabled="0" is the marker. An accepted text turns visuals off, while a refused
        // one leaves them on as in the baseline. Slot B and memory 900 must hold either way.
        EXPECT_EQ (processor.isVisualsEnabled(), ! c.accepted);
        EXPECT_TRUE (processor.activeSlotIsB);
        EXPECT_NEAR (getParameterValue (processor.parameterTree, "memory"), 900.0f, 1.0e-3f);

        // A preset file holding the same bytes, decoded right before memory that cannot be read,
        // then loaded.
        processor.presetManager.loadFactoryPreset (2);
        const auto preset = fill (c.text, "VelloranPreset", "presetName=\"Guarded\"");
        const GuardedBytes guardedPreset (preset);
        // decodeDocumentText gives an empty optional exactly when the row is refused, and
        // loadPresetFile returns the same verdict for the same bytes on disk.
        EXPECT_EQ (decodeDocumentText (guardedPreset.data(), guardedPreset.size()).has_value(), c.accepted);
        ASSERT_TRUE (presetFile.replaceWithData (preset.data(), preset.size()));
        EXPECT_EQ (processor.presetManager.loadPresetFile (presetFile), c.accepted);
        EXPECT_EQ (processor.presetManager.getCurrentName(), c.accepted ? "Guarded" : "Velvet Tremor");
    }

    // Broken bytes past the stated length of a block are never looked at.
    auto tail = stateBlockAround ("<PARAMETERS visualsEnabled=\"0\"/>");
    tail.setSize (tail.getSize() - 1);
    tail.append ("\xFF\xC0", 2);
    const GuardedBytes guardedTail (std::string (static_cast<const char*> (tail.getData()), tail.getSize()));
    processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
    processor.setStateInformation (guardedTail.data(), (int) guardedTail.size());
    EXPECT_FALSE (processor.isVisualsEnabled());
    presetFile.deleteFile();
}

namespace
{
    // The text in the given encoding: "utf-8", "utf-8 bom", "utf-16le" or "utf-16be" (those two
    // behind their byte-order mark).
    std::string encoded (const juce::String& text, const std::string& encoding)
    {
        if (encoding == "utf-8")
            return text.toStdString();

        if (encoding == "utf-8 bom")
            return "\xEF\xBB\xBF" + text.toStdString();

        // Any other name, such as "utf-16le", gives little-endian UTF-16. Only "utf-16be" gives
        // big-endian.
        return utf16 (text, encoding == "utf-16be");
    }

    std::unique_ptr<juce::XmlElement> rootStartIn (const std::string& bytes, size_t count)
    {
        // An empty optional from the beginning decoder gives nullptr without parsing. Otherwise,
        // only the root's start tag is read from the decoded beginning.
        const auto beginning = decodeDocumentBeginning (bytes.data(), count);
        return beginning.has_value() ? parseOutsideRootStart (*beginning) : nullptr;
    }
} // namespace

// A file's beginning, cut anywhere, gives either nothing or the very root a parse of the whole
// file gives, and the root once the beginning holds its whole start tag; in every encoding the
// reader knows, with characters of one to four bytes, and two units, at the cut.
TEST (OutsideTextTest, TheRootReadFromABeginningIsTheRootOfTheWholeDocument)
{
    // The name mixes one- to four-byte characters with & and <, so cuts land inside every width of
    // character and the escaped forms are used.
    const auto name = juce::String::fromUTF8 ("caf\xc3\xa9 \xe6\xb0\xb4 \xf0\x9f\x8e\xb8 & <one>");
    // The comment is the name without & and <, and it sits after the root's start tag, so
    // multi-byte characters also follow headBytes.
    const auto comment = "<!--" + name.replace ("&", "").replace ("<", "") + "-->";
    const std::pair<juce::String, juce::String> documents[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VelloranPreset plugin=\"Brimvale\" presetName=\"caf&#233; &#27700; &#127928; &amp; &lt;one&gt;\"\r\n    category=\"User\">",
            "\r\n  <Parameters>\r\n    <Parameter id=\"memory\" value=\"260.0\"/>" + comment + "\r\n  </Parameters>\r\n</VelloranPreset>\r\n" },
        { "<!-- a comment > in the way --><?p x > y?>\n<VelloranPreset presetName='" + name.replace ("&", "&amp;").replace ("<", "&lt;") + "'>",
            comment + "<Parameters/></VelloranPreset>" },
        { "<VelloranPreset presetName=\"" + name.replace ("&", "&amp;").replace ("<", "&lt;") + "\"/>", comment },
    };

    for (const auto& [head, rest] : documents)
    {
        for (const std::string encoding : { "utf-8", "utf-8 bom", "utf-16le", "utf-16be" })
        {
            SCOPED_TRACE (encoding + ": " + head.toStdString());
            const auto bytes = encoded (head + rest, encoding);
            // headBytes is the encoded length of head, including any byte-order mark. Each head
            // ends with the root's start tag, so headBytes is the first cut that holds the whole
            // tag.
            const auto headBytes = encoded (head, encoding).size();

            const auto whole = parseOutsideDocument (*decodeDocumentText (bytes.data(), bytes.size()));
            ASSERT_NE (whole, nullptr);
            EXPECT_EQ (whole->getStringAttribute ("presetName"), name);

            for (size_t count = 0; count <= bytes.size(); ++count)
            {
                const auto root = rootStartIn (bytes, count);
                // No cut before headBytes may yield a root, and every cut from headBytes on must.
                // The root found must match the whole document's tag and attributes and carry no
                // child elements.
                EXPECT_EQ (root != nullptr, count >= headBytes) << count;

                if (root != nullptr)
                {
                    EXPECT_EQ (root->getTagName(), whole->getTagName()) << count;
                    EXPECT_EQ (root->getNumAttributes(), whole->getNumAttributes()) << count;
                    for (int i = 0; i < whole->getNumAttributes(); ++i)
                        EXPECT_EQ (root->getStringAttribute (whole->getAttributeName (i)), whole->getAttributeValue (i)) << count;
                    EXPECT_EQ (root->getNumChildElements(), 0) << count;
                }
            }
        }
    }

    // What the whole document check refuses before or in the root's start tag is refused here.
    const char* const refused[] = {
        "<!DOCTYPE r [<!ENTITY e \"x\">]><VelloranPreset presetName=\"&e;\">",
        "<VelloranPreset presetName=\"&e;\">",
        "<VelloranPreset presetName=\"a\" presetName=\"b\">",
        "<VelloranPreset base64:presetName=\"-1.A\">",
        "<VelloranPreset presetName=\"\xC0\xBC\">",
    };

    // 17 is the length of "</VelloranPreset>", so the whole text is passed and each refusal comes
    // from what precedes or sits in the start tag.
    for (const std::string text : refused)
        EXPECT_EQ (rootStartIn (text + "</VelloranPreset>", text.size() + 17), nullptr) << text;
}
