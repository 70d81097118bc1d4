#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// True when the text holds a document type declaration, in any letter case. None of our documents
// has one, and JUCE's parser expands the entities such a declaration defines with no guard against
// one that refers to itself (it recurses until the stack runs out), so text with one is never
// parsed. The check runs on decoded text, the very text the parser is given: a byte scan misses a
// declaration spelled in UTF-16 or with over-long UTF-8 sequences, which the decoder accepts.
bool containsDocumentTypeDeclaration (const juce::String& text);

// Our documents nest three elements deep. JUCE's parser recurses once per level (and so do the
// XmlElement destructor and ValueTree::fromXml), so a document nested a few thousand deep runs a
// host's worker thread out of stack; anything deeper than this is never parsed.
constexpr int maximumElementDepth = 32;

// The one check every outside document passes before it reaches JUCE's parser. False when the
// text declares a document type, or when the parser, given it, would build an element nested
// deeper than the limit, loop for ever, or read past the end of the text. The text is walked
// once, the way the parser walks it (comments, processing instructions, CDATA, quoted attribute
// values, entities, and the markup the parser reads out of an unknown entity's name), building
// nothing and without recursion, so the check itself is safe on any stack and linear in time.
bool isSafeToParse (const juce::String& text, int depthLimit = maximumElementDepth);

// The document in a text from outside (a saved state, a preset file), or nothing when the text is
// not safe to parse or not well-formed XML. Text holding malformed UTF-8 is first written out
// afresh as the decoder reads it, and that one text is both checked and parsed.
std::unique_ptr<juce::XmlElement> parseOutsideDocument (const juce::String& text);
