// Paints each theme as the editor will show it: the background picture with the skinned widgets,
// readouts, information boxes, lamps and footer in place, at a few UI sizes, and writes PNG files
// into the given folder, for checking the artwork by eye. The preset bar, wave display and ember
// ring are also written alone, at their 150 % sizes.
//
//   BrimvalePreview <output folder>

#include "core/processor.h"
#include "editor/bitmap_button.h"
#include "editor/bitmap_knob.h"
#include "editor/bitmap_meter.h"
#include "editor/bitmap_slider.h"
#include "editor/juce_compat.h"
#include "editor/lava_ring.h"
#include "editor/mode_selector.h"
#include "editor/preset_browser.h"
#include "editor/wave_display.h"
#include "editor/skin_set.h"
#include "editor/readout_geometry.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
    // Maps a rectangle from the skin's layout coordinates to pixels of the output picture, with x
    // and width scaled by sx and y and height by sy, each rounded on its own. For example, with sx
    // 0.75 a layout x of 145 becomes 108.75 and rounds to 109.
    struct Scaler
    {
        float sx = 1.0f, sy = 1.0f;

        juce::Rectangle<int> operator() (juce::Rectangle<float> r) const
        {
            return { juce::roundToInt (r.getX() * sx), juce::roundToInt (r.getY() * sy), juce::roundToInt (r.getWidth() * sx), juce::roundToInt (r.getHeight() * sy) };
        }
    };

    // Gives the readout box in layout coordinates, from the knob's centre and crop size, so
    // callers still pass it through the Scaler.
    juce::Rectangle<float> readoutRect (bool light, const juce::String& id, const KnobSkin& knob)
    {
        return knobReadoutRect (light, id, knob.center, static_cast<float> (knob.crop.getWidth()), static_cast<float> (knob.crop.getHeight()));
    }

    void paintChild (juce::Graphics& g, juce::Component& child, juce::Rectangle<int> bounds)
    {
        // Bounds are set before painting, so the component lays itself out at its final pixel
        // size.
        child.setBounds (bounds);
        // Restores the clip and origin when the function returns; without it, every later child
        // would be clipped to this one's box and drawn offset.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bounds);
        // Moves the origin so the child paints in its own local coordinates, starting at 0,0.
        g.setOrigin (bounds.getPosition());
        child.paintEntireComponent (g, false);
    }

    // A few ticks at a steady level, so the embers have spread out as they do in use.
    void settleRing (quarrow::LavaRing& ring, float level)
    {
        ring.setLevel (level);
        ring.level = level;

        // Nothing runs the ring's timer here, so its callback is called by hand forty times to
        // advance it.
        for (int i = 0; i < 40; ++i)
            ring.timerCallback();
    }

    // A plucked, slightly detuned chord as the engine's output, with the amounts the processor
    // publishes before it has run.
    void feedWaveDisplay (quarrow::WaveDisplay& wave)
    {
        // One buffer is reused for all six pushes, 6144 samples in all, about 0.128 s at 48 kHz.
        std::vector<float> block (1024);

        for (int push = 0; push < 6; ++push)
        {
            for (int i = 0; i < 1024; ++i)
            {
                // Time counts on across pushes, so each block continues the waveform where the
                // last one ended; for push 1, i 0 the time is 1024 / 48000, about 0.0213 s.
                const auto t = static_cast<float> (push * 1024 + i) / 48000.0f;
                // Swings between 0.25 and 0.85 at 1.3 Hz, so the amplitude rises and falls over
                // the pushed span.
                const auto envelope = 0.55f + 0.3f * std::sin (juce::MathConstants<float>::twoPi * 1.3f * t);
                // The four partial amplitudes sum to 0.91, so with the envelope at most 0.85 the
                // peak stays below about 0.77 and never clips.
                block[(size_t) i] = envelope * (0.5f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * t) + 0.25f * std::sin (juce::MathConstants<float>::twoPi * 331.0f * t) + 0.12f * std::sin (juce::MathConstants<float>::twoPi * 1490.0f * t) + 0.04f * std::sin (juce::MathConstants<float>::twoPi * 5200.0f * t));
            }

            // The same four values are set before every push, so the display shows these amounts
            // rather than anything from a running processor.
            wave.setVisualState (0.62f, 0.72f, 0.37f, 0.46f);
            wave.pushSamples (block.data(), 1024);
        }
    }

    void writePng (const juce::File& file, const juce::Image& image, bool& ok)
    {
        // juce::FileOutputStream writes at the end of an existing file, so the old picture is
        // removed first to keep the new PNG from being appended after it.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        // ok is placed last so the write still happens after an earlier failure, and once false it
        // stays false for the rest of the run.
        ok = stream.openedOk() && png.writeImageToStream (image, stream) && ok;
    }

    // Each of the three new widgets alone at the size the 150 % Dark editor gives it, over the
    // theme's own background colour: the wave display on every view, the ring at full level with
    // the Quarrow knob on top.
    void writeWidgetPictures (const juce::File& folder, SkinSet& skin, VelloranAudioProcessor& processor, bool& ok)
    {
        // A nonzero isLight selects the light prefix, matching the theme naming used in main.
        const auto prefix = juce::String ("widget_") + (skin.isLight != 0 ? "light_" : "dark_");
        const char* viewNames[] = { "wave", "spectrum", "memory" };

        for (int view = 0; view < 3; ++view)
        {
            // A fresh display for each view, fed the same samples, so the three pictures differ
            // only in the view.
            quarrow::WaveDisplay wave;
            wave.setSkin (&skin);
            feedWaveDisplay (wave);
            wave.view = view;
            wave.setSize (442, 128);
            writePng (folder.getChildFile (prefix + "wave_display_" + viewNames[view] + ".png"), wave.createComponentSnapshot (wave.getLocalBounds()), ok);
        }

        {
            // The ring fills the whole 357 by 355 picture; the knob is later centred at 178,177,
            // its middle.
            juce::Image image (juce::Image::ARGB, 357, 355, true);
            juce::Graphics g (image);
            g.fillAll (skin.backgroundColour());

            quarrow::LavaRing ring;
            ring.setSkin (&skin);
            settleRing (ring, 1.0f);
            paintChild (g, ring, { 0, 0, 357, 355 });

            // If the skin has no Quarrow knob, the picture holds the ring alone.
            if (const auto* entry = skin.currentSkin().findKnob ("quarrow"))
            {
                quarrow::BitmapKnob knob (true);
                knob.setSkin (&skin);
                knob.setKnobId ("quarrow");
                knob.setRange (0.0, 1.0);
                knob.setValue (0.72);
                // A square 1.4 times the knob's crop width; a crop 100 wide gives a 140 by 140
                // box.
                const auto size = juce::roundToInt (static_cast<float> (entry->crop.getWidth()) * 1.4f);
                paintChild (g, knob, juce::Rectangle<int> (size, size).withCentre ({ 178, 177 }));
            }

            writePng (folder.getChildFile (prefix + "ember_ring.png"), image, ok);
        }

        {
            quarrow::PresetBrowser bar (processor);
            bar.setSkin (&skin);
            bar.setSize (315, 50);
            juce::Image image (juce::Image::ARGB, 315, 50, true);
            juce::Graphics g (image);
            g.fillAll (skin.backgroundColour());
            // Painted straight into the picture, because the bar fills it exactly and needs no
            // offset or clip.
            bar.paintEntireComponent (g, false);
            writePng (folder.getChildFile (prefix + "preset_bar.png"), image, ok);
        }
    }

    juce::Image renderTheme (SkinSet& skin, VelloranAudioProcessor& processor, int width)
    {
        const auto& current = skin.currentSkin();
        const auto light = skin.isLight != 0;
        const auto layout = current.size.toFloat();
        // Height follows the layout's aspect ratio and is truncated; a 1400 by 700 layout at width
        // 1120 gives 560.
        const auto height = static_cast<int> (static_cast<double> (width) / (layout.getWidth() / juce::jmax (1.0f, layout.getHeight())));
        // The two factors are separate, so the truncated height cannot stretch the picture.
        const Scaler scale { static_cast<float> (width) / layout.getWidth(), static_cast<float> (height) / layout.getHeight() };

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (skin.backgroundColour());
        // Stretching the background to the whole picture lets every scaled widget box line up with
        // its artwork.
        g.drawImage (current.background, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), juce::RectanglePlacement::stretchToFit);

        const auto textColour = skin.textColour();
        // The i-th readout and proportion belong to the i-th id of SkinSet::knobOrder(). The
        // readouts are fixed text and are not computed from the proportions.
        const juce::StringArray values { "550 ms", "42.0 %", "63.0 %", "72.0 %", "5.2 kHz", "38.0 %", "46.0 %", "58.0 %", "6.2 s", "37.0 %", "54.0 %" };
        const float proportions[] = { 0.0f, 0.1f, 0.25f, 0.72f, 0.5f, 0.38f, 0.46f, 0.58f, 0.9f, 1.0f, 0.54f };

        // The ember ring sits behind everything, around the Quarrow knob.
        if (const auto* quarrowKnob = current.findKnob ("quarrow"))
        {
            const auto w = static_cast<float> (quarrowKnob->crop.getWidth());
            const auto h = static_cast<float> (quarrowKnob->crop.getHeight());
            quarrow::LavaRing ring;
            ring.setSkin (&skin);
            settleRing (ring, 1.0f);
            // A box 2.7 times the knob's crop, centred on the knob; a crop 100 wide gives a 270
            // wide box starting 135 left of the centre.
            paintChild (g, ring, scale ({ quarrowKnob->center.x - 1.35f * w, quarrowKnob->center.y - 1.35f * h, 2.7f * w, 2.7f * h }));
        }

        {
            quarrow::PresetBrowser bar (processor);
            bar.setSkin (&skin);
            paintChild (g, bar, scale (current.componentBounds ("preset_bar", {})));

            quarrow::WaveDisplay wave;
            wave.setSkin (&skin);
            feedWaveDisplay (wave);
            paintChild (g, wave, scale (current.componentBounds ("wave_display", {})));
        }

        // Knobs come after the ring, bar and wave display, so they are painted over them.
        for (int i = 0; i < SkinSet::knobOrder().size(); ++i)
        {
            const auto& id = SkinSet::knobOrder()[i];
            const auto* entry = current.findKnob (id);

            if (entry == nullptr)
                continue;

            const auto crop = entry->crop.toFloat();
            // Only the Quarrow knob is built with the true flag.
            quarrow::BitmapKnob knob (id == "quarrow");
            knob.setSkin (&skin);
            knob.setKnobId (id);
            knob.setRange (0.0, 1.0);
            knob.setValue (proportions[i]);
            // The knob box is the crop size centred on the layout centre, scaled last so rounding
            // happens once.
            paintChild (g, knob, scale ({ entry->center.x - crop.getWidth() / 2, entry->center.y - crop.getHeight() / 2, crop.getWidth(), crop.getHeight() }));

            g.setColour (textColour);
            g.setFont (compat::makeFont (13.0f, false));
            // Each readout is drawn right after its knob, so the text lies on top of the knob
            // image.
            g.drawText (values[i], scale (readoutRect (light, id, *entry)), juce::Justification::centred);
        }

        for (auto name : { "input_gain", "output_gain" })
        {
            quarrow::BitmapSlider slider;
            slider.setSkin (&skin);
            slider.setRange (-24.0, 24.0);
            // Input at 0 dB and output at -6 dB match the readout texts drawn below.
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
        // One meter is reused; its levels are set again before each paint, so each picture shows
        // only its own values.
        meter.setLevels (-6.0f, -12.0f, false, false);
        paintChild (g, meter, scale (current.componentBounds ("input_meter", {})));
        meter.setLevels (11.0f, -3.0f, true, false);
        paintChild (g, meter, scale (current.componentBounds ("output_meter", {})));

        quarrow::ModeSelector selector (&processor.parameterTree);
        selector.setSkin (&skin);
        paintChild (g, selector, scale (current.componentBounds ("mode_panel", {})));

        quarrow::BitmapButton button ("A / B");
        button.setSkin (&skin);
        // Toggled on without a notification, so no listener runs during the render.
        button.setToggleState (true, juce::dontSendNotification);
        paintChild (g, button, scale (current.componentBounds ("bypass", {})));

        // Information boxes, lamps and footer as the editor paints them.
        const auto drawInfoBox = [&] (juce::Rectangle<float> box, const juce::String& text)
        {
            // The box is given in layout coordinates, scaled to whole pixels, then turned back to
            // float for drawing.
            const auto b = scale (box).toFloat();
            g.setColour (light ? juce::Colour (0xF5EEE6DA) : juce::Colour (0xF5050403));
            g.fillRoundedRectangle (b, 2.0f);
            g.setColour (textColour);
            // The font is 0.58 of the box height, held between 9 and 13; a box 15 px high gives
            // 8.7, which rises to 9.
            g.setFont (compat::makeFont (juce::jlimit (9.0f, 13.0f, b.getHeight() * 0.58f), true));
            g.drawFittedText (text, juce::Rectangle<float> (b.getX() + 2, b.getY(), b.getWidth() - 4, b.getHeight()).toNearestInt(), juce::Justification::centred, 1);
        };

        // Light and dark layouts differ, so each box has its own coordinates per theme.
        drawInfoBox (light ? juce::Rectangle<float> (145, 505, 66, 25) : juce::Rectangle<float> (116, 456, 36, 15), "2x");
        drawInfoBox (light ? juce::Rectangle<float> (1334, 24, 98, 34) : juce::Rectangle<float> (1076, 31, 48, 18), "100 %");

        g.setColour (skin.highlightColour().withAlpha (0.95f));
        g.fillEllipse (scale (light ? juce::Rectangle<float> (1495, 520, 11, 11) : juce::Rectangle<float> (1158, 461, 9, 9)).toFloat());
        g.setColour (skin.highlightColour().withAlpha ((juce::uint8) 0xE6));
        g.fillEllipse (scale (light ? juce::Rectangle<float> (1168, 37, 7, 7) : juce::Rectangle<float> (906, 36, 6, 6)).toFloat());

        const auto footer = scale (light ? juce::Rectangle<float> (1030, 515, 330, 20) : juce::Rectangle<float> (820, 449, 260, 24));
        // The logo slot is 42 or 34 px, but never wider than the footer itself.
        const auto slot = juce::jmin (footer.getWidth(), light ? 42 : 34);
        // Inset by 2 px on each side. onlyReduceInSize keeps the logo from being enlarged beyond
        // its own pixels.
        g.drawImage (current.logo, juce::Rectangle<float> ((float) footer.getX() + 2, (float) footer.getY() + 2, (float) slot - 4, (float) footer.getHeight() - 4), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (skin.mutedColour().withAlpha ((juce::uint8) 0xD1));
        g.setFont (compat::makeFont (juce::jlimit (8.0f, 11.0f, footer.getHeight() * 0.6f), true));
        // The text begins just after the logo slot and is fitted onto one line.
        g.drawFittedText ("Brimvale 1.0.6  -  ostrandia.example", footer.getX() + slot + 2, footer.getY(), footer.getWidth() - slot - 4, footer.getHeight(), juce::Justification::centredLeft, 1);
        return image;
    }
} // namespace

int main (int argc, char** argv)
{
    // Declared first, so JUCE's GUI support is set up before any image, font or component is made
    // and is torn down after all of them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 2)
    {
        std::cerr << "usage: BrimvalePreview <output folder>\n";
        // Exit code 2 marks a usage error, apart from 1, which marks failed writes.
        return 2;
    }

    // A relative folder name is taken from the current working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    VelloranAudioProcessor processor;
    SkinSet skin;
    auto ok = true;

    for (auto theme : { 0, 1 })
    {
        // Theme 0 is written with the dark prefix and theme 1 with the light one.
        skin.setTheme (theme);

        // 840 is three quarters of 1120, hence the labels 100 and 75.
        for (auto [width, label] : { std::pair<int, const char*> { 1120, "100" }, { 840, "75" } })
        {
            writePng (folder.getChildFile (juce::String ("preview_") + (theme != 0 ? "light_" : "dark_") + label + ".png"), renderTheme (skin, processor, width), ok);
        }

        // Done after switching theme, so the widget pictures use this theme's skin.
        writeWidgetPictures (folder, skin, processor, ok);
    }

    return ok ? 0 : 1;
}
