#include "core/safe_xml.h"

#include <utility>

bool containsDocumentTypeDeclaration (const juce::String& text)
{
    return text.containsIgnoreCase ("<!doctype");
}

namespace
{
    using TextPointer = juce::String::CharPointerType;

    // The characters JUCE's parser accepts in element and attribute names.
    bool isNameCharacter (juce::juce_wchar c) noexcept
    {
        static constexpr juce::uint32 asciiNameCharacters[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        if (c >= 0 && c < 160)
            return (asciiNameCharacters[c >> 5] & (juce::uint32) (1u << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    TextPointer endOfName (TextPointer p) noexcept
    {
        while (isNameCharacter (*p))
            ++p;

        return p;
    }

    // Walks a text step for step as JUCE 7's XmlDocument parses it and records how deeply nested
    // the elements it would build are. Every step moves the read position exactly as the parser's
    // does; where they differed, markup hidden from this walk could still reach the parser. The
    // parser's recursion becomes a count of the elements whose children are being read.
    class ElementDepthWalk
    {
    public:
        ElementDepthWalk (TextPointer start, int enclosingElements, int depthLimit, bool isEntityName) :
            input (start), enclosing (enclosingElements), limit (depthLimit), insideEntityName (isEntityName)
        {
        }

        // What parseXML does with a whole document: header, document type, one root element.
        bool documentIsRefused()
        {
            if (input.isEmpty() || ! skipHeader() || ! skipDocumentType())
                return refused;

            readElements (false);
            return refused;
        }

        // What the parser does with the markup in an unknown entity's name: elements one after the
        // other until one cannot be read.
        bool entityNameIsRefused()
        {
            readElements (true);
            return refused;
        }

    private:
        enum class Start
        {
            none,
            closed,
            open
        };

        enum class Step
        {
            next,
            descend,
            finish
        };

        void readElements (bool oneAfterAnother)
        {
            do
            {
                const auto first = readElementStart (0);
                if (first == Start::none)
                    return;

                auto openLevels = first == Start::open ? 1 : 0;

                while (openLevels > 0 && ! refused)
                {
                    switch (readChildStep (openLevels))
                    {
                        case Step::next:
                            break;
                        case Step::descend:
                            ++openLevels;
                            break;
                        case Step::finish:
                            --openLevels;
                            break;
                    }
                }
            } while (oneAfterAnother && ! refused);
        }

        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        // Skips a comment or processing instruction whose opening the caller has stepped over;
        // false, with the text used up, when it never ends.
        bool skipPast (const char* closing, int closingLength)
        {
            const auto end = input.indexOf (juce::CharPointer_ASCII (closing));
            if (end < 0)
            {
                outOfData = true;
                return false;
            }

            input += end + closingLength;
            return true;
        }

        void skipWhiteSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input != '<')
                    return;

                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    if (! skipPast ("-->", 3))
                        return;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    if (! skipPast ("?>", 2))
                        return;
                    continue;
                }

                return;
            }
        }

        bool skipHeader()
        {
            skipWhiteSpace();

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                const auto end = input.indexOf (juce::CharPointer_ASCII ("?>"));
                if (end < 0)
                    return false;

                input += end + 2;
                skipWhiteSpace();
            }

            return true;
        }

        // Entities a document type defines may stand for any markup, which this walk cannot
        // follow, so a document with one is refused here too.
        bool skipDocumentType()
        {
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                refused = true;

            return ! refused;
        }

        // An entity after its '&'. Returns the name of an entity the parser does not know, which
        // it reads in place of the entity's value.
        juce::String readEntity()
        {
            ++input;

            for (auto [name, length] : { std::pair<const char*, int> { "amp;", 4 }, { "quot;", 5 }, { "apos;", 5 }, { "lt;", 3 }, { "gt;", 3 } })
            {
                if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
                {
                    input += length;
                    return {};
                }
            }

            if (*input == '#')
            {
                ++input;

                if (*input == 'x' || *input == 'X')
                {
                    ++input;

                    for (int digits = 0; input[0] != ';'; ++input)
                        if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++digits > 8)
                            break;

                    // The parser steps over whatever ended the digits, the text's end included,
                    // and would go on reading memory past it.
                    if (*input == 0)
                        refused = true;
                    else
                        ++input;
                }
                else if (input[0] >= '0' && input[0] <= '9')
                {
                    for (int digits = 0;; ++input)
                    {
                        const auto c = input[0];
                        if (c == 0)
                            return {};
                        if (c == ';' || ++digits > 12)
                            break;
                    }

                    ++input;
                }

                return {};
            }

            const auto end = input.indexOf ((juce::juce_wchar) ';');
            if (end < 0)
            {
                outOfData = true;
                return {};
            }

            juce::String name (input, (size_t) end);
            input += end + 1;
            return name;
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData && ! refused)
            {
                const auto c = readNextChar();
                if (c == quote)
                    return;

                --input;

                if (c == '&')
                {
                    readEntity();
                    continue;
                }

                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    ++input;
                }
            }
        }

        // One start tag with its attributes, read where the parser's readNextElement reads one.
        Start readElementStart (int openLevels)
        {
            skipWhiteSpace();

            if (outOfData || *input != '<')
                return Start::none;

            ++input;
            auto nameEnd = endOfName (input);

            if (nameEnd == input)
            {
                skipWhiteSpace();
                nameEnd = endOfName (input);

                if (nameEnd == input)
                    return Start::none;
            }

            if (enclosing + openLevels + 1 > limit)
            {
                refused = true;
                return Start::none;
            }

            input = nameEnd;

            for (;;)
            {
                skipWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Start::closed;
                }

                if (c == '>')
                {
                    ++input;
                    return Start::open;
                }

                if (! isNameCharacter (c))
                    return Start::closed;

                input = endOfName (input);
                skipWhiteSpace();

                if (readNextChar() != '=')
                    return Start::closed;

                skipWhiteSpace();

                if (*input != '"' && *input != '\'')
                    return Start::closed;

                readQuotedString();

                if (refused)
                    return Start::none;
            }
        }

        // One turn of the parser's loop over an element's children.
        Step readChildStep (int openLevels)
        {
            const auto before = input;
            skipWhiteSpace();

            if (outOfData)
                return Step::finish;

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    const auto end = input.indexOf ((juce::juce_wchar) '>');
                    if (end >= 0)
                        input += end + 1;

                    return Step::finish;
                }

                if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    const auto end = input.indexOf (juce::CharPointer_ASCII ("]]>"));
                    if (end < 0)
                    {
                        outOfData = true;
                        return Step::finish;
                    }

                    input += end + 3;
                    return Step::next;
                }

                switch (readElementStart (openLevels))
                {
                    case Start::none:
                        return Step::finish;
                    case Start::closed:
                        return Step::next;
                    case Start::open:
                        return Step::descend;
                }
            }

            // Text. The parser goes back to the start of the white space it skipped, and a
            // processing instruction there brings it back to the same place again and again.
            input = before;
            const auto step = readText (openLevels);

            if (step == Step::next && input == before && ! outOfData)
                refused = true;

            return step;
        }

        Step readText (int openLevels)
        {
            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        if (! skipPast ("-->", 3))
                            return Step::finish;
                        continue;
                    }

                    return Step::next;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Step::finish;
                }

                if (c == '&')
                {
                    const auto name = readEntity();

                    if (refused)
                        return Step::finish;

                    // The parser reads markup out of such a name as children of this element.
                    if (name.startsWithChar ('<') && name[1] != 0)
                    {
                        if (insideEntityName)
                            refused = true;
                        else
                            refused = ElementDepthWalk (name.getCharPointer(), enclosing + openLevels, limit, true).entityNameIsRefused();

                        if (refused)
                            return Step::finish;
                    }

                    continue;
                }

                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }

        TextPointer input;
        const int enclosing;
        const int limit;
        const bool insideEntityName;
        bool outOfData = false;
        bool refused = false;
    };
} // namespace

namespace
{
    // JUCE's UTF-8 pointer steps over as many bytes as a lead byte announces without looking at
    // them, so in text holding a malformed sequence the parser (and any walk that follows it) can
    // step past the end of the text. Such text is written out afresh, each character as the
    // decoder reads it; well-formed text is used as it is.
    juce::String wellFormed (const juce::String& text)
    {
        if (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
            return text;

        return juce::String (text.toUTF32());
    }
} // namespace

bool isSafeToParse (const juce::String& text, int depthLimit)
{
    const auto checked = wellFormed (text);
    return ! containsDocumentTypeDeclaration (checked)
        && ! ElementDepthWalk (checked.getCharPointer(), 0, depthLimit, false).documentIsRefused();
}

std::unique_ptr<juce::XmlElement> parseOutsideDocument (const juce::String& text)
{
    const auto checked = wellFormed (text);
    if (! isSafeToParse (checked))
        return {};

    return juce::parseXML (checked);
}
