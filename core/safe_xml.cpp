#include "core/safe_xml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

bool isWellFormedUtf8 (const char* text, size_t count) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < count;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The bytes that may follow each lead byte, after RFC 3629's table.
        size_t following = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead == 0xe0)
            following = 2, low = 0xa0; // over-long below
        else if (lead == 0xed)
            following = 2, high = 0x9f; // surrogates above
        else if (lead >= 0xe1 && lead <= 0xef)
            following = 2;
        else if (lead == 0xf0)
            following = 3, low = 0x90; // over-long below
        else if (lead == 0xf4)
            following = 3, high = 0x8f; // past U+10FFFF above
        else if (lead >= 0xf1 && lead <= 0xf3)
            following = 3;
        else
            return false; // a continuation byte, an over-long two-byte lead or no lead at all

        if (count - i <= following || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= following; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += following + 1;
    }

    return true;
}

std::optional<juce::String> decodeUtf8Text (const char* bytes, size_t count)
{
    if (bytes == nullptr || count == 0)
        return juce::String();

    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, count));
    const auto length = zero != nullptr ? (size_t) (zero - bytes) : count;

    if (length > (size_t) std::numeric_limits<int>::max() || ! isWellFormedUtf8 (bytes, length))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) length);
}

namespace
{
    std::optional<juce::String> decodeUtf16Text (const unsigned char* bytes, size_t size, bool bigEndian)
    {
        const auto units = size / 2;
        const auto unitAt = [bytes, bigEndian] (size_t index)
        {
            const juce::uint32 first = bytes[2 * index], second = bytes[2 * index + 1];
            return bigEndian ? (first << 8) | second : (second << 8) | first;
        };

        std::vector<juce::juce_wchar> characters;
        characters.reserve (units + 1);
        bool ended = false;

        for (size_t i = 0; i < units && ! ended; ++i)
        {
            auto unit = unitAt (i);

            if (unit == 0)
                ended = true;
            else if (unit >= 0xdc00 && unit <= 0xdfff)
                return std::nullopt;
            else if (unit >= 0xd800 && unit <= 0xdbff)
            {
                const auto second = i + 1 < units ? unitAt (++i) : 0u;
                if (second < 0xdc00 || second > 0xdfff)
                    return std::nullopt;

                unit = 0x10000 + ((unit - 0xd800) << 10) + (second - 0xdc00);
            }

            if (! ended)
                characters.push_back ((juce::juce_wchar) unit);
        }

        if (! ended && size % 2 != 0)
            return std::nullopt;

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }
} // namespace

std::optional<juce::String> decodeDocumentText (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || size == 0)
        return juce::String();

    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return decodeUtf16Text (bytes + 2, size - 2, bytes[0] == 0xfe);

    const auto skipped = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? size_t { 3 } : size_t { 0 };
    return decodeUtf8Text (static_cast<const char*> (data) + skipped, size - skipped);
}

std::optional<juce::String> decodeDocumentBeginning (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || size == 0)
        return juce::String();

    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        // Whole units only, and no high surrogate whose other half lies beyond the end.
        auto end = size - (size % 2);
        if (end >= 4)
        {
            const auto high = bytes[0] == 0xfe ? bytes[end - 2] : bytes[end - 1];
            if (high >= 0xd8 && high <= 0xdb)
                end -= 2;
        }

        return decodeDocumentText (data, end);
    }

    // Back to the lead byte of the last character, which is left out when it needs more bytes
    // than are there. A text that is not UTF-8 stays refused.
    auto lead = size;
    while (lead > 0 && size - lead < 3 && (bytes[lead - 1] & 0xc0) == 0x80)
        --lead;

    if (lead > 0 && bytes[lead - 1] >= 0xc0)
    {
        const auto first = bytes[lead - 1];
        const size_t length = first >= 0xf0 ? 4 : (first >= 0xe0 ? 3 : 2);
        if (size - (lead - 1) < length)
            size = lead - 1;
    }

    return decodeDocumentText (data, size);
}

bool containsDocumentTypeDeclaration (const juce::String& text)
{
    // Compared as bytes: every character of the declaration is ASCII, and in UTF-8 no byte of
    // another character is.
    static constexpr std::string_view declaration ("<!doctype");
    const auto sameLetter = [] (char lower, char c) noexcept
    { return lower == (c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c); };
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto at = bytes.find ('<'); at != std::string_view::npos; at = bytes.find ('<', at + 1))
    {
        if (bytes.size() - at < declaration.size())
            return false;

        if (std::equal (declaration.begin() + 1, declaration.end(), bytes.begin() + (std::ptrdiff_t) at + 1, sameLetter))
            return true;
    }

    return false;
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

    // Our documents use about a dozen names. JUCE keeps every element and attribute name it reads
    // in one sorted array for the whole program and moves the names behind a new one along to
    // make room, so a document of thousands of different names costs time in the square of them.
    constexpr size_t maximumDistinctNames = 256;

    // JUCE's parser builds an attribute's value a piece at a time, an entity or a run of text
    // between two entities, and each piece measures and copies the whole value read so far. The
    // bytes it would copy over a whole document are held to this (a few milliseconds). n
    // references of b bytes each copy about b n² / 2 bytes: a preset name of a thousand
    // characters, each written as a reference of at most ten bytes ("&#1114111;"), copies about
    // 5 MB; one of two thousand emoji (nine bytes each) is past the limit, and a save refuses it.
    constexpr size_t maximumAttributeCopyBytes = (size_t) 1 << 24;

    // The start of an attribute name that ValueTree::fromXml reads as binary data.
    constexpr std::string_view binaryAttributePrefix ("base64:");

    // The longest character reference read: eight digits, JUCE's own limit for hexadecimal ones,
    // and more than any code point needs in decimal (seven).
    constexpr int maximumReferenceDigits = 8;

    // Walks a text step for step as JUCE 7's XmlDocument parses it and records how deeply nested
    // the elements it would build are, how many there are, what names they use and what the
    // parser would copy to read them, refusing the text at the first step past a limit. Every
    // step moves the read position exactly as the parser's does: a step that moved differently
    // would let markup hidden from this walk reach the parser. The parser's recursion becomes a
    // count of the elements whose children are being read.
    class DocumentWalk
    {
    public:
        DocumentWalk (TextPointer start, int depthLimit) :
            input (start), limit (depthLimit)
        {
        }

        // What parseXML does with a whole document: header, document type, one root element.
        bool documentIsRefused()
        {
            if (input.isEmpty() || ! skipHeader() || ! skipDocumentType())
                return refused;

            const auto first = readElementStart (0);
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

            return refused;
        }

        // Where the root element's start tag ends, when all of it and everything before it is in
        // the text and nothing on the way is refused.
        std::optional<TextPointer> endOfRootStart()
        {
            if (input.isEmpty() || ! skipHeader() || ! skipDocumentType())
                return std::nullopt;

            tagEnded = false;
            readElementStart (0);

            if (refused || ! tagEnded)
                return std::nullopt;

            return input;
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

        // An entity, from its '&'. Our documents hold only the five entities XML predefines and
        // character references, which the parser reads in a few steps. Anything else is refused:
        // for an unknown name the parser searches the rest of the text for a ';', once for each
        // '&', and reads the name as markup; a reference that is not a character would put a
        // zero, half a surrogate pair or a sequence that is not UTF-8 into the text it builds.
        void readEntity()
        {
            ++input;

            for (auto [name, length] : { std::pair<const char*, int> { "amp;", 4 }, { "lt;", 3 }, { "gt;", 3 }, { "quot;", 5 }, { "apos;", 5 } })
            {
                if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII (name), length) == 0)
                {
                    input += length;
                    return;
                }
            }

            if (*input != '#')
            {
                refused = true;
                return;
            }

            ++input;
            const auto hexadecimal = *input == 'x';
            if (hexadecimal)
                ++input;

            juce::uint32 code = 0;
            int digits = 0;

            for (; *input != ';'; ++input)
            {
                const auto c = *input;
                const auto digit = hexadecimal ? juce::CharacterFunctions::getHexDigitValue (c)
                                               : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);

                if (digit < 0 || ++digits > maximumReferenceDigits)
                {
                    refused = true;
                    return;
                }

                code = code * (hexadecimal ? 16u : 10u) + (juce::uint32) digit;
            }

            ++input;

            if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                refused = true;
        }

        // The parser adds a value's pieces to it one at a time, copying what it has so far.
        void countAttributeCopy (TextPointer valueStart)
        {
            attributeCopyBytes += (size_t) (input.getAddress() - valueStart.getAddress());

            if (attributeCopyBytes > maximumAttributeCopyBytes)
                refused = true;
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();
            const auto valueStart = input;

            while (! outOfData && ! refused)
            {
                const auto c = readNextChar();
                if (c == quote)
                    return;

                --input;
                countAttributeCopy (valueStart);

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

        static std::string_view nameBetween (TextPointer start, TextPointer end) noexcept
        {
            return { start.getAddress(), (size_t) (end.getAddress() - start.getAddress()) };
        }

        void noteName (std::string_view name)
        {
            names.insert (name);

            if (names.size() > maximumDistinctNames)
                refused = true;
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

            if (openLevels + 1 > limit)
            {
                refused = true;
                return Start::none;
            }

            noteName (nameBetween (input, nameEnd));
            if (refused || ++elements > maximumElementCount)
            {
                refused = true;
                return Start::none;
            }

            input = nameEnd;
            attributeNames.clear();
            const auto start = readAttributes();

            if (! refused && repeatsAnAttributeName())
                refused = true;

            return refused ? Start::none : start;
        }

        // The attributes of a start tag, up to where the parser stops reading them. The name of
        // each attribute the parser keeps is noted.
        Start readAttributes()
        {
            for (;;)
            {
                skipWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    tagEnded = true;
                    return Start::closed;
                }

                if (c == '>')
                {
                    ++input;
                    tagEnded = true;
                    return Start::open;
                }

                if (! isNameCharacter (c))
                    return Start::closed;

                const auto nameStart = input;
                input = endOfName (input);
                const auto name = nameBetween (nameStart, input);
                skipWhiteSpace();

                if (readNextChar() != '=')
                    return Start::closed;

                skipWhiteSpace();

                if (*input != '"' && *input != '\'')
                    return Start::closed;

                // Our documents hold no binary data, and a value tree would size its block
                // from the text before reading any of it.
                if (name.substr (0, binaryAttributePrefix.size()) == binaryAttributePrefix)
                {
                    refused = true;
                    return Start::none;
                }

                attributeNames.push_back (name);
                noteName (name);
                readQuotedString();

                if (refused)
                    return Start::none;
            }
        }

        // The names are compared sorted, so an element with many of them costs no more than
        // sorting them.
        bool repeatsAnAttributeName()
        {
            if (attributeNames.size() < 2)
                return false;

            std::sort (attributeNames.begin(), attributeNames.end());
            return std::adjacent_find (attributeNames.begin(), attributeNames.end()) != attributeNames.end();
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
                    // Without its '>', the parser searches the rest of the text for one again
                    // for each element that encloses it.
                    const auto end = input.indexOf ((juce::juce_wchar) '>');
                    if (end < 0)
                        refused = true;
                    else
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
            const auto step = readText();

            if (step == Step::next && input == before && ! outOfData)
                refused = true;

            return step;
        }

        Step readText()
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
                    readEntity();

                    if (refused)
                        return Step::finish;

                    continue;
                }

                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }

        TextPointer input;
        std::vector<std::string_view> attributeNames;
        std::unordered_set<std::string_view> names;
        size_t attributeCopyBytes = 0;
        int elements = 0;
        const int limit;
        bool outOfData = false;
        bool refused = false;

        // Whether the last start tag read ended with its '>' or "/>", rather than where the
        // parser stops reading one it cannot read on.
        bool tagEnded = false;
    };
} // namespace

bool isSafeToParse (const juce::String& text, int depthLimit)
{
    const auto* bytes = text.toRawUTF8();
    return isWellFormedUtf8 (bytes, std::strlen (bytes))
        && ! containsDocumentTypeDeclaration (text)
        && ! DocumentWalk (text.getCharPointer(), depthLimit).documentIsRefused();
}

std::unique_ptr<juce::XmlElement> parseOutsideDocument (const juce::String& text)
{
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseOutsideRootStart (const juce::String& beginning)
{
    // The walk stops at the first step that is refused or runs out of text, so it reads no
    // further than the start tag; the parser is then given that part alone, checked as a whole
    // document is, and reads no child.
    const auto* bytes = beginning.toRawUTF8();
    if (! isWellFormedUtf8 (bytes, std::strlen (bytes)))
        return {};

    const auto end = DocumentWalk (beginning.getCharPointer(), maximumElementDepth).endOfRootStart();
    if (! end.has_value())
        return {};

    const juce::String startTag (beginning.getCharPointer(), *end);
    if (! isSafeToParse (startTag))
        return {};

    return juce::XmlDocument (startTag).getDocumentElement (true);
}
