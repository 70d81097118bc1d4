// Draws Brimvale's embedded artwork: both themes' backgrounds, logos, knob caps and knob filmstrips.
//
//   BrimvaleArtwork <resources folder> [font folder]
//
// Reads the layout document (layout.json) from the resources folder so that every label sits where
// the layout puts the widgets, and writes the 48 PNG pictures next to it. Everything is drawn with
// JUCE's Graphics and lettered with DejaVu Sans loaded from its file; nothing random is used, so
// the same sources give the same pictures.

#include "editor/juce_compat.h"
#include "editor/readout_geometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
    // Draws and writes the artwork as PNG files. main loads both typefaces and the layout
    // document, then builds a Dark and a Light Theme from the document's two sections. For each
    // theme it writes one background, one logo, and a pointer filmstrip and a cap for every knob
    // id. The background is painted in layers on one Graphics: the plate first, then header
    // controls, meter columns, knob wells, labels, the mode panel, the wave bezel and footer
    // controls, each reading positions from the theme's layout subtree. Widgets that place things
    // at whole-pixel offsets are matched by converting layout coordinates through DefaultScale,
    // for an editor 1120 pixels wide.
    const juce::StringArray knobIds { "memory", "confession", "burden", "quarrow", "shame", "spiral", "erase", "punishment", "decay", "collapse", "mix" };
    // knobNames and knobCaptions are read with the same index as knobIds in drawKnobLabels, so all
    // three lists must keep the same order and length.
    const juce::StringArray knobNames { "MEMORY", "CONFESSION", "BURDEN", "QUARROW", "SHAME", "SPIRAL", "ERASE", "PUNISHMENT", "DECAY", "COLLAPSE", "MIX" };
    const juce::StringArray knobCaptions { "DELAY TIME", "REVERSE", "LOW END", "INTENSITY", "HIGH CUT", "MODULATION", "DEGRADATION", "FEEDBACK", "TAIL LENGTH", "CHAOS", "DRY / WET" };
    // The number of entries sets how many rows drawModePanel divides the selector into, drawn top
    // to bottom in this order.
    const juce::StringArray modeNames { "CONFESSION", "BURIED", "AFTERMATH", "RELAPSE", "THE WEIGHT", "ABSOLUTION" };

    // Frame n shows proportion n / 100, so frame 0 is the minimum, frame 50 the centre and frame
    // 100 the maximum; a strip image is frameSize × 101 frames tall.
    constexpr int stripFrames = 101;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Pointer sweep shared with the knob widget: 270 degrees from lower left to lower right.
    float pointerAngle (float proportion)
    {
        // Worked values, with y growing downward: proportion 0 gives -1.25π, pointing left and
        // down; 0.5 gives -0.5π, straight up; 1 gives 0.25π, right and down.
        return proportion * 1.5f * pi - 0.75f * pi - 0.5f * pi;
    }

    // The angle is in radians from the +x axis; because screen y grows downward, larger angles
    // turn clockwise.
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        return centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * radius;
    }

    //==============================================================================
    struct Fonts
    {
        // main refuses to draw unless both typefaces loaded, so make never sees a null pointer.
        juce::Typeface::Ptr regular;
        juce::Typeface::Ptr bold;

        // isBold chooses between the two typefaces; tracking goes to withExtraKerningFactor as a
        // fraction of the font height added between letters.
        juce::Font make (float height, bool isBold, float tracking = 0.0f) const
        {
            return compat::makeFont (isBold ? bold : regular, height).withExtraKerningFactor (tracking);
        }
    };

    // Returns a null pointer when the file cannot be read, which main reports before anything is
    // drawn.
    juce::Typeface::Ptr loadTypeface (const juce::File& file)
    {
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            return {};

        // The typeface is built from the file's bytes, so lettering comes from the given file
        // rather than from a font looked up by name.
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    //==============================================================================
    // Everything that differs between the two themes' drawings.
    struct Theme
    {
        bool light = false;
        // Put in front of every output file name, so each theme writes its own set of pictures
        // into the same folder.
        juce::String prefix;
        // The theme's subtree of layout.json; every component, panel and knob lookup below reads
        // from it.
        juce::var layout;

        // Dark uses 1, Light 1.25: a 3-unit corner becomes 3.75 in Light.
        float unit = 1.0f; // stroke and spacing scale: Light's layout is larger
        // Dark uses 1, Light 1.4: a 10-unit caption font is drawn 14 high in Light.
        float textUnit = 1.0f; // lettering scale, kept legible when the editor is at 75 %

        juce::Colour panelTop, panelBottom; // main plate gradient
        juce::Colour bandTop, bandBottom; // header and footer bands
        juce::Colour engraving; // separator lines
        juce::Colour bevelLight; // highlight edge of raised/recessed shapes
        juce::Colour recess; // wells, readout slots, frames' insides
        juce::Colour recessEdge;
        juce::Colour text; // names
        juce::Colour muted; // captions, scales, ticks
        juce::Colour accent; // title accent, selected marks

        // Cap and strip artwork.
        juce::Colour rimHigh, rimLow, faceHigh, faceLow, faceFlat, rimFlat;

        // The editor's own fixed geometry, in layout coordinates: readouts, info boxes, lamps, footer.
        juce::Rectangle<float> oversampleInfo, uiSizeInfo, bypassLamp, abLamp, footerText;
        // drawTitle uses deleteZone's right edge as the left limit of the title, and
        // drawHeaderControls centres the save and delete icons in these two zones.
        juce::Rectangle<float> saveZone, deleteZone;
    };

    Theme makeDarkTheme (const juce::var& document)
    {
        // Only call after main has checked that the document has a "Dark" property; otherwise
        // every layout lookup reads from an empty var.
        Theme t;
        t.light = false;
        t.prefix = "dark_";
        t.layout = document["Dark"];
        t.unit = 1.0f;
        t.panelTop = juce::Colour (30, 25, 21);
        t.panelBottom = juce::Colour (15, 12, 10);
        t.bandTop = juce::Colour (22, 18, 15);
        t.bandBottom = juce::Colour (12, 10, 8);
        t.engraving = juce::Colour (0, 0, 0);
        t.bevelLight = juce::Colour (74, 62, 50);
        t.recess = juce::Colour (9, 7, 6);
        t.recessEdge = juce::Colour (58, 48, 39);
        t.text = juce::Colour (229, 212, 184);
        t.muted = juce::Colour (166, 142, 108);
        t.accent = juce::Colour (196, 66, 44);
        t.rimHigh = juce::Colour (92, 78, 64);
        t.rimLow = juce::Colour (18, 14, 11);
        t.faceHigh = juce::Colour (54, 45, 37);
        t.faceLow = juce::Colour (26, 21, 17);
        t.faceFlat = juce::Colour (38, 31, 26);
        t.rimFlat = juce::Colour (66, 55, 45);
        // These rectangles are (x, y, width, height) and are not read from layout.json, so moving
        // a widget in the layout leaves these marks behind unless the numbers here change with it.
        t.oversampleInfo = { 116, 456, 36, 15 };
        t.uiSizeInfo = { 1076, 31, 48, 18 };
        t.bypassLamp = { 1158, 461, 9, 9 };
        t.abLamp = { 906, 36, 6, 6 };
        t.footerText = { 820, 449, 260, 24 };
        t.saveZone = { 262, 24, 36, 42 };
        t.deleteZone = { 306, 24, 42, 42 };
        return t;
    }

    Theme makeLightTheme (const juce::var& document)
    {
        Theme t;
        t.light = true;
        t.prefix = "light_";
        // Light reads the "Light" section; its fixed rectangles below are in that layout's larger
        // coordinates.
        t.layout = document["Light"];
        t.unit = 1.25f;
        t.textUnit = 1.4f;
        t.panelTop = juce::Colour (240, 233, 221);
        t.panelBottom = juce::Colour (226, 216, 199);
        t.bandTop = juce::Colour (222, 211, 193);
        t.bandBottom = juce::Colour (210, 198, 178);
        t.engraving = juce::Colour (150, 130, 106);
        t.bevelLight = juce::Colour (252, 249, 243);
        t.recess = juce::Colour (214, 203, 186);
        t.recessEdge = juce::Colour (160, 141, 117);
        t.text = juce::Colour (45, 36, 30);
        t.muted = juce::Colour (118, 98, 76);
        t.accent = juce::Colour (139, 60, 40);
        t.rimHigh = juce::Colour (255, 252, 246);
        t.rimLow = juce::Colour (176, 162, 142);
        t.faceHigh = juce::Colour (246, 240, 230);
        t.faceLow = juce::Colour (218, 208, 192);
        t.faceFlat = juce::Colour (232, 224, 211);
        t.rimFlat = juce::Colour (198, 186, 168);
        t.oversampleInfo = { 145, 505, 66, 25 };
        t.uiSizeInfo = { 1334, 24, 98, 34 };
        t.bypassLamp = { 1495, 520, 11, 11 };
        t.abLamp = { 1168, 37, 7, 7 };
        t.footerText = { 1030, 515, 330, 20 };
        t.saveZone = { 340, 22, 44, 48 };
        t.deleteZone = { 392, 22, 46, 48 };
        return t;
    }

    //==============================================================================
    juce::Rectangle<float> component (const Theme& t, const char* name)
    {
        // Components are stored as [x, y, width, height].
        const auto value = t.layout["components"][name];
        return { (float) value[0], (float) value[1], (float) value[2], (float) value[3] };
    }

    juce::Point<float> knobCentre (const Theme& t, const juce::String& id)
    {
        // The id arrives as a String and is turned into an Identifier to index the knob's object;
        // "center" holds [x, y].
        const auto value = t.layout["knobs"][juce::Identifier (id)]["center"];
        return { (float) value[0], (float) value[1] };
    }

    float knobHalfSize (const Theme& t, const juce::String& id)
    {
        // Only the first element of crop_size is read, so the knob's square is taken to be square.
        return 0.5f * (float) t.layout["knobs"][juce::Identifier (id)]["crop_size"][0];
    }

    float capRadius (const Theme& t, const juce::String& id)
    {
        return (float) t.layout["knobs"][juce::Identifier (id)]["cap_radius"];
    }

    juce::Rectangle<int> layoutSize (const Theme& t)
    {
        // The layout size is truncated to whole pixels and becomes the background image's size.
        return { 0, 0, (int) t.layout["size"][0], (int) t.layout["size"][1] };
    }

    juce::Rectangle<float> panel (const Theme& t, const char* name)
    {
        const auto value = t.layout["panels"][name];
        // Panels, unlike components, are stored as [left, top, right, bottom].
        return juce::Rectangle<float>::leftTopRightBottom ((float) value[0], (float) value[1], (float) value[2], (float) value[3]);
    }

    juce::Rectangle<float> readoutRect (const Theme& t, const juce::String& id)
    {
        // knobReadoutRect comes from the editor's readout geometry header; the full crop size is
        // passed as both width and height, matching the square knob area.
        return knobReadoutRect (t.light, id, knobCentre (t, id), 2.0f * knobHalfSize (t, id), 2.0f * knobHalfSize (t, id));
    }

    // The editor's scale at its default size, 1120 pixels wide with the layout's aspect; widgets
    // that place things at fixed pixel offsets line up with the artwork exactly at this size.
    struct DefaultScale
    {
        // Layout-to-pixel factors; toPixels rounds x, y, width and height separately, giving
        // whole-pixel bounds like a widget's.
        float sx = 1.0f, sy = 1.0f;

        juce::Rectangle<int> toPixels (juce::Rectangle<float> r) const
        {
            return { juce::roundToInt (r.getX() * sx), juce::roundToInt (r.getY() * sy), juce::roundToInt (r.getWidth() * sx), juce::roundToInt (r.getHeight() * sy) };
        }
    };

    DefaultScale defaultScale (const Theme& t)
    {
        const auto size = layoutSize (t);
        // Worked example for a 1200 × 500 layout: aspect 2.4, 1120 / 2.4 = 466.67 truncated to
        // 466, so sx = 0.9333 but sy = 0.932. The truncation makes sy differ slightly from sx;
        // jmax keeps a zero height from dividing by zero.
        const auto aspect = static_cast<double> (size.getWidth()) / juce::jmax (1, size.getHeight());
        const auto height = static_cast<int> (1120.0 / aspect);
        return { 1120.0f / static_cast<float> (size.getWidth()), static_cast<float> (height) / static_cast<float> (size.getHeight()) };
    }

    //==============================================================================
    // Advance width of one line of text, measured the same way under JUCE 7 and JUCE 8.
    float textWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // The bounding box spans all glyphs (-1) and includes whitespace, so double spaces such as
        // those in the subtitle count toward the width.
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }

    void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> area, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (font);
        // Ellipses are turned off, so a label too long for its area is never shortened with "...".
        g.drawText (text, area, justification, false);
    }

    // A shallow recess: dark inside, a shadow along the top edge and a light edge along the bottom.
    void drawRecess (juce::Graphics& g, const Theme& t, juce::Rectangle<float> area, float corner)
    {
        // The light edge is drawn first, one pixel lower and half a pixel larger; the fill then
        // covers all of it except a sliver along the bottom, which is what gives the lit lower
        // lip. Drawing it after the fill would put it on top.
        g.setColour (t.bevelLight.withAlpha (t.light ? 0.9f : 0.35f));
        g.drawRoundedRectangle (area.translated (0.0f, 1.0f).reduced (-0.5f), corner, 1.0f);
        g.setColour (t.recess);
        g.fillRoundedRectangle (area, corner);
        g.setColour (t.recessEdge.withAlpha (t.light ? 0.8f : 0.9f));
        g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    }

    // A raised button face, the plate the translucent overlay buttons sit on.
    void drawButtonFace (juce::Graphics& g, const Theme& t, juce::Rectangle<float> area)
    {
        // The corner follows unit: 3 in Dark, 3.75 in Light.
        const auto corner = 3.0f * t.unit;
        g.setGradientFill (juce::ColourGradient (t.light ? juce::Colour (246, 240, 230) : juce::Colour (40, 33, 28), area.getX(), area.getY(), t.light ? juce::Colour (222, 211, 194) : juce::Colour (20, 16, 13), area.getX(), area.getBottom(), false));
        g.fillRoundedRectangle (area, corner);
        g.setColour (t.recessEdge);
        g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
        g.setColour (t.bevelLight.withAlpha (t.light ? 0.9f : 0.5f));
        // The highlight sits 1.5 pixels below the top and stops one corner radius short of each
        // end, so it stays off the rounded corners.
        g.drawLine (area.getX() + corner, area.getY() + 1.5f, area.getRight() - corner, area.getY() + 1.5f, 1.0f);
    }

    void drawEngravedLine (juce::Graphics& g, const Theme& t, float x1, float x2, float y)
    {
        // A dark line with a light one a pixel below reads as a groove; every separator is drawn
        // with this pair.
        g.setColour (t.engraving.withAlpha (t.light ? 0.55f : 0.8f));
        g.drawLine (x1, y, x2, y, 1.0f);
        g.setColour (t.bevelLight.withAlpha (t.light ? 0.9f : 0.22f));
        g.drawLine (x1, y + 1.0f, x2, y + 1.0f, 1.0f);
    }

    //==============================================================================
    void drawPlate (juce::Graphics& g, const Theme& t, juce::Rectangle<float> bounds)
    {
        // A top-to-bottom gradient across the whole plate; everything else is drawn over it.
        g.setGradientFill (juce::ColourGradient (t.panelTop, 0.0f, 0.0f, t.panelBottom, 0.0f, bounds.getBottom(), false));
        g.fillRect (bounds);

        // A soft warm lift in the middle, where the large knob sits, so the plate is not flat.
        const auto centre = knobCentre (t, "quarrow");
        // The final true makes the gradient radial: it fades to transparent at 45 % of the plate
        // width from the large knob, for example 540 units on a 1200-wide plate.
        juce::ColourGradient lift (t.light ? juce::Colours::white.withAlpha (0.35f) : juce::Colour (120, 60, 30).withAlpha (0.10f),
            centre.x,
            centre.y,
            juce::Colours::transparentBlack,
            centre.x + bounds.getWidth() * 0.45f,
            centre.y,
            true);
        g.setGradientFill (lift);
        g.fillRect (bounds);

        const auto header = panel (t, "header");
        const auto footer = panel (t, "footer");

        // The bands are painted over the plate and the lift, so the warm lift shows only between
        // header and footer.
        for (auto band : { header, footer })
        {
            g.setGradientFill (juce::ColourGradient (t.bandTop, 0.0f, band.getY(), t.bandBottom, 0.0f, band.getBottom(), false));
            g.fillRect (band);
        }

        // The header's groove sits on its last two rows (dark at bottom − 1, light at bottom), and
        // the accent strip below starts at bottom + 1, just under the light line.
        drawEngravedLine (g, t, 0.0f, bounds.getRight(), header.getBottom() - 1.0f);
        drawEngravedLine (g, t, 0.0f, bounds.getRight(), footer.getY() - 1.0f);

        // Thin accent under the header, the one spot of colour on the plate.
        g.setColour (t.accent.withAlpha (t.light ? 0.55f : 0.75f));
        g.fillRect (juce::Rectangle<float> (0.0f, header.getBottom() + 1.0f, bounds.getWidth(), 1.0f * t.unit));

        // Side columns for the meters.
        for (auto name : { "input_meter", "output_meter" })
        {
            // The shading starts 2 units below the panel top and stops 1 pixel short of its
            // bottom, the same span as the divider lines drawn next.
            const auto area = panel (t, name).withTrimmedTop (2.0f * t.unit).withTrimmedBottom (1.0f);
            g.setColour ((t.light ? juce::Colour (120, 96, 70) : juce::Colours::black).withAlpha (t.light ? 0.07f : 0.28f));
            g.fillRect (area);
        }

        const auto inPanel = panel (t, "input_meter");
        const auto outPanel = panel (t, "output_meter");
        g.setColour (t.engraving.withAlpha (t.light ? 0.4f : 0.8f));
        // Each column is divided on its side facing the centre: the input column at its right
        // edge, the output column at its left, each with a light line one pixel to the right.
        g.drawLine (inPanel.getRight(), inPanel.getY() + 2.0f * t.unit, inPanel.getRight(), inPanel.getBottom() - 1.0f, 1.0f);
        g.drawLine (outPanel.getX(), outPanel.getY() + 2.0f * t.unit, outPanel.getX(), outPanel.getBottom() - 1.0f, 1.0f);
        g.setColour (t.bevelLight.withAlpha (t.light ? 0.8f : 0.18f));
        g.drawLine (inPanel.getRight() + 1.0f, inPanel.getY() + 2.0f * t.unit, inPanel.getRight() + 1.0f, inPanel.getBottom() - 1.0f, 1.0f);
        g.drawLine (outPanel.getX() + 1.0f, outPanel.getY() + 2.0f * t.unit, outPanel.getX() + 1.0f, outPanel.getBottom() - 1.0f, 1.0f);
    }

    //==============================================================================
    void drawTitle (juce::Graphics& g, const Theme& t, const Fonts& fonts)
    {
        const auto header = panel (t, "header");
        const auto presetRight = t.deleteZone.getRight();
        const auto abLeft = component (t, "ab").getX();
        const auto centreX = knobCentre (t, "quarrow").x;
        // halfWidth is the smaller of the two gaps from the large knob's x to the preset zone and
        // to the A/B button, minus 20 units. Example in Dark: delete zone right 348, knob x 600,
        // A/B x 880 gives gaps 252 and 280, so halfWidth 232 and an area from 368 to 832.
        const auto halfWidth = juce::jmin (centreX - presetRight, abLeft - centreX) - 20.0f * t.unit;
        const juce::Rectangle<float> area (centreX - halfWidth, header.getY(), 2.0f * halfWidth, header.getHeight());

        const auto titleHeight = 30.0f * t.unit;
        // The title is raised 6 units above the header's centre, leaving room for the subtitle
        // underneath.
        auto titleArea = area.withY (header.getCentreY() - 0.5f * titleHeight - 6.0f * t.unit).withHeight (titleHeight);
        drawText (g, "BRIMVALE", fonts.make (titleHeight, true, 0.28f), t.text, titleArea, juce::Justification::centred);

        const auto subtitleArea = titleArea.withY (titleArea.getBottom() + 1.0f * t.unit).withHeight (13.0f * t.unit);
        const auto subtitleFont = fonts.make (10.0f * t.textUnit, false, 0.22f);
        const juce::String subtitle ("DEGRADING  MEMORY  DELAY");
        drawText (g, subtitle, subtitleFont, t.muted, subtitleArea, juce::Justification::centred);

        // Short accent rules either side of the subtitle.
        const auto ruleY = subtitleArea.getCentreY();
        // The subtitle is centred on centreX, so half its measured width locates both text edges.
        // Each rule is 26 units long and ends or starts 8 units from the text.
        const auto textHalf = 0.5f * textWidth (subtitleFont, subtitle);
        g.setColour (t.accent.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (centreX - textHalf - 34.0f * t.unit, ruleY - 0.5f * t.unit, 26.0f * t.unit, 1.0f * t.unit));
        g.fillRect (juce::Rectangle<float> (centreX + textHalf + 8.0f * t.unit, ruleY - 0.5f * t.unit, 26.0f * t.unit, 1.0f * t.unit));
    }

    //==============================================================================
    void drawFloppyIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float stroke)
    {
        juce::Path body;
        // The body is an outline with its top-right corner cut at 22 % of the width; the filled
        // shutter hangs from the top edge and the label outline fills the lower part.
        const auto cut = box.getWidth() * 0.22f;
        body.startNewSubPath (box.getX(), box.getY());
        body.lineTo (box.getRight() - cut, box.getY());
        body.lineTo (box.getRight(), box.getY() + cut);
        body.lineTo (box.getRight(), box.getBottom());
        body.lineTo (box.getX(), box.getBottom());
        body.closeSubPath();
        g.setColour (colour);
        g.strokePath (body, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered));

        const auto shutter = juce::Rectangle<float> (box.getX() + box.getWidth() * 0.24f, box.getY(), box.getWidth() * 0.46f, box.getHeight() * 0.30f);
        g.fillRect (shutter);
        const auto label = juce::Rectangle<float> (box.getX() + box.getWidth() * 0.18f, box.getY() + box.getHeight() * 0.55f, box.getWidth() * 0.64f, box.getHeight() * 0.45f);
        g.drawRect (label, stroke * 0.8f);
    }

    void drawBinIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float stroke)
    {
        g.setColour (colour);
        // The lid line sits 14 % down the box with the handle outline above it; the tapered can
        // starts one stroke below the lid and holds three ribs.
        const auto lidY = box.getY() + box.getHeight() * 0.14f;
        g.drawLine (box.getX(), lidY, box.getRight(), lidY, stroke);
        const auto handle = juce::Rectangle<float> (box.getCentreX() - box.getWidth() * 0.18f, box.getY(), box.getWidth() * 0.36f, box.getHeight() * 0.14f);
        g.drawRect (handle, stroke * 0.8f);

        juce::Path can;
        const auto top = lidY + stroke;
        can.startNewSubPath (box.getX() + box.getWidth() * 0.12f, top);
        can.lineTo (box.getX() + box.getWidth() * 0.2f, box.getBottom());
        can.lineTo (box.getRight() - box.getWidth() * 0.2f, box.getBottom());
        can.lineTo (box.getRight() - box.getWidth() * 0.12f, top);
        g.strokePath (can, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered));

        for (auto f : { 0.36f, 0.5f, 0.64f })
        {
            const auto x = box.getX() + box.getWidth() * f;
            g.drawLine (x, top + box.getHeight() * 0.14f, x, box.getBottom() - box.getHeight() * 0.12f, stroke * 0.75f);
        }
    }

    void drawThemeIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float stroke)
    {
        g.setColour (colour);
        g.drawEllipse (box, stroke);
        juce::Path half;
        // addPieSegment measures angles clockwise from twelve o'clock, so 0 to π fills the right
        // half of the circle inside its outline.
        half.addPieSegment (box, 0.0f, pi, 0.0f);
        g.fillPath (half);
    }

    void drawResizeIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float stroke)
    {
        g.setColour (colour);
        g.drawRect (box, stroke * 0.7f);
        const auto inner = box.reduced (box.getWidth() * 0.2f);
        g.drawLine (inner.getX(), inner.getBottom(), inner.getRight(), inner.getY(), stroke);
        const auto head = inner.getWidth() * 0.38f;
        g.drawLine (inner.getRight() - head, inner.getY(), inner.getRight(), inner.getY(), stroke);
        g.drawLine (inner.getRight(), inner.getY(), inner.getRight(), inner.getY() + head, stroke);
        g.drawLine (inner.getX(), inner.getBottom() - head, inner.getX(), inner.getBottom(), stroke);
        g.drawLine (inner.getX(), inner.getBottom(), inner.getX() + head, inner.getBottom(), stroke);
    }

    void drawHeaderControls (juce::Graphics& g, const Theme& t, const Fonts& fonts)
    {
        const auto captionFont = fonts.make (9.5f * t.textUnit, true, 0.12f);
        // Caption rows sit at fixed y values per theme rather than being taken from layout.json.
        const auto captionTop = t.light ? 73.0f : 61.0f;
        const auto captionHeight = 12.0f * t.textUnit;
        auto caption = [&] (const juce::String& text, float centreX, float width)
        {
            drawText (g, text, captionFont, t.muted, { centreX - width * 0.5f, captionTop, width, captionHeight }, juce::Justification::centred);
        };

        // Preset bar: a recessed slot; the bar paints its boxes inside it.
        const auto presetBar = component (t, "preset_bar");
        // The slot reaches 2 pixels beyond the preset bar on every side, so the bar's own boxes
        // sit inside its rim.
        drawRecess (g, t, presetBar.expanded (2.0f), 4.0f * t.unit);
        caption ("PRESET", presetBar.getCentreX(), presetBar.getWidth());

        // Save and delete icons, centred in their click zones.
        const auto iconSize = 18.0f * t.unit;
        const auto stroke = 1.6f * t.unit;
        const auto iconTop = presetBar.getCentreY() - iconSize * 0.5f;
        drawFloppyIcon (g, juce::Rectangle<float> (t.saveZone.getCentreX() - iconSize * 0.5f, iconTop, iconSize, iconSize), t.text, stroke);
        drawBinIcon (g, juce::Rectangle<float> (t.deleteZone.getCentreX() - iconSize * 0.5f, iconTop, iconSize, iconSize), t.text, stroke);

        // The two captions sit under icons that stand close together; where the usual font would
        // run them into one word, each moves outward by half of what is missing.
        const auto iconDistance = t.deleteZone.getCentreX() - t.saveZone.getCentreX();
        // The words need half of each width plus a 10-unit gap between the two centres. In Dark
        // the centres are 327 − 280 = 47 apart; if SAVE measured 36 and DELETE 52, 44 + 10 − 47 =
        // 7 is missing, so each caption moves 3.5 outward. A negative shortfall gives no shift.
        const auto missing = 0.5f * (textWidth (captionFont, "SAVE") + textWidth (captionFont, "DELETE")) + 10.0f * t.unit - iconDistance;
        const auto shift = 0.5f * juce::jmax (0.0f, missing);
        caption ("SAVE", t.saveZone.getCentreX() - shift, 90.0f);
        caption ("DELETE", t.deleteZone.getCentreX() + shift, 90.0f);

        // A / B: a button face with its lamp at the right end.
        const auto ab = component (t, "ab");
        // The face covers the button and the lamp grown by 3 units, so the lamp sits inside it.
        // The lamp's dark socket is 1 pixel larger than the lamp, and the label is kept to the
        // left of the lamp.
        const auto abFace = ab.getUnion (t.abLamp.expanded (3.0f * t.unit));
        drawButtonFace (g, t, abFace);
        g.setColour (t.recess);
        g.fillEllipse (t.abLamp.expanded (1.0f));
        drawText (g, "A / B", fonts.make (12.0f * t.textUnit, true, 0.08f), t.text, ab.withRight (t.abLamp.getX() - 1.0f), juce::Justification::centred);
        caption ("COMPARE", abFace.getCentreX(), 120.0f);

        // UI size: a face holding the size readout, with a resize mark on its left.
        const auto uiSize = component (t, "ui_size");
        drawButtonFace (g, t, uiSize);
        const auto markSize = 14.0f * t.unit;
        // The resize mark is centred in the part of the button to the left of where the size
        // readout begins.
        const auto markArea = uiSize.withRight (t.uiSizeInfo.getX());
        drawResizeIcon (g, juce::Rectangle<float> (markSize, markSize).withCentre (markArea.getCentre()), t.muted, 1.3f * t.unit);
        caption ("UI SIZE", uiSize.getCentreX(), uiSize.getWidth());

        // Theme / settings.
        const auto settings = component (t, "settings");
        drawButtonFace (g, t, settings);
        const auto themeMark = 14.0f * t.unit;
        drawThemeIcon (g, juce::Rectangle<float> (themeMark, themeMark).withCentre (settings.getCentre()), t.text, 1.4f * t.unit);
        caption ("THEME", settings.getCentreX(), 90.0f);
    }

    //==============================================================================
    void drawMeterColumn (juce::Graphics& g, const Theme& t, const Fonts& fonts, bool input)
    {
        const auto meter = component (t, input ? "input_meter" : "output_meter");
        const auto gain = component (t, input ? "input_gain" : "output_gain");
        const auto readout = component (t, input ? "input_value" : "output_value");
        const auto column = panel (t, input ? "input_meter" : "output_meter");

        // Title above the column.
        const auto top = juce::jmin (meter.getY(), gain.getY());
        // The title is 14 units tall and sits 24 units above whichever of meter and fader starts
        // higher, with 2 pixels spare on each side of the column.
        const auto titleArea = juce::Rectangle<float> (column.getX() + 2.0f, top - 24.0f * t.unit, column.getWidth() - 4.0f, 14.0f * t.unit);
        drawText (g, input ? "INPUT" : "OUTPUT", fonts.make (11.0f * t.textUnit, true, 0.14f), t.text, titleArea, juce::Justification::centred);

        drawRecess (g, t, meter.expanded (1.0f), 2.0f);
        drawRecess (g, t, readout.reduced (2.0f, 1.0f), 3.0f);

        // dB scale beside the fader, on the side away from the meter, at the segment boundaries.
        // Segment boundaries as the meter places them in pixels at the default size.
        const auto scale = defaultScale (t);
        const auto meterPixels = scale.toPixels (meter);
        const auto barHeightPixels = static_cast<float> (juce::jmax (0, meterPixels.getHeight() - 2));
        // Mirrors the meter's segment placement at the default size. Example: a 200-pixel meter
        // leaves a 198-pixel bar, giving a pitch of (198 − 28.75) / 24 + 1.25 ≈ 8.30 pixels. Top,
        // height and pitch are then divided by sy to get back to layout units.
        const auto pitchPixels = (barHeightPixels - 28.75f) / 24.0f + 1.25f;
        const auto barTop = (static_cast<float> (meterPixels.getY()) + 1.0f) / scale.sy;
        const auto barHeight = barHeightPixels / scale.sy;
        const auto pitch = pitchPixels / scale.sy;
        const auto scaleFont = fonts.make (9.5f * t.textUnit, false);
        const auto tickX = gain.getRight() + 2.0f;
        const auto textX = tickX + 6.5f * t.unit;
        // This local shadows the textWidth helper, so the measuring function cannot be called by
        // that name in the rest of this function.
        const auto textWidth = column.getRight() - textX - 1.0f;

        // Draws seven marks, +12, 0, −12, −24, −36, −48 and −60; each 12 dB step spans four of the
        // 24 segments.
        for (int level = 12; level >= -60; level -= 12)
        {
            // Counts 3 dB segments above −60: +12 gives 24, so y is the bar top; −12 gives 16, so
            // y is 8 pitches down.
            const auto lit = (level + 60) / 3;
            auto y = barTop + static_cast<float> (24 - lit) * pitch;

            // The bottom mark is pinned to the bar's end rather than 24 pitches down, since the
            // pitch formula does not land exactly there.
            if (lit == 0)
                y = barTop + barHeight;

            g.setColour (t.muted.withAlpha (0.8f));
            g.drawLine (tickX, y, tickX + 3.5f * t.unit, y, 1.0f);
            const auto label = level > 0 ? "+" + juce::String (level) : juce::String (level);
            drawText (g, label, scaleFont, t.muted, { textX, y - 6.0f * t.unit, textWidth, 12.0f * t.unit }, juce::Justification::centredLeft);
        }

        // The unit sits 6 units below the bar's end, in the same column as the level labels.
        drawText (g, "dB", scaleFont, t.muted, { textX, barTop + barHeight + 6.0f * t.unit, textWidth, 12.0f * t.unit }, juce::Justification::centredLeft);

        // Caption under the gain readout.
        drawText (g, "GAIN", fonts.make (9.0f * t.textUnit, true, 0.12f), t.muted, readout.withY (readout.getBottom() + 3.0f).withHeight (12.0f * t.unit), juce::Justification::centred);
    }

    //==============================================================================
    void drawKnobWell (juce::Graphics& g, const Theme& t, const juce::String& id)
    {
        const auto centre = knobCentre (t, id);
        const auto half = knobHalfSize (t, id);
        const auto cap = capRadius (t, id);
        const auto large = id == "quarrow";

        // Socket the cap sits in, reaching just past the knob's square so its edge reads as a bezel.
        const auto socket = half + 1.5f * t.unit;
        g.setColour (t.bevelLight.withAlpha (t.light ? 0.9f : 0.3f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * socket, 2.0f * socket).withCentre (centre.translated (0.0f, 1.0f)));
        g.setColour (t.recess);
        g.fillEllipse (juce::Rectangle<float> (2.0f * socket, 2.0f * socket).withCentre (centre));
        g.setColour (t.recessEdge.withAlpha (0.7f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * socket - 1.0f, 2.0f * socket - 1.0f).withCentre (centre), 1.0f);

        // Soft shadow under the cap.
        g.setColour (juce::Colours::black.withAlpha (t.light ? 0.16f : 0.5f));
        // The shadow is 1 pixel larger in radius than the cap and offset 1 right and 2 down, so
        // only its lower-right edge shows past the cap.
        g.fillEllipse (juce::Rectangle<float> (2.0f * cap + 2.0f, 2.0f * cap + 2.0f).withCentre (centre.translated (1.0f, 2.0f)));

        // Scale ticks around the 270-degree sweep, outside the knob's square.
        const auto inner = socket + 3.0f * t.unit;
        // The major ticks fall on the first, middle and last index: 0, 10 and 20 of 21 for the
        // large knob, and 0, 5 and 10 of 11 otherwise.
        const auto ticks = large ? 21 : 11;

        for (int i = 0; i < ticks; ++i)
        {
            const auto proportion = static_cast<float> (i) / static_cast<float> (ticks - 1);
            const auto major = i == 0 || i == ticks - 1 || i == (ticks - 1) / 2;
            const auto length = (major ? 5.0f : 3.0f) * t.unit;
            const auto angle = pointerAngle (proportion);
            g.setColour ((major ? t.text : t.muted).withAlpha (major ? 0.8f : 0.7f));
            g.drawLine ({ polar (centre, inner, angle), polar (centre, inner + length, angle) }, major ? 1.4f * t.unit : 1.0f * t.unit);
        }
    }

    float labelRowBottom (const Theme& t, bool topRow)
    {
        // Finds the highest knob top among the knobs in one row, so every label in that row shares
        // one baseline. It is only called for the row of an existing knob, so the 1.0e6 start
        // value is always replaced.
        auto top = 1.0e6f;

        for (const auto& id : knobIds)
        {
            const auto centre = knobCentre (t, id);

            // The row split is y = 300 in Dark and 330 in Light; drawKnobLabels uses the same
            // test, and the two must stay equal.
            if ((centre.y < 300.0f * (t.light ? 1.1f : 1.0f)) == topRow)
                top = juce::jmin (top, centre.y - knobHalfSize (t, id));
        }

        // The 12.5 units are the socket's 1.5, the 3-unit gap before the ticks and the 5-unit
        // major tick from drawKnobWell, plus 3 spare. Changing those tick sizes means changing
        // this sum, or labels will overlap the ticks.
        return top - (1.5f + 3.0f + 5.0f + 3.0f) * t.unit;
    }

    void drawKnobLabels (juce::Graphics& g, const Theme& t, const Fonts& fonts)
    {
        const auto nameFont = fonts.make (12.5f * t.textUnit, true, 0.1f);
        const auto largeNameFont = fonts.make (15.0f * t.textUnit, true, 0.16f);
        const auto captionFont = fonts.make (10.0f * t.textUnit, false, 0.12f);

        for (int i = 0; i < knobIds.size(); ++i)
        {
            const auto& id = knobIds[i];
            const auto centre = knobCentre (t, id);
            const auto topRow = centre.y < 300.0f * (t.light ? 1.1f : 1.0f);
            const auto large = id == "quarrow";
            const auto rowBottom = labelRowBottom (t, topRow);
            const auto captionHeight = 12.0f * t.textUnit;
            // The name box sits 1 pixel above the caption and is bottom-justified, so names of
            // different heights end on the same line.
            const auto nameHeight = (large ? 17.0f : 14.5f) * t.textUnit;
            const auto width = 130.0f * t.unit;

            const juce::Rectangle<float> captionArea (centre.x - width * 0.5f, rowBottom - captionHeight, width, captionHeight);
            const juce::Rectangle<float> nameArea (centre.x - width * 0.5f, captionArea.getY() - nameHeight - 1.0f, width, nameHeight);

            // The large knob's name is drawn in the accent colour, brightened by 0.35 in Dark and
            // unchanged in Light.
            drawText (g, knobNames[i], large ? largeNameFont : nameFont, large ? t.accent.brighter (t.light ? 0.0f : 0.35f) : t.text, nameArea, juce::Justification::centredBottom);
            drawText (g, knobCaptions[i], captionFont, t.muted, captionArea, juce::Justification::centred);

            // Light's lower row has the narrowest readouts; its boxes keep more of their width so
            // a value such as "28.0 %" stays inside at the default size.
            const auto readout = readoutRect (t, id);
            // Example: a 70-wide Light readout keeps a 60-wide box, a 100-wide one keeps 80, and
            // Dark always trims 8 from each side.
            const auto inset = t.light ? (readout.getWidth() < 80.0f ? 5.0f : 10.0f) : 8.0f;
            drawRecess (g, t, readout.reduced (inset, 2.0f), 3.0f);
        }
    }

    //==============================================================================
    void drawModePanel (juce::Graphics& g, const Theme& t, const Fonts& fonts)
    {
        const auto area = component (t, "mode_panel");
        // The recess is 2 pixels inside the mode panel, whose own drawing sits over it.
        drawRecess (g, t, area.reduced (2.0f), 4.0f * t.unit);

        // The selector's rows and dots sit at fixed pixel offsets inside it, so the names follow
        // where they fall at the default size.
        const auto scale = defaultScale (t);
        const auto pixels = scale.toPixels (area);
        // Integer arithmetic, as the selector lays out its rows: 26 pixels are kept at the top and
        // 26 at the bottom. Example: a 200-pixel panel gives 148 / 6 = 24-pixel rows centred 38,
        // 62, 86 … pixels below the panel top.
        const auto rowHeight = juce::jmax (0, pixels.getHeight() - 52) / modeNames.size();
        // The dots also keep their pixel offset from the left edge (up to 23 pixels) at every
        // size, so the names start where they clear the dots at the narrowest editor, 840 pixels.
        const auto narrowestScale = 840.0f / static_cast<float> (layoutSize (t).getWidth());
        // Example for a 1200-wide layout: narrowestScale 0.7, so names start 29 / 0.7 ≈ 41.4 units
        // in, which is 29 pixels at 840, 6 beyond the dots' 23. At wider sizes the same layout
        // offset covers more pixels, so the gap only grows.
        const auto nameX = area.getX() + 29.0f / narrowestScale;
        drawText (g, "MODE", fonts.make (11.0f * t.textUnit, true, 0.14f), t.text, { area.getX() + 11.0f, area.getY() + 6.0f, area.getWidth() - 20.0f, 14.0f * t.unit }, juce::Justification::centredLeft);

        // These sizes are fixed per theme and are not multiplied by textUnit.
        const auto nameFont = fonts.make (t.light ? 12.5f : 10.0f, true, 0.06f);

        for (int row = 0; row < modeNames.size(); ++row)
        {
            // Converts the pixel row centre back to layout units by dividing by sy, so names land
            // on the rows the selector draws at the default size.
            const auto centreY = static_cast<float> (pixels.getY() + 26 + row * rowHeight + rowHeight / 2) / scale.sy;
            drawText (g, modeNames[row], nameFont, t.muted.interpolatedWith (t.text, 0.45f), { nameX, centreY - 8.0f * t.unit, area.getRight() - nameX - 4.0f, 16.0f * t.unit }, juce::Justification::centredLeft);
        }
    }

    void drawWaveBezel (juce::Graphics& g, const Theme& t)
    {
        const auto area = component (t, "wave_display");
        // The bezel reaches 3 pixels beyond the wave display on every side.
        drawRecess (g, t, area.expanded (3.0f), 4.0f * t.unit);
    }

    //==============================================================================
    void drawFooterControls (juce::Graphics& g, const Theme& t, const Fonts& fonts)
    {
        const auto labelFont = fonts.make (10.0f * t.textUnit, true, 0.12f);

        const auto oversample = component (t, "oversample");
        drawButtonFace (g, t, oversample);
        // The label is right-aligned in a box ending 6 units left of the button, and takes its
        // vertical span from the oversampling readout so the two read as one line.
        drawText (g, "OVERSAMPLE", labelFont, t.muted, { oversample.getX() - 110.0f * t.unit, t.oversampleInfo.getY(), 104.0f * t.unit, t.oversampleInfo.getHeight() }, juce::Justification::centredRight);

        const auto bypass = component (t, "bypass");
        // Built the same way as the A/B button: the face encloses the lamp, and the label is kept
        // 2 pixels left of it.
        const auto face = bypass.getUnion (t.bypassLamp.expanded (3.0f * t.unit));
        drawButtonFace (g, t, face);
        g.setColour (t.recess);
        g.fillEllipse (t.bypassLamp.expanded (1.0f));
        drawText (g, "BYPASS", fonts.make (11.0f * t.textUnit, true, 0.14f), t.text, face.withRight (t.bypassLamp.getX() - 2.0f), juce::Justification::centred);
    }

    //==============================================================================
    juce::Image drawBackground (const Theme& t, const Fonts& fonts)
    {
        const auto size = layoutSize (t);
        // RGB with no alpha, since the plate covers every pixel.
        juce::Image image (juce::Image::RGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (image);

        // Order matters: the plate fills the whole image and would hide anything drawn before it,
        // and each later call paints over the earlier ones.
        drawPlate (g, t, size.toFloat());
        drawTitle (g, t, fonts);
        drawHeaderControls (g, t, fonts);
        drawMeterColumn (g, t, fonts, true);
        drawMeterColumn (g, t, fonts, false);

        for (const auto& id : knobIds)
            drawKnobWell (g, t, id);

        drawKnobLabels (g, t, fonts);
        drawModePanel (g, t, fonts);
        drawWaveBezel (g, t);
        drawFooterControls (g, t, fonts);
        return image;
    }

    //==============================================================================
    // The cap: a turned disc, transparent outside its circle, with no pointer of its own.
    juce::Image drawCap (const Theme& t, const juce::String& id, int pictureSize)
    {
        juce::Image image (juce::Image::ARGB, pictureSize, pictureSize, true);
        juce::Graphics g (image);

        // The cap keeps the same proportions at any picture size: the scale is picture pixels per
        // layout unit of the knob's square, so the disc always fills the same share of the
        // picture.
        const auto scale = static_cast<float> (pictureSize) / (2.0f * knobHalfSize (t, id));
        const auto radius = capRadius (t, id) * scale;
        const auto centre = juce::Point<float> (0.5f * pictureSize, 0.5f * pictureSize);
        const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

        g.setGradientFill (juce::ColourGradient (t.rimHigh, disc.getX(), disc.getY(), t.rimLow, disc.getRight(), disc.getBottom(), false));
        g.fillEllipse (disc);

        // The rim is 12 % of the radius but never under 1.5 pixels: radius 30 gives 3.6, radius 10
        // gives 1.5.
        const auto face = disc.reduced (juce::jmax (1.5f, radius * 0.12f));
        g.setGradientFill (juce::ColourGradient (t.faceHigh, face.getCentreX(), face.getY(), t.faceLow, face.getCentreX(), face.getBottom(), false));
        g.fillEllipse (face);

        // Fine turning rings on the face.
        for (auto f : { 0.78f, 0.52f })
        {
            g.setColour ((t.light ? juce::Colour (120, 100, 80) : juce::Colours::black).withAlpha (t.light ? 0.12f : 0.25f));
            // Rings are drawn at 78 % and 52 % of the face's diameter.
            g.drawEllipse (face.reduced (face.getWidth() * 0.5f * (1.0f - f)), 1.0f);
        }

        // Sheen from the top left.
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (t.light ? 0.45f : 0.10f), face.getX() + face.getWidth() * 0.3f, face.getY() + face.getHeight() * 0.25f, juce::Colours::transparentWhite, face.getCentreX(), face.getCentreY() + face.getHeight() * 0.1f, true);
        g.setGradientFill (sheen);
        g.fillEllipse (face);
        return image;
    }

    // The filmstrip: flat-coloured discs with the pointer turned frame by frame; a plain fallback
    // for a missing cap, kept flat so that 101 frames compress well.
    juce::Image drawStrip (const Theme& t, const juce::String& id, int frameSize)
    {
        // Frames are stacked vertically; frame n occupies rows n × frameSize up to (n + 1) ×
        // frameSize.
        juce::Image image (juce::Image::ARGB, frameSize, frameSize * stripFrames, true);
        juce::Graphics g (image);

        const auto scale = static_cast<float> (frameSize) / (2.0f * knobHalfSize (t, id));
        const auto radius = capRadius (t, id) * scale;
        const auto large = id == "quarrow";
        const auto d = 0.5f * static_cast<float> (frameSize);
        // Light uses one dark ink for every pointer; Dark uses red, slightly brighter on the large
        // knob.
        const auto pointer = t.light ? juce::Colour (43, 33, 24) : (large ? juce::Colour (217, 76, 58) : juce::Colour (199, 73, 50));

        for (int frame = 0; frame < stripFrames; ++frame)
        {
            const auto top = static_cast<float> (frame * frameSize);
            const juce::Point<float> centre (d, top + d);
            const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

            g.setColour (t.rimFlat);
            g.fillEllipse (disc);
            g.setColour (t.faceFlat);
            g.fillEllipse (disc.reduced (juce::jmax (1.5f, radius * 0.12f)));

            const auto angle = pointerAngle (static_cast<float> (frame) / static_cast<float> (stripFrames - 1));
            g.setColour (pointer);
            // The pointer runs between fractions of the half frame: 0.16 to 0.62 for small knobs,
            // so a 68-pixel frame (d = 34) draws from 5.4 to 21.1 pixels out. Its width scales
            // with the picture.
            g.drawLine ({ polar (centre, (large ? 0.12f : 0.16f) * d, angle), polar (centre, (large ? 0.58f : 0.62f) * d, angle) },
                (large ? 3.0f : 2.2f) * scale);
        }

        return image;
    }

    //==============================================================================
    // The mark: a bold ring broken at the lower right, where a solid ember dot sits, around a
    // heavy "B". Light adds two fading echoes of the dot to fill its wider picture.
    juce::Image drawLogo (const Theme& t, const Fonts& fonts, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);

        // The mark takes 94 % of the smaller side. Dark, 1774 × 1446, gives 1359 centred; Light,
        // 1774 × 887, gives about 834, with its centre pulled left to 442 so the echoes have room.
        const auto markSize = static_cast<float> (juce::jmin (height, width)) * 0.94f;
        const auto markCentre = t.light ? juce::Point<float> (markSize * 0.53f, 0.5f * height)
                                        : juce::Point<float> (0.5f * width, 0.5f * height);
        const auto ringRadius = markSize * 0.42f;
        const auto ringWidth = markSize * 0.13f;
        const auto ink = t.light ? juce::Colour (45, 36, 30) : juce::Colour (229, 212, 184);
        const auto ember = t.light ? juce::Colour (160, 58, 36) : juce::Colour (222, 84, 52);

        juce::Path ring;
        // Arc angles here run clockwise from twelve o'clock: 0.95π is just before six o'clock and
        // 2.55π (0.55π) just after three, leaving the gap at the lower right. The dot at polar
        // angle 0.25π (from +x, clockwise on screen) is the same point as 0.75π in the arc's
        // convention, midway through the gap.
        ring.addCentredArc (markCentre.x, markCentre.y, ringRadius, ringRadius, 0.0f, 0.95f * pi, 2.55f * pi, true);
        g.setColour (ink);
        g.strokePath (ring, juce::PathStrokeType (ringWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const auto dotRadius = ringWidth * 0.95f;
        const auto dotCentre = polar (markCentre, ringRadius, 0.25f * pi);
        g.setColour (ember);
        g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (dotCentre));

        g.setColour (ink);
        g.setFont (fonts.make (markSize * 0.62f, true));
        // The letter is 62 % of the mark's height, nudged 1 % right and 2 % down from the ring's
        // centre.
        g.drawText ("B", juce::Rectangle<float> (markSize, markSize).withCentre (markCentre.translated (markSize * 0.01f, markSize * 0.02f)), juce::Justification::centred, false);

        if (t.light)
        {
            // Two fading echoes of the ring trail off to the right.
            const auto lastRadius = ringRadius * 0.56f;
            // lastRadius equals the second echo's radius (1 − 0.44), so spacing splits evenly the
            // room left after that ring. In Light: (1774 − 441.9 − 196.1 − 108.4) / 2 ≈ 513.8,
            // putting the echoes near x 956 and 1470.
            const auto spacing = (static_cast<float> (width) - markCentre.x - lastRadius - ringWidth) * 0.5f;

            for (int echo = 1; echo <= 2; ++echo)
            {
                const auto r = ringRadius * (1.0f - 0.22f * echo);
                const auto x = markCentre.x + spacing * static_cast<float> (echo);
                // The first echo is ember at 85 % and the second ink at 45 %, with strokes 85 %
                // and 70 % of the ring width.
                g.setColour ((echo == 1 ? ember : ink).withAlpha (echo == 1 ? 0.85f : 0.45f));
                g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ x, markCentre.y }), ringWidth * (1.0f - 0.15f * echo));
            }
        }

        return image;
    }

    //==============================================================================
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // The old file is deleted first because juce::FileOutputStream appends to an existing
        // file; without this a rerun would add a second PNG after the first.
        file.deleteFile();
        juce::FileOutputStream stream (file);

        if (! stream.openedOk())
            return false;

        juce::PNGImageFormat png;
        // Returns false when encoding or writing fails, which main collects into its exit status.
        return png.writeImageToStream (image, stream);
    }

    // Frame sizes in pixels per knob; punishment, decay, collapse and mix share 68 in both themes.
    int stripWidth (bool light, const juce::String& id)
    {
        if (id == "quarrow")
            return light ? 134 : 126;

        if (id == "punishment" || id == "decay" || id == "collapse" || id == "mix")
            return 68;

        return light ? 86 : 82;
    }

    // In Light the cap pictures are smaller than their strip frames (86 against 134 for the large
    // knob), but both scale from the same crop size, so the disc covers the same share of each.
    int capWidth (bool light, const juce::String& id)
    {
        if (id == "quarrow")
            return light ? 86 : 126;

        if (id == "punishment" || id == "decay" || id == "collapse" || id == "mix")
            return light ? 42 : 68;

        return light ? 64 : 82;
    }
} // namespace

int main (int argc, char** argv)
{
    // JUCE's GUI subsystem must be up before typefaces, images and Graphics are created.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 2)
    {
        std::cerr << "usage: BrimvaleArtwork <resources folder> [font folder]\n";
        return 2;
    }

    // A relative argument is resolved against the working directory.
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Without a second argument the fonts are looked for in a fixed folder.
    const juce::File fontFolder (argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                                          : juce::File ("/usr/share/fonts/truetype/dejavu"));

    Fonts fonts { loadTypeface (fontFolder.getChildFile ("DejaVuSans.ttf")),
        loadTypeface (fontFolder.getChildFile ("DejaVuSans-Bold.ttf")) };

    // Both weights are required; nothing is written when either is missing.
    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "cannot load DejaVu Sans from " << fontFolder.getFullPathName() << "\n";
        return 1;
    }

    // Only the two top-level sections are checked; a key missing deeper in either one is not
    // reported here.
    const auto document = juce::JSON::parse (resources.getChildFile ("layout.json"));

    if (! document.hasProperty ("Dark") || ! document.hasProperty ("Light"))
    {
        std::cerr << "cannot read " << resources.getChildFile ("layout.json").getFullPathName() << "\n";
        return 1;
    }

    auto ok = true;

    // Dark is drawn first, then Light; each Theme in the braced list is built once before the loop
    // starts.
    for (const auto& theme : { makeDarkTheme (document), makeLightTheme (document) })
    {
        // writePng comes before && ok so that every picture is still attempted after a failure;
        // with the operands swapped, one failure would skip all the files after it.
        ok = writePng (drawBackground (theme, fonts), resources.getChildFile (theme.prefix + "background.png")) && ok;
        ok = writePng (drawLogo (theme, fonts, 1774, theme.light ? 887 : 1446), resources.getChildFile (theme.prefix + "logo.png")) && ok;

        for (const auto& id : knobIds)
        {
            ok = writePng (drawStrip (theme, id, stripWidth (theme.light, id)), resources.getChildFile (theme.prefix + id + "_strip.png")) && ok;
            ok = writePng (drawCap (theme, id, capWidth (theme.light, id)), resources.getChildFile (theme.prefix + id + "_cap.png")) && ok;
        }
    }

    // A failed write gives exit code 1, the same as a font or layout failure; a missing argument
    // gives 2.
    if (! ok)
    {
        std::cerr << "could not write every picture\n";
        return 1;
    }

    return 0;
}
