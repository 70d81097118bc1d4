/*
 * Loads both themes' pictures and layout from resources embedded in the binary. The constructor
 * first fetches each skin's background, logo and per-knob strip and cap images, then reads
 * layout.json. That order matters: parseSkin only walks the knob entries the image setters created
 * in Skin::knobs, takes a missing crop size from the strip's width, and readLayoutDocument takes a
 * missing theme size from the background. The free readers turn JSON number arrays into rectangles
 * and points and give empty values for anything malformed, so a missing or broken layout leaves
 * zero-sized defaults rather than failing. Every palette colour depends only on isLight.
 */
#include "editor/skin_set.h"

#if BRIMVALE_HAS_BINARY_DATA
#include "BinaryData.h"
#endif

namespace
{
    // Each of these names gets an entry in every theme's panels map, which is empty when the
    // layout lacks it.
    const juce::StringArray panelNames { "input_meter", "output_meter", "wave_display", "mode_panel", "preset_bar", "header", "footer" };

    bool isNumber (const juce::var& value)
    {
        // JSON numbers arrive as int, int64 or double vars; any other kind, such as a string or a
        // bool, does not count as a number.
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    // True when the value is an array whose first `count` elements are all numbers.
    bool holdsNumbers (const juce::var& value, int count)
    {
        const auto* array = value.getArray();

        // A longer array is accepted, and its extra elements are ignored.
        if (array == nullptr || array->size() < count)
            return false;

        for (int i = 0; i < count; ++i)
            if (! isNumber (array->getReference (i)))
                return false;

        return true;
    }

    int intAt (const juce::var& value, int index)
    {
        // Every caller runs holdsNumbers first, so the index is in range and the element is
        // numeric.
        return static_cast<int> (value[index]);
    }

    juce::String themePrefix (const Skin& target, const SkinSet& set)
    {
        // The theme is picked by address, so only the set's own light member gets "light_"; any
        // other skin is treated as dark.
        return &target == &set.light ? "light_" : "dark_";
    }

    juce::Image loadEmbedded (const juce::String& fileName)
    {
        size_t numBytes = 0;
        // With no embedded data this is null with size 0, and loadImage then gives an invalid
        // image.
        const auto* data = SkinSet::findEmbeddedResource (fileName, numBytes);
        return SkinSet::loadImage (data, numBytes);
    }

    void setEmbeddedStrip (SkinSet& set, Skin& target, const juce::String& knobId)
    {
        size_t numBytes = 0;
        // For example, the dark theme and "burden" look up "dark_burden_strip.png".
        const auto* data = SkinSet::findEmbeddedResource (themePrefix (target, set) + knobId + "_strip.png", numBytes);
        // This runs even when nothing is found, so the knob's entry still exists in target.knobs
        // for parseSkin to fill.
        SkinSet::setKnobStrip (target, knobId, data, numBytes);
    }

    void setEmbeddedCap (SkinSet& set, Skin& target, const juce::String& knobId)
    {
        size_t numBytes = 0;
        const auto* data = SkinSet::findEmbeddedResource (themePrefix (target, set) + knobId + "_cap.png", numBytes);
        SkinSet::setKnobCap (target, knobId, data, numBytes);
    }
} // namespace

//==============================================================================
juce::Rectangle<int> readSize (const juce::var& value)
{
    // Negative numbers pass through unchanged; parseSkin and readLayoutDocument treat a width or
    // height below 1 as missing.
    if (! holdsNumbers (value, 2))
        return {};

    return { 0, 0, intAt (value, 0), intAt (value, 1) };
}

juce::Rectangle<int> readRect (const juce::var& value)
{
    if (! holdsNumbers (value, 4))
        return {};

    return { intAt (value, 0), intAt (value, 1), intAt (value, 2), intAt (value, 3) };
}

juce::Rectangle<int> readCorners (const juce::var& value)
{
    if (! holdsNumbers (value, 4))
        return {};

    const auto x1 = intAt (value, 0);
    const auto y1 = intAt (value, 1);
    // For example, [10, 20, 110, 70] gives (10, 20, 100, 50), and reversed corners [50, 0, 40, 10]
    // give width 0 rather than a negative size.
    return { x1, y1, juce::jmax (0, intAt (value, 2) - x1), juce::jmax (0, intAt (value, 3) - y1) };
}

juce::Point<float> readPoint (const juce::var& value)
{
    if (! holdsNumbers (value, 2))
        return {};

    // Both numbers are read through double, so a fractional centre such as 120.5 keeps its
    // fraction.
    return { static_cast<float> (static_cast<double> (value[0])), static_cast<float> (static_cast<double> (value[1])) };
}

juce::var getObjectProperty (const juce::var& value, const juce::String& key)
{
    // Arrays, strings and numbers hold no dynamic object, so a wrong JSON type at any level yields
    // an empty var. Each later lookup on that var is empty too, so chained lookups need no checks
    // of their own.
    if (auto* object = value.getDynamicObject())
        return object->getProperty (juce::Identifier (key));

    return {};
}

//==============================================================================
juce::Rectangle<float> Skin::componentBounds (const juce::String& name, juce::Rectangle<float> fallback) const
{
    const auto found = components.find (name);
    return found != components.end() ? found->second.toFloat() : fallback;
}

const KnobSkin* Skin::findKnob (const juce::String& knobId) const
{
    const auto found = knobs.find (knobId);
    return found != knobs.end() ? &found->second : nullptr;
}

//==============================================================================
SkinSet::SkinSet()
{
    dark.background = loadEmbedded ("dark_background.png");
    light.background = loadEmbedded ("light_background.png");
    dark.logo = loadEmbedded ("dark_logo.png");
    light.logo = loadEmbedded ("light_logo.png");

    // Together these four loops create every knob entry in both themes, strips before caps, before
    // the layout is read.
    for (const auto& id : knobOrder())
        setEmbeddedStrip (*this, dark, id);

    for (const auto& id : knobOrder())
        setEmbeddedStrip (*this, light, id);

    for (const auto& id : knobOrder())
        setEmbeddedCap (*this, dark, id);

    for (const auto& id : knobOrder())
        setEmbeddedCap (*this, light, id);

    // Must come after the images, because parseSkin and readLayoutDocument fall back to the strip
    // width and the background size.
    loadLayout();
}

const Skin& SkinSet::currentSkin() const
{
    // Any nonzero value selects light, since setTheme stores the int unclamped: 2 also means
    // light.
    return isLight != 0 ? light : dark;
}

juce::Rectangle<int> SkinSet::currentSize() const
{
    return currentSkin().size;
}

void SkinSet::setTheme (int newIsLight)
{
    isLight = newIsLight;
}

juce::Colour SkinSet::accentColour() const
{
    return isLight != 0 ? juce::Colour (125, 45, 34) : juce::Colour (255, 90, 50);
}

juce::Colour SkinSet::highlightColour() const
{
    return isLight != 0 ? juce::Colour (139, 104, 65) : juce::Colour (163, 49, 34);
}

juce::Colour SkinSet::mutedColour() const
{
    return isLight != 0 ? juce::Colour (128, 107, 84) : juce::Colour (166, 142, 108);
}

juce::Colour SkinSet::textColour() const
{
    return isLight != 0 ? juce::Colour (45, 36, 30) : juce::Colour (229, 212, 184);
}

juce::Colour SkinSet::backgroundColour() const
{
    return isLight != 0 ? juce::Colour (237, 230, 217) : juce::Colour (9, 8, 7);
}

juce::Image SkinSet::loadImage (const void* data, size_t numBytes)
{
    // Empty or null input returns an invalid image without asking the cache.
    if (data == nullptr || numBytes == 0)
        return {};

    return juce::ImageCache::getFromMemory (data, static_cast<int> (numBytes));
}

void SkinSet::setKnobStrip (Skin& target, const juce::String& knobId, const void* data, size_t numBytes)
{
    auto image = loadImage (data, numBytes);
    // operator[] creates the entry when it is absent, which is how a knob id enters the skin.
    target.knobs[knobId].strip = image;
}

void SkinSet::setKnobCap (Skin& target, const juce::String& knobId, const void* data, size_t numBytes)
{
    auto image = loadImage (data, numBytes);
    target.knobs[knobId].cap = image;
}

void SkinSet::loadLayout()
{
    size_t numBytes = 0;
    const auto* data = findEmbeddedResource ("layout.json", numBytes);
    // A missing layout is read as empty text, so both themes still go through parseSkin with empty
    // vars.
    readLayoutDocument (data != nullptr ? juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (numBytes))
                                        : juce::String());
}

void SkinSet::readLayoutDocument (const juce::String& documentText)
{
    // Text that does not parse gives a void var, and getObjectProperty then hands parseSkin empty
    // themes.
    const auto root = juce::JSON::parse (documentText);
    parseSkin (dark, getObjectProperty (root, "Dark"));
    parseSkin (light, getObjectProperty (root, "Light"));

    // For example, a theme with no "size" and a 1200×700 background gets (0, 0, 1200, 700). With
    // no valid background either, the size stays empty.
    for (auto* skin : { &dark, &light })
        if ((skin->size.getWidth() < 1 || skin->size.getHeight() < 1) && skin->background.isValid())
            skin->size = skin->background.getBounds();
}

void SkinSet::parseSkin (Skin& target, const juce::var& theme)
{
    target.size = readSize (getObjectProperty (theme, "size"));

    const auto knobObjects = getObjectProperty (theme, "knobs");

    // Only knobs already in the map are read; knob ids that appear only in the document are
    // ignored.
    for (auto& [id, knob] : target.knobs)
    {
        const auto knobObject = getObjectProperty (knobObjects, id);
        knob.center = readPoint (getObjectProperty (knobObject, "center"));

        const auto frames = getObjectProperty (knobObject, "frames");
        // A missing or non-numeric count, or a count of 0 or 1, becomes 1, a single still frame.
        // So the KnobSkin default of 101 is overwritten for every knob in the map.
        const auto frameCount = isNumber (frames) ? static_cast<int> (frames) : 0;
        knob.frames = frameCount < 2 ? 1 : frameCount;

        const auto crop = readSize (getObjectProperty (knobObject, "crop_size"));

        if (crop.getWidth() >= 1 && crop.getHeight() >= 1)
        {
            knob.crop = crop;
        }
        else
        {
            // A strip's frames are squares as wide as the picture, so a missing crop_size becomes
            // a square cell of the strip's width. With no strip, the crop is empty.
            const auto side = knob.strip.isValid() ? knob.strip.getWidth() : 0;
            knob.crop = { 0, 0, side, side };
        }
    }

    const auto panelObjects = getObjectProperty (theme, "panels");

    for (const auto& name : panelNames)
        target.panels[name] = readCorners (getObjectProperty (panelObjects, name));

    // Cleared because component names come from the document itself, so reading another layout
    // drops names it no longer holds.
    target.components.clear();

    // Every property becomes a rectangle; a value that is not a four-number array gives an empty
    // rectangle, which componentBounds then returns in place of the fallback.
    if (auto* componentObjects = getObjectProperty (theme, "components").getDynamicObject())
        for (const auto& property : componentObjects->getProperties())
            target.components[property.name.toString()] = readRect (property.value);
}

const juce::StringArray& SkinSet::knobOrder()
{
    // A function-local static is built once on first use; C++11 makes that first construction
    // thread-safe.
    static const juce::StringArray order { "memory", "confession", "burden", "quarrow", "shame", "spiral", "erase", "punishment", "decay", "collapse", "mix" };
    return order;
}

const void* SkinSet::findEmbeddedResource (const juce::String& fileName, size_t& numBytes)
{
    // Reset first, so a miss reports size 0 whatever the caller passed in.
    numBytes = 0;

#if BRIMVALE_HAS_BINARY_DATA
    // Linear search: the file name is matched against originalFilenames, and the data is fetched
    // through the namedResourceList entry at the same index.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (fileName == BinaryData::originalFilenames[i])
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            // A null result is reported with size 0.
            numBytes = data != nullptr ? static_cast<size_t> (size) : 0;
            return data;
        }
    }
#else
    juce::ignoreUnused (fileName);
#endif

    return nullptr;
}
