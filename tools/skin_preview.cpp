// Paints each theme as the editor will show it: the background picture with the skinned widgets,
// readouts, information boxes, lamps and footer in place, at a few UI sizes, and writes PNG files
// into the given folder, for checking the artwork by eye.
//
//   BrimvalePreview <output folder>

#include "core/processor.h"
#include "editor/bitmap_button.h"
#include "editor/bitmap_knob.h"
#include "editor/bitmap_meter.h"
#include "editor/bitmap_slider.h"
#include "editor/juce_compat.h"
#include "editor/mode_selector.h"
#include "editor/skin_set.h"
#include "tools/readout_geometry.h"

#include <iostream>

namespace
{
    struct Scaler
    {
        float sx = 1.0f, sy = 1.0f;

        juce::Rectangle<int> operator() (juce::Rectangle<float> r) const
        {
            return { juce::roundToInt (r.getX() * sx), juce::roundToInt (r.getY() * sy), juce::roundToInt (r.getWidth() * sx), juce::roundToInt (r.getHeight() * sy) };
        }
    };

    juce::Rectangle<float> readoutRect (bool light, const juce::String& id, const KnobSkin& knob)
    {
        return knobReadoutRect (light, id, knob.center, static_cast<float> (knob.crop.getHeight()));
    }

    void paintChild (juce::Graphics& g, juce::Component& child, juce::Rectangle<int> bounds)
    {
        child.setBounds (bounds);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bounds);
        g.setOrigin (bounds.getPosition());
        child.paintEntireComponent (g, false);
    }

    juce::Image renderTheme (SkinSet& skin, VelloranAudioProcessor& processor, int width)
    {
        const auto& current = skin.currentSkin();
        const auto light = skin.isLight != 0;
        const auto layout = current.size.toFloat();
        const auto height = static_cast<int> (static_cast<double> (width) / (layout.getWidth() / juce::jmax (1.0f, layout.getHeight())));
        const Scaler scale { static_cast<float> (width) / layout.getWidth(), static_cast<float> (height) / layout.getHeight() };

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (skin.backgroundColour());
        g.drawImage (current.background, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), juce::RectanglePlacement::stretchToFit);

        const auto textColour = skin.textColour();
        const juce::StringArray values { "550 ms", "42.0 %", "63.0 %", "72.0 %", "5.2 kHz", "38.0 %", "46.0 %", "58.0 %", "6.2 s", "37.0 %", "54.0 %" };
        const float proportions[] = { 0.0f, 0.1f, 0.25f, 0.72f, 0.5f, 0.38f, 0.46f, 0.58f, 0.9f, 1.0f, 0.54f };

        // Preset bar, wave display stand-ins: what those widgets paint, reduced to their boxes.
        {
            const auto bar = scale (current.componentBounds ("preset_bar", {})).toFloat();
            const auto fill = light ? juce::Colour (238, 230, 218).withAlpha ((juce::uint8) 245) : juce::Colour (13, 10, 8).withAlpha ((juce::uint8) 245);
            g.setColour (fill);
            g.fillRoundedRectangle (bar.getX() + 2, bar.getY() + 4, 36, bar.getHeight() - 8, 3);
            g.fillRoundedRectangle (bar.getX() + 44, bar.getY() + 4, bar.getWidth() - 88, bar.getHeight() - 8, 3);
            g.fillRoundedRectangle (bar.getRight() - 38, bar.getY() + 4, 36, bar.getHeight() - 8, 3);
            g.setColour (textColour);
            g.setFont (compat::makeFont (12.0f, true));
            g.drawFittedText ("Ghost Behind Each Note", juce::Rectangle<float> (bar.getX() + 48, bar.getY() + 4, bar.getWidth() - 96, bar.getHeight() - 8).toNearestInt(), juce::Justification::centred, 1);

            const auto wave = scale (current.componentBounds ("wave_display", {})).toFloat();
            g.setColour (light ? juce::Colour (230, 216, 194) : juce::Colour (10, 6, 4));
            g.fillRect (wave);
            g.setColour (skin.mutedColour());
            g.setFont (compat::makeFont (10.5f, true));
            g.drawText ("WAVE          SPECTRUM          MEMORY", wave.withHeight (28.0f), juce::Justification::centred);
        }

        for (int i = 0; i < SkinSet::knobOrder().size(); ++i)
        {
            const auto& id = SkinSet::knobOrder()[i];
            const auto* entry = current.findKnob (id);

            if (entry == nullptr)
                continue;

            const auto crop = entry->crop.toFloat();
            quarrow::BitmapKnob knob (id == "quarrow");
            knob.setSkin (&skin);
            knob.setKnobId (id);
            knob.setRange (0.0, 1.0);
            knob.setValue (proportions[i]);
            paintChild (g, knob, scale ({ entry->center.x - crop.getWidth() / 2, entry->center.y - crop.getHeight() / 2, crop.getWidth(), crop.getHeight() }));

            g.setColour (textColour);
            g.setFont (compat::makeFont (13.0f, false));
            g.drawText (values[i], scale (readoutRect (light, id, *entry)), juce::Justification::centred);
        }

        for (auto name : { "input_gain", "output_gain" })
        {
            quarrow::BitmapSlider slider;
            slider.setSkin (&skin);
            slider.setRange (-24.0, 24.0);
            slider.setValue (juce::String (name) == "input_gain" ? 0.0 : -6.0);
            paintChild (g, slider, scale (current.componentBounds (name, {})));
        }

        for (auto name : { "input_value", "output_value" })
        {
            g.setColour (textColour);
            g.setFont (compat::makeFont (13.0f, false));
            g.drawText (juce::String (name) == "input_value" ? "0.0 dB" : "-6.0 dB", scale (current.componentBounds (name, {})), juce::Justification::centred);
        }

        quarrow::BitmapMeter meter;
        meter.setSkin (&skin);
        meter.setLevels (-6.0f, -12.0f, false, false);
        paintChild (g, meter, scale (current.componentBounds ("input_meter", {})));
        meter.setLevels (11.0f, -3.0f, true, false);
        paintChild (g, meter, scale (current.componentBounds ("output_meter", {})));

        quarrow::ModeSelector selector (&processor.parameterTree);
        selector.setSkin (&skin);
        paintChild (g, selector, scale (current.componentBounds ("mode_panel", {})));

        quarrow::BitmapButton button ("A / B");
        button.setSkin (&skin);
        button.setToggleState (true, juce::dontSendNotification);
        paintChild (g, button, scale (current.componentBounds ("bypass", {})));

        // Information boxes, lamps and footer as the editor paints them.
        const auto drawInfoBox = [&] (juce::Rectangle<float> box, const juce::String& text)
        {
            const auto b = scale (box).toFloat();
            g.setColour (light ? juce::Colour (0xF5EEE6DA) : juce::Colour (0xF5050403));
            g.fillRoundedRectangle (b, 2.0f);
            g.setColour (textColour);
            g.setFont (compat::makeFont (juce::jlimit (9.0f, 13.0f, b.getHeight() * 0.58f), true));
            g.drawFittedText (text, juce::Rectangle<float> (b.getX() + 2, b.getY(), b.getWidth() - 4, b.getHeight()).toNearestInt(), juce::Justification::centred, 1);
        };

        drawInfoBox (light ? juce::Rectangle<float> (145, 505, 66, 25) : juce::Rectangle<float> (116, 456, 36, 15), "2x");
        drawInfoBox (light ? juce::Rectangle<float> (1334, 24, 98, 34) : juce::Rectangle<float> (1076, 31, 48, 18), "100 %");

        g.setColour (skin.highlightColour().withAlpha (0.95f));
        g.fillEllipse (scale (light ? juce::Rectangle<float> (1495, 520, 11, 11) : juce::Rectangle<float> (1158, 461, 9, 9)).toFloat());
        g.setColour (skin.highlightColour().withAlpha ((juce::uint8) 0xE6));
        g.fillEllipse (scale (light ? juce::Rectangle<float> (1168, 37, 7, 7) : juce::Rectangle<float> (906, 36, 6, 6)).toFloat());

        const auto footer = scale (light ? juce::Rectangle<float> (1030, 515, 330, 20) : juce::Rectangle<float> (820, 449, 260, 24));
        const auto slot = juce::jmin (footer.getWidth(), light ? 42 : 34);
        g.drawImage (current.logo, juce::Rectangle<float> ((float) footer.getX() + 2, (float) footer.getY() + 2, (float) slot - 4, (float) footer.getHeight() - 4), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (skin.mutedColour().withAlpha ((juce::uint8) 0xD1));
        g.setFont (compat::makeFont (juce::jlimit (8.0f, 11.0f, footer.getHeight() * 0.6f), true));
        g.drawFittedText ("Brimvale 1.0.6  -  ostrandia.example", footer.getX() + slot + 2, footer.getY(), footer.getWidth() - slot - 4, footer.getHeight(), juce::Justification::centredLeft, 1);
        return image;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 2)
    {
        std::cerr << "usage: BrimvalePreview <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    VelloranAudioProcessor processor;
    SkinSet skin;
    auto ok = true;

    for (auto theme : { 0, 1 })
    {
        skin.setTheme (theme);

        for (auto [width, label] : { std::pair<int, const char*> { 1120, "100" }, { 840, "75" } })
        {
            const auto file = folder.getChildFile (juce::String ("preview_") + (theme != 0 ? "light_" : "dark_") + label + ".png");
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;
            ok = stream.openedOk() && png.writeImageToStream (renderTheme (skin, processor, width), stream) && ok;
        }
    }

    return ok ? 0 : 1;
}
