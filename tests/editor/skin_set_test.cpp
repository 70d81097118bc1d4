/*
 * Tests SkinSet, which holds a dark and a light theme, each with a background, a logo, eleven
 * knobs, seven panels and a map of component bounds, built from embedded pictures and a layout
 * document. The tables below list the shipped layout for each theme, and the first test compares a
 * default-built SkinSet against them. Later tests cover theme switching and its palette, the
 * embedded PNGs, cap transparency, blank stretches of the backgrounds where widgets sit, pictures
 * shared between instances, and how readLayoutDocument and the array readers fall back on
 * malformed input.
 */
#include "editor/skin_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    using Rect = juce::Rectangle<int>;

    // One knob's expected centre and the side of its square crop, for each theme. The crop is
    // checked as a square at the origin, so only its side is stored.
    struct KnobRow
    {
        const char* id;
        float darkX, darkY;
        int darkCrop;
        float lightX, lightY;
        int lightCrop;
    };

    // Eleven rows with distinct ids, matching the knob count asserted for each theme, so every
    // knob a theme holds is checked against a row.
    const KnobRow knobTable[] = {
        { "memory", 179, 206, 70, 240, 221, 64 },
        { "confession", 308, 206, 70, 406, 220, 64 },
        { "burden", 442, 203, 70, 570, 220, 64 },
        { "quarrow", 593, 211, 94, 771, 233, 86 },
        { "shame", 752, 205, 70, 977, 223, 68 },
        { "spiral", 878, 205, 68, 1137, 223, 70 },
        { "erase", 1007, 202, 65, 1302, 224, 70 },
        { "punishment", 319, 386, 61, 418, 424, 52 },
        { "decay", 789, 386, 61, 1023, 425, 48 },
        { "collapse", 900, 387, 63, 1166, 424, 48 },
        { "mix", 1025, 387, 66, 1324, 423, 48 },
    };

    // The expected rectangle, as (x, y, w, h), for one named panel or component in each theme.
    struct NamedRects
    {
        const char* name;
        Rect dark;
        Rect light;
    };

    // Panels are stored in the document as corners and read as (x, y, w, h).
    const NamedRects panelTable[] = {
        { "input_meter", { 0, 84, 91, 360 }, { 0, 95, 129, 418 } },
        { "output_meter", { 1103, 84, 93, 360 }, { 1408, 95, 128, 418 } },
        { "wave_display", { 405, 342, 315, 91 }, { 515, 350, 440, 121 } },
        { "mode_panel", { 98, 310, 146, 134 }, { 145, 349, 182, 164 } },
        { "preset_bar", { 26, 24, 210, 33 }, { 42, 26, 221, 37 } },
        { "header", { 0, 0, 1196, 84 }, { 0, 0, 1536, 96 } },
        { "footer", { 0, 444, 1196, 32 }, { 0, 513, 1536, 25 } },
    };

    // Component bounds are a separate map from panels. The mode_panel and wave_display entries
    // here differ from the panel entries of the same name: the dark wave_display is 337 by 104
    // here and 315 by 91 as a panel.
    const NamedRects componentTable[] = {
        { "input_meter", { 12, 125, 16, 198 }, { 31, 150, 18, 203 } },
        { "output_meter", { 1109, 125, 16, 198 }, { 1415, 150, 18, 203 } },
        { "input_gain", { 26, 126, 28, 196 }, { 48, 130, 33, 242 } },
        { "output_gain", { 1137, 126, 28, 196 }, { 1452, 128, 36, 247 } },
        { "input_value", { 27, 342, 46, 19 }, { 36, 381, 61, 24 } },
        { "output_value", { 1124, 342, 46, 19 }, { 1439, 381, 61, 24 } },
        { "ab", { 850, 25, 58, 28 }, { 1102, 25, 70, 33 } },
        { "copy_ab", { 910, 25, 64, 28 }, { 1174, 25, 72, 33 } },
        { "settings", { 1136, 24, 33, 34 }, { 1469, 26, 40, 38 } },
        { "ui_size", { 1008, 24, 120, 34 }, { 1296, 24, 138, 36 } },
        { "oversample", { 110, 449, 58, 24 }, { 142, 503, 72, 30 } },
        { "bypass", { 1081, 446, 80, 28 }, { 1378, 509, 132, 25 } },
        { "preset_bar", { 26, 24, 210, 33 }, { 42, 26, 221, 37 } },
        { "mode_panel", { 98, 310, 146, 134 }, { 148, 336, 182, 164 } },
        { "wave_display", { 405, 331, 337, 104 }, { 515, 350, 440, 121 } },
    };

    // The expected width of a knob's frame strip. The malformed-document tests expect a knob's
    // crop to fall back to this width when crop_size can't be used, for example 82 for dark memory
    // and 134 for light quarrow.
    int stripWidth (bool light, const juce::String& id)
    {
        if (id == "quarrow")
            return light ? 134 : 126;

        if (id == "punishment" || id == "decay" || id == "collapse" || id == "mix")
            return 68;

        return light ? 86 : 82;
    }

    // The expected side of a knob's square cap picture. In the dark theme it equals the strip
    // width. In the light theme it is smaller, for example 86 for quarrow against a strip 134
    // wide.
    int capWidth (bool light, const juce::String& id)
    {
        if (id == "quarrow")
            return light ? 86 : 126;

        if (id == "punishment" || id == "decay" || id == "collapse" || id == "mix")
            return light ? 42 : 68;

        return light ? 64 : 82;
    }

    // A Dark theme object around the given members, sized like the shipped one unless they say otherwise.
    juce::String darkDocument (const juce::String& members)
    {
        // Only a Dark object is written, so Light is absent from the document. An empty members
        // string gives a Dark object with nothing in it, as the "size missing" case uses.
        return "{ \"Dark\": { " + members + " } }";
    }
} // namespace

TEST (SkinSetTest, ShippedLayoutAndPicturesMatchTheTables)
{
    SkinSet skin;

    // isLight starts at 0, so a newly built set starts on the dark theme.
    EXPECT_EQ (skin.isLight, 0);
    EXPECT_EQ (skin.dark.size, Rect (0, 0, 1196, 476));
    EXPECT_EQ (skin.light.size, Rect (0, 0, 1536, 538));

    for (auto light : { false, true })
    {
        const auto& theme = light ? skin.light : skin.dark;
        SCOPED_TRACE (light ? "Light" : "Dark");

        // With the shipped layout the declared size equals the background picture's bounds. A
        // document can still declare a different size, as the malformed-document cases show.
        EXPECT_EQ (theme.background.getBounds(), theme.size);
        EXPECT_EQ (theme.logo.getWidth(), 1774);
        EXPECT_EQ (theme.logo.getHeight(), light ? 887 : 1446);
        ASSERT_EQ (theme.knobs.size(), 11u);

        for (const auto& row : knobTable)
        {
            SCOPED_TRACE (row.id);
            const auto* knob = theme.findKnob (row.id);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->center, juce::Point<float> (light ? row.lightX : row.darkX, light ? row.lightY : row.darkY));
            const auto crop = light ? row.lightCrop : row.darkCrop;
            // Every shipped crop is a square at the origin whose side comes from the table.
            EXPECT_EQ (knob->crop, Rect (0, 0, crop, crop));
            EXPECT_EQ (knob->frames, 101);
            EXPECT_EQ (knob->strip.getWidth(), stripWidth (light, row.id));
            // The strip stacks 101 frames vertically, each as tall as the strip is wide, so dark
            // memory's strip is 82 by 8282.
            EXPECT_EQ (knob->strip.getHeight(), 101 * knob->strip.getWidth());
            EXPECT_EQ (knob->cap.getWidth(), capWidth (light, row.id));
            EXPECT_EQ (knob->cap.getHeight(), knob->cap.getWidth());
        }

        ASSERT_EQ (theme.panels.size(), 7u);

        for (const auto& row : panelTable)
            EXPECT_EQ (theme.panels.at (row.name), light ? row.light : row.dark) << row.name;

        ASSERT_EQ (theme.components.size(), 15u);

        // An empty fallback is passed, so a name missing from components shows up as a mismatch
        // against the table.
        for (const auto& row : componentTable)
            EXPECT_EQ (theme.componentBounds (row.name, {}), (light ? row.light : row.dark).toFloat()) << row.name;
    }
}

TEST (SkinSetTest, ThemeFlagSelectsSkinAndPalette)
{
    SkinSet skin;
    const juce::Colour dark[] = { { 255, 90, 50 }, { 163, 49, 34 }, { 166, 142, 108 }, { 229, 212, 184 }, { 9, 8, 7 } };
    const juce::Colour light[] = { { 125, 45, 34 }, { 139, 104, 65 }, { 128, 107, 84 }, { 45, 36, 30 }, { 237, 230, 217 } };

    // Any non-zero flag selects light, 7 as well as 1. Each pass checks the selected skin, its
    // size, and five palette colours in the order accent, highlight, muted, text, background.
    for (auto flag : { 0, 1, 7 })
    {
        skin.setTheme (flag);
        const auto* expected = flag != 0 ? light : dark;
        EXPECT_EQ (&skin.currentSkin(), flag != 0 ? &skin.light : &skin.dark);
        EXPECT_EQ (skin.currentSize(), skin.currentSkin().size);
        EXPECT_EQ (skin.accentColour(), expected[0]);
        EXPECT_EQ (skin.highlightColour(), expected[1]);
        EXPECT_EQ (skin.mutedColour(), expected[2]);
        EXPECT_EQ (skin.textColour(), expected[3]);
        EXPECT_EQ (skin.backgroundColour(), expected[4]);
    }
}

TEST (SkinSetTest, EveryEmbeddedPictureDecodesAtItsSizeAndFormat)
{
    juce::StringArray names;

    // Each theme prefix gives a background, a logo, and a strip and a cap for every knob id: 2 ×
    // (2 + 11 × 2) = 48 names, which is the count asserted below.
    for (auto prefix : { "dark_", "light_" })
    {
        names.add (juce::String (prefix) + "background.png");
        names.add (juce::String (prefix) + "logo.png");

        for (const auto& id : SkinSet::knobOrder())
        {
            names.add (prefix + id + "_strip.png");
            names.add (prefix + id + "_cap.png");
        }
    }

    ASSERT_EQ (names.size(), 48);
    SkinSet skin;

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto light = name.startsWith ("light_");
        // Takes the text between the first and second underscore, so "dark_memory_strip.png" gives
        // "memory". Background and logo names have no second underscore, so their id is the rest
        // of the name, such as "logo.png", which names no knob in the table.
        const auto id = name.fromFirstOccurrenceOf ("_", false, false).upToFirstOccurrenceOf ("_", false, false);
        const auto isBackground = name.contains ("background");

        size_t numBytes = 0;
        const auto* data = static_cast<const juce::uint8*> (SkinSet::findEmbeddedResource (name, numBytes));
        ASSERT_NE (data, nullptr);
        // A length above 33 bytes covers the 8-byte PNG signature and the whole IHDR chunk (length
        // 4, type 4, data 13, CRC 4), so reading offsets 24 and 25 stays inside the data.
        ASSERT_GT (numBytes, 33u);

        // PNG header, then the IHDR chunk: bit depth 8, colour type 2 (RGB) or 6 (RGBA).
        EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 1), 3), "PNG");
        EXPECT_EQ (data[24], 8);
        EXPECT_EQ (data[25], isBackground ? 2 : 6);

        const auto image = SkinSet::loadImage (data, numBytes);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getFormat(), isBackground ? juce::Image::RGB : juce::Image::ARGB);

        const auto& theme = light ? skin.light : skin.dark;
        const auto* knob = theme.findKnob (id);

        // Caps are the default: a square with the cap width as its side. Background, logo and
        // strip names replace it below.
        Rect expected (0, 0, capWidth (light, id), capWidth (light, id));

        if (isBackground)
            expected = light ? Rect (0, 0, 1536, 538) : Rect (0, 0, 1196, 476);
        else if (name.contains ("logo"))
            expected = Rect (0, 0, 1774, light ? 887 : 1446);
        else if (name.contains ("_strip"))
            expected = Rect (0, 0, stripWidth (light, id), 101 * stripWidth (light, id));

        EXPECT_EQ (image.getBounds(), expected);

        // Only strip and cap names match a knob, so only those are checked against the pictures
        // the skin has loaded.
        if (knob != nullptr)
        {
            EXPECT_TRUE ((name.contains ("_strip") ? knob->strip : knob->cap).isValid());
        }
    }
}

TEST (SkinSetTest, CapsAreOpaqueDiscsTransparentOutside)
{
    SkinSet skin;

    for (const auto* theme : { &skin.dark, &skin.light })
    {
        for (const auto& [id, knob] : theme->knobs)
        {
            SCOPED_TRACE (id);
            const auto size = knob.cap.getWidth();
            // A disc inside a square picture leaves the corners empty, so the centre pixel must be
            // fully opaque and the top-left pixel fully transparent.
            EXPECT_EQ (knob.cap.getPixelAt (size / 2, size / 2).getAlpha(), 255);
            EXPECT_EQ (knob.cap.getPixelAt (0, 0).getAlpha(), 0);
        }
    }
}

TEST (SkinSetTest, LetteringLeavesRoomForWidgetsAtEveryEditorSize)
{
    // True when no row of the area holds lettering: the plate's gradients run vertically, so a
    // row without ink is nearly one brightness from end to end.
    const auto isPlain = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // Starting lowest at 1 and highest at 0 lets the first pixel set both. An area with no
            // rows or columns counts as plain.
            auto lowest = 1.0f, highest = 0.0f;

            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto brightness = image.getPixelAt (x, y).getBrightness();
                lowest = juce::jmin (lowest, brightness);
                highest = juce::jmax (highest, brightness);
            }

            // A row counts as holding ink when its brightest and darkest pixels differ by more
            // than 0.05.
            if (highest - lowest > 0.05f)
                return false;
        }

        return true;
    };

    struct Case
    {
        const char* what;
        bool light;
        juce::Rectangle<int> area;
    };

    // The mode selector draws its dots 13 to 23 pixels from its left edge at every editor width
    // (840 to 1680 pixels); the names keep at least 3 pixels clear of them. Between the save and
    // delete icons the two captions leave a gap.
    const auto dotColumn = [] (const Rect& panel, float layoutWidth)
    {
        // For the dark case the left edge is 98 + 13 × 1196 / 1680 ≈ 107.3 and the right edge is
        // 98 + 26 × 1196 / 840 ≈ 135.0. That gives Rect (107, 332, 28, 106), leaving out the top
        // 22 and bottom 6 pixels of the panel.
        const auto left = static_cast<float> (panel.getX()) + 13.0f * layoutWidth / 1680.0f;
        const auto right = static_cast<float> (panel.getX()) + 26.0f * layoutWidth / 840.0f;
        return Rect (static_cast<int> (left), panel.getY() + 22, static_cast<int> (std::ceil (right - left)), panel.getHeight() - 28);
    };

    // The caption gaps are fixed rectangles in background-picture pixels, one for each theme.
    const Case cases[] = {
        { "dark mode names", false, dotColumn ({ 98, 310, 146, 134 }, 1196.0f) },
        { "light mode names", true, dotColumn ({ 148, 336, 182, 164 }, 1536.0f) },
        { "dark save and delete captions", false, { 301, 61, 5, 12 } },
        { "light save and delete captions", true, { 386, 73, 5, 17 } },
    };

    SkinSet skin;

    for (const auto& c : cases)
        EXPECT_TRUE (isPlain ((c.light ? skin.light : skin.dark).background, c.area)) << c.what;
}

TEST (SkinSetTest, SecondSkinSetSharesTheCachedPictures)
{
    SkinSet first;
    SkinSet second;

    // Equal pixel-data pointers show that both sets use one decoded image instead of each holding
    // its own copy.
    EXPECT_EQ (first.dark.background.getPixelData(), second.dark.background.getPixelData());
    EXPECT_EQ (first.light.logo.getPixelData(), second.light.logo.getPixelData());

    for (const auto& id : SkinSet::knobOrder())
    {
        EXPECT_EQ (first.dark.findKnob (id)->strip.getPixelData(), second.dark.findKnob (id)->strip.getPixelData()) << id;
        EXPECT_EQ (first.light.findKnob (id)->cap.getPixelData(), second.light.findKnob (id)->cap.getPixelData()) << id;
    }

    // loadImage gives an invalid image for bytes that are not a picture, and for a null pointer
    // with zero length.
    EXPECT_FALSE (SkinSet::loadImage ("not a picture", 13).isValid());
    EXPECT_FALSE (SkinSet::loadImage (nullptr, 0).isValid());
}

TEST (SkinSetTest, MalformedDocumentsFallBackAsDocumented)
{
    struct Case
    {
        const char* what;
        juce::String document;
        std::function<void (const SkinSet&)> check;
    };

    // Returns a copy of the dark memory knob. The cases rely on every shipped knob id surviving
    // any document, which the unknown-id case checks for mix.
    const auto memory = [] (const SkinSet& s)
    { return *s.dark.findKnob ("memory"); };

    // A size with a zero width or only one number, or no size at all, falls back to 1196 by 476,
    // while a valid size smaller than the picture is kept. Frames below 1 or given as text become
    // 1, and 101.9 is truncated to 101. An unusable crop_size falls back to the strip width, 82
    // for memory. A centre keeps its fractions, but with only one number it becomes the origin.
    const Case cases[] = {
        { "size with a zero width", darkDocument ("\"size\": [0, 476]"), [] (const SkinSet& s)
            { EXPECT_EQ (s.dark.size, Rect (0, 0, 1196, 476)); } },
        { "size with one number", darkDocument ("\"size\": [1196]"), [] (const SkinSet& s)
            { EXPECT_EQ (s.dark.size, Rect (0, 0, 1196, 476)); } },
        { "size missing", darkDocument (""), [] (const SkinSet& s)
            { EXPECT_EQ (s.dark.size, Rect (0, 0, 1196, 476)); } },
        { "size given smaller than the picture", darkDocument ("\"size\": [600, 238]"), [] (const SkinSet& s)
            { EXPECT_EQ (s.dark.size, Rect (0, 0, 600, 238)); } },
        { "frames 0", darkDocument ("\"knobs\": { \"memory\": { \"frames\": 0 } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).frames, 1); } },
        { "frames -5", darkDocument ("\"knobs\": { \"memory\": { \"frames\": -5 } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).frames, 1); } },
        { "frames as text", darkDocument ("\"knobs\": { \"memory\": { \"frames\": \"7\" } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).frames, 1); } },
        { "frames 2", darkDocument ("\"knobs\": { \"memory\": { \"frames\": 2 } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).frames, 2); } },
        { "frames 101.9", darkDocument ("\"knobs\": { \"memory\": { \"frames\": 101.9 } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).frames, 101); } },
        { "crop with a zero width", darkDocument ("\"knobs\": { \"memory\": { \"crop_size\": [0, 70] } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).crop, Rect (0, 0, 82, 82)); } },
        { "crop with one number", darkDocument ("\"knobs\": { \"memory\": { \"crop_size\": [70] } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).crop, Rect (0, 0, 82, 82)); } },
        { "centre keeps fractions", darkDocument ("\"knobs\": { \"memory\": { \"center\": [179.5, 206.25] } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).center, juce::Point<float> (179.5f, 206.25f)); } },
        { "centre with one number", darkDocument ("\"knobs\": { \"memory\": { \"center\": [179] } }"), [memory] (const SkinSet& s)
            { EXPECT_EQ (memory (s).center, juce::Point<float>()); } },
        { "unknown knob id and a knob left out",
            darkDocument ("\"knobs\": { \"volume\": { \"center\": [1, 2] }, \"memory\": { \"center\": [5, 6], \"frames\": 101, \"crop_size\": [70, 70] } }"),
            [] (const SkinSet& s)
            {
                // All eleven knobs remain. The unknown id volume is dropped, and mix, which the
                // document leaves out, keeps its pictures but gets a zero centre, one frame and a
                // crop equal to its strip width, 68.
                EXPECT_EQ (s.dark.knobs.size(), 11u);
                EXPECT_EQ (s.dark.findKnob ("volume"), nullptr);
                const auto& mix = *s.dark.findKnob ("mix");
                EXPECT_TRUE (mix.strip.isValid() && mix.cap.isValid());
                EXPECT_EQ (mix.center, juce::Point<float>());
                EXPECT_EQ (mix.frames, 1);
                EXPECT_EQ (mix.crop, Rect (0, 0, 68, 68));
            } },
        { "panels: reversed corners, three numbers, a foreign name",
            darkDocument ("\"panels\": { \"header\": [100, 50, 80, 60], \"footer\": [1, 2, 3], \"sidebar\": [0, 0, 5, 5] }"),
            [] (const SkinSet& s)
            {
                // All seven panel names stay and no foreign name is added. Corners (100, 50) to
                // (80, 60) give width 0 rather than −20 and height 10. Three numbers, or a panel
                // left unnamed like wave_display, give an empty rectangle.
                EXPECT_EQ (s.dark.panels.size(), 7u);
                EXPECT_EQ (s.dark.panels.at ("header"), Rect (100, 50, 0, 10));
                EXPECT_EQ (s.dark.panels.at ("footer"), Rect());
                EXPECT_EQ (s.dark.panels.at ("wave_display"), Rect());
                EXPECT_EQ (s.dark.panels.count ("sidebar"), 0u);
            } },
        { "components: three numbers, not an array, present and absent names",
            darkDocument ("\"components\": { \"ab\": [10, 20, 30], \"bypass\": \"left\", \"extra\": [1, 2, 3, 4] }"),
            [] (const SkinSet& s)
            {
                const juce::Rectangle<float> fallback (1.0f, 2.0f, 3.0f, 4.0f);
                // Components hold exactly the names the document gives, including extra. An entry
                // that is not a four-number array is stored as an empty rectangle, and only names
                // missing from the map, compared case-sensitively, return the caller's fallback.
                EXPECT_EQ (s.dark.components.size(), 3u);
                EXPECT_EQ (s.dark.componentBounds ("ab", fallback), juce::Rectangle<float>());
                EXPECT_EQ (s.dark.componentBounds ("bypass", fallback), juce::Rectangle<float>());
                EXPECT_EQ (s.dark.componentBounds ("extra", fallback), juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
                EXPECT_EQ (s.dark.componentBounds ("settings", fallback), fallback);
                EXPECT_EQ (s.dark.componentBounds ("AB", fallback), fallback) << "names are case-sensitive";
            } },
        { "components not an object", darkDocument ("\"components\": [1, 2, 3, 4]"), [] (const SkinSet& s)
            { EXPECT_TRUE (s.dark.components.empty()); } },
        { "document that does not parse", "{ \"Dark\": { \"size\": [1196, 476] ", [] (const SkinSet& s)
            {
                // A document that fails to parse is ignored entirely, including its Dark size.
                // Both themes keep sizes equal to their backgrounds, no components, seven empty
                // panels, and knobs with a zero centre and one frame.
                for (const auto* theme : { &s.dark, &s.light })
                {
                    EXPECT_EQ (theme->size, theme->background.getBounds());
                    EXPECT_TRUE (theme->components.empty());
                    EXPECT_EQ (theme->panels.size(), 7u);
                    EXPECT_EQ (theme->panels.at ("header"), Rect());
                    EXPECT_EQ (theme->findKnob ("quarrow")->center, juce::Point<float>());
                    EXPECT_EQ (theme->findKnob ("quarrow")->frames, 1);
                }

                // The crop falls back to the light quarrow strip width, 134, not to its cap width
                // of 86.
                EXPECT_EQ (s.light.findKnob ("quarrow")->crop, Rect (0, 0, 134, 134));
            } },
        { "Light only", "{ \"Light\": { \"size\": [768, 269], \"components\": { \"ab\": [1, 2, 3, 4] } } }", [] (const SkinSet& s)
            {
                // A document with only a Light object leaves the dark theme at its default size
                // with no components.
                EXPECT_EQ (s.dark.size, Rect (0, 0, 1196, 476));
                EXPECT_TRUE (s.dark.components.empty());
                EXPECT_EQ (s.light.size, Rect (0, 0, 768, 269));
                EXPECT_EQ (s.light.componentBounds ("ab", {}), juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SkinSet skin;
        // Each case reads its document into a fresh SkinSet, so every check sees only what that
        // one document did.
        skin.readLayoutDocument (c.document);
        c.check (skin);
    }
}

TEST (SkinSetTest, ArrayReadersNeedEnoughNumbers)
{
    const auto parse = [] (const char* text)
    { return juce::JSON::parse (text); };

    // readSize truncates 3.9 to 3 and keeps a negative height, and a non-number element gives an
    // empty Rect. readRect uses the first four numbers and ignores the rest. readCorners turns
    // (x1, y1, x2, y2) into (x1, y1, x2 − x1, y2 − y1), so (10, 20, 40, 25) becomes (10, 20, 30,
    // 5). getObjectProperty gives void when its input is not an object.
    EXPECT_EQ (readSize (parse ("[3.9, -2]")), Rect (0, 0, 3, -2));
    EXPECT_EQ (readSize (parse ("[\"3\", 2]")), Rect());
    EXPECT_EQ (readRect (parse ("[1, 2, 3, 4, 5]")), Rect (1, 2, 3, 4));
    EXPECT_EQ (readRect (parse ("{ \"x\": 1 }")), Rect());
    EXPECT_EQ (readCorners (parse ("[10, 20, 40, 25]")), Rect (10, 20, 30, 5));
    EXPECT_EQ (readPoint (parse ("[-1.5, 2]")), juce::Point<float> (-1.5f, 2.0f));
    EXPECT_EQ (readPoint (juce::var()), juce::Point<float>());
    EXPECT_EQ (getObjectProperty (parse ("{ \"a\": 5 }"), "a"), juce::var (5));
    EXPECT_TRUE (getObjectProperty (parse ("[5]"), "a").isVoid());
}
