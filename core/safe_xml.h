#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// True when exactly these bytes are well-formed UTF-8: every sequence complete and in its shortest
// form, no UTF-16 surrogate, nothing above U+10FFFF. No byte past the count is read. JUCE's UTF-8
// reader steps over as many bytes as a lead byte announces without looking at them, so one broken
// sequence at the end of a text carries the parser past the text's end; and an over-long form
// reads as a character ('<') that a check of the bytes never saw. Outside text is therefore
// checked as bytes, with their own count, before anything decodes it.
bool isWellFormedUtf8 (const char* bytes, size_t count) noexcept;

// The UTF-8 text in these bytes up to the first zero byte (or all of them), as a saved state
// holds it; nothing when those bytes are not well-formed.
std::optional<juce::String> decodeUtf8Text (const char* bytes, size_t count);

// The text of a document file, decoded as JUCE's XML reader decodes one: UTF-16 behind its
// byte-order mark (either byte order), otherwise UTF-8 with or without its byte-order mark, up to
// the first zero character. Nothing when the bytes are not well-formed in their encoding (a lone
// surrogate, a UTF-16 text cut inside a unit, any broken UTF-8); no byte past the size is read.
std::optional<juce::String> decodeDocumentText (const void* data, size_t size);

// The text of a document's first bytes, decoded as decodeDocumentText decodes a whole document,
// except that a character the end of the bytes cuts in two is left out rather than refused.
std::optional<juce::String> decodeDocumentBeginning (const void* data, size_t size);

// True when the text holds a document type declaration, in any letter case. None of our documents
// has one, and JUCE's parser expands the entities such a declaration defines with no guard against
// one that refers to itself (it recurses until the stack runs out), so text with one is never
// parsed. The check runs on decoded text, the very text the parser is given, so a declaration
// spelled in UTF-16 is found too.
bool containsDocumentTypeDeclaration (const juce::String& text);

// Our documents nest three elements deep. JUCE's parser recurses once per level (and so do the
// XmlElement destructor and ValueTree::fromXml), so a document nested a few thousand deep runs a
// host's worker thread out of stack; anything deeper than this is never parsed.
constexpr int maximumElementDepth = 32;

// Our documents hold under sixty elements. JUCE builds each element twice, as an XmlElement and
// as a ValueTree, and tells every element below a tree's new child that its parent changed, so an
// element costs up to a microsecond; a document with more than this many is never parsed, which
// keeps the largest one read to a few tens of milliseconds.
constexpr int maximumElementCount = 1 << 16;

// The one check every outside document passes before it reaches JUCE's parser. False when the
// text is not well-formed UTF-8, declares a document type, or gives one element the same
// attribute name twice (JUCE keeps both, a value tree reads the first and the XML writer writes
// the last, so what is saved would differ from what was read); when any element has an attribute
// whose name starts with "base64:" (a value tree reads it as binary data and allocates the size
// its text gives before reading any, so "-1.A" aborts the host); when it holds an entity other
// than the five XML predefines and character references of a code point, or a shape the parser
// takes time out of proportion to read (more elements or different names than ours could ever
// hold, entities that make it copy an attribute's value over and over, a closing tag without its
// end); or when the parser, given it, would build an element nested deeper than the limit, loop
// for ever, or read past the end of the text. The text is walked once, the way the parser walks
// it (comments, processing instructions, CDATA, quoted attribute values, entities), building
// nothing and without recursion, stopping at the first fault, so the check itself is safe on any
// stack and takes time in proportion to the text (names are compared sorted, element by element).
bool isSafeToParse (const juce::String& text, int depthLimit = maximumElementDepth);

// The document in a text from outside (a saved state, a preset file), or nothing when the text is
// not safe to parse or not well-formed XML.
std::unique_ptr<juce::XmlElement> parseOutsideDocument (const juce::String& text);

// The root element of a document from outside, with its attributes and without its children, read
// from the beginning of the document's text: the part up to the end of the root's start tag is
// checked as isSafeToParse checks a whole document, then parsed, and nothing after it is read.
// Whenever the whole document is safe to parse and well-formed, the root has exactly the name and
// attributes that parsing the whole of it gives. Nothing when that part is refused, is not
// well-formed, or does not end within the text given.
std::unique_ptr<juce::XmlElement> parseOutsideRootStart (const juce::String& beginning);
