/*
 * A three-tab display. Pushed samples fill a ring buffer, and every samplesPerSpectrum samples the
 * whole ring is windowed and transformed into a smoothed, dB-scaled spectrum. paint draws the
 * selected tab: the raw waveform, that spectrum, or a synthetic trace shaped by the four values
 * setVisualState stores. A click on one third of the width picks the tab. frameCounter, advanced
 * only by setVisualState, seeds the pseudo-random noise and scratches, so they change from one
 * update to the next but repaint identically within one. Colours come from the skin, or from a
 * fixed dark palette when no skin is set.
 */
#include "editor/wave_display.h"

#include "editor/juce_compat.h"

#include <cmath>

namespace quarrow
{
    namespace
    {
        // NaN compares false everywhere, so it would slip through a plain clamp.
        float unitOrZero (float value)
        {
            // value == value is false only for NaN; infinities clamp to 0 or 1.
            return value == value ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
        }

        std::uint32_t stepLcg (std::uint32_t value)
        {
            // Linear congruential step; unsigned arithmetic wraps modulo 2^32, which is defined
            // behaviour in C++.
            return value * 1664525u + 1013904223u;
        }

        struct Palette
        {
            bool light;
            juce::Colour highlight, muted, text, panel, plot, trace;
        };

        Palette paletteFor (const SkinSet* skin)
        {
            // With no skin the display draws as dark, using fixed colours.
            const auto light = skin != nullptr && skin->isLight != 0;

            if (skin == nullptr)
                return { false,
                    juce::Colour (255, 69, 0),
                    juce::Colour (128, 128, 128),
                    juce::Colours::white,
                    juce::Colour (10, 6, 4),
                    juce::Colour (5, 3, 2),
                    juce::Colour ((juce::uint8) 255, 107, 69, (juce::uint8) 235) };

            return { light,
                skin->highlightColour(),
                skin->mutedColour(),
                skin->textColour(),
                light ? juce::Colour (230, 216, 194) : juce::Colour (10, 6, 4),
                light ? juce::Colour (238, 228, 213) : juce::Colour (5, 3, 2),
                light ? juce::Colour ((juce::uint8) 74, 43, 32, (juce::uint8) 199)
                      : juce::Colour ((juce::uint8) 255, 107, 69, (juce::uint8) 235) };
        }

        juce::uint8 alphaByte (float fraction)
        {
            // Clamped so fractions outside 0 to 1 still fit a byte; for example, 0.5 gives 128.
            return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f));
        }
    } // namespace

    // A Hann window over the ring's length, normalised (true), which the magnitude scaling in
    // computeSpectrum counts on.
    WaveDisplay::WaveDisplay() :
        window (ringSize, juce::dsp::WindowingFunction<float>::hann, true)
    {
    }

    WaveDisplay::~WaveDisplay() = default;

    void WaveDisplay::setSkin (SkinSet* newSkin)
    {
        skin = newSkin;
    }

    void WaveDisplay::setVisualState (float newActivity, float newQuarrow, float newCollapse, float newErase)
    {
        activity = unitOrZero (newActivity);
        quarrowAmount = unitOrZero (newQuarrow);
        collapseAmount = unitOrZero (newCollapse);
        eraseAmount = unitOrZero (newErase);
        // frameCounter moves only here, so the synthetic trace and the scratches change only when
        // new state arrives.
        ++frameCounter;
        repaint();
    }

    void WaveDisplay::pushSamples (const float* newSamples, int count)
    {
        if (newSamples == nullptr || count <= 0)
            return;

        for (int i = 0; i < count; ++i)
        {
            // One non-finite sample would otherwise live on in the smoothed spectrum for good.
            const auto sample = newSamples[i];
            samples[(size_t) writePosition] = std::isfinite (sample) ? sample : 0.0f;
            writePosition = (writePosition + 1) % ringSize;
            // Capped at samplesPerSpectrum, so a push of many blocks still triggers a single
            // spectrum, taken from the newest ring contents.
            samplesSinceSpectrum = juce::jmin (samplesSinceSpectrum + 1, samplesPerSpectrum);
        }

        if (samplesSinceSpectrum >= samplesPerSpectrum)
        {
            computeSpectrum();
            samplesSinceSpectrum = 0;
        }
    }

    void WaveDisplay::computeSpectrum()
    {
        // Reading starts at writePosition, the oldest sample, so fftData holds the ring in time
        // order.
        for (int i = 0; i < ringSize; ++i)
            fftData[(size_t) i] = samples[(size_t) ((writePosition + i) % ringSize)];

        // Clears fftData past the ring, so values left over from the last transform do not feed
        // into this one.
        std::fill (fftData.begin() + ringSize, fftData.end(), 0.0f);
        window.multiplyWithWindowingTable (fftData.data(), (size_t) ringSize);
        fft.performFrequencyOnlyForwardTransform (fftData.data(), false);

        for (int i = 0; i < numBins; ++i)
        {
            // Scaled so that a full-scale sine on a bin centre reads 1 (0 dB).
            const auto magnitude = fftData[(size_t) i] / static_cast<float> (numBins);
            // For example, a magnitude of 0.01 gives -40 dB and a target of 0.5, 1 gives 0 dB and
            // a target of 1, and anything at or below 0.0001 gives -80 dB and 0.
            const auto levelDb = magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude), -80.0f) : -80.0f;
            const auto target = juce::jlimit (0.0f, 1.0f, (levelDb + 80.0f) * 0.0125f);
            // One-pole smoothing: each spectrum moves a bin 55% of the way to its target, so a bin
            // jumping from 0 to 1 reads 0.55, then 0.7975.
            spectrum[(size_t) i] = 0.45f * spectrum[(size_t) i] + 0.55f * target;
        }
    }

    int WaveDisplay::viewAt (int x, int width)
    {
        // jmax keeps the divisor at least 1 for widths under 3, and jlimit gives an uneven width's
        // spare pixels to the last tab. With width 100, the third is 33, so x = 99 gives 3,
        // clamped to 2.
        const auto third = juce::jmax (1, width / 3);
        return juce::jlimit (0, 2, x / third);
    }

    void WaveDisplay::mouseDown (const juce::MouseEvent& event)
    {
        view = viewAt (event.getPosition().x, getWidth());
        repaint();
    }

    void WaveDisplay::paint (juce::Graphics& g)
    {
        const auto colours = paletteFor (skin);
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());

        g.fillAll (colours.panel);

        // Tabs along the top; the selected one is lit and underlined.
        const auto tabHeight = juce::jmin (h, 28.0f);
        const auto tabWidth = juce::jmax (0.0f, w / 3.0f);
        const auto tabFill = colours.highlight.withAlpha (colours.light ? (juce::uint8) 46 : (juce::uint8) 71);
        static const char* const labels[] = { "WAVE", "SPECTRUM", "MEMORY" };
        g.setFont (compat::makeLegacyMetricsFont (10.5f, true));

        for (int i = 0; i < 3; ++i)
        {
            const auto x = static_cast<float> (i) * w / 3.0f;

            if (i == view)
            {
                // A 2-pixel underline sits at the bottom of the tab strip, and the label is
                // centred in the space above it.
                const auto bar = juce::jmin (tabHeight, 2.0f);
                g.setColour (tabFill);
                g.fillRect (juce::Rectangle<float> (x, tabHeight - bar, tabWidth, bar));
                g.setColour (colours.text);
                g.drawText (labels[i], juce::Rectangle<float> (x, 0.0f, tabWidth, tabHeight - bar), juce::Justification::centred, false);
            }
            else
            {
                g.setColour (colours.muted);
                g.drawText (labels[i], juce::Rectangle<float> (x, 0.0f, tabWidth, tabHeight), juce::Justification::centred, false);
            }
        }

        const auto left = 14.0f;
        // The plot is inset 14 pixels on each side and 12 above and below; jmax keeps its size
        // non-negative in a tiny component.
        const auto top = tabHeight + 12.0f;
        const auto plotWidth = juce::jmax (0.0f, w - 28.0f);
        const auto plotHeight = juce::jmax (0.0f, h - tabHeight - 24.0f);
        g.setColour (colours.plot);
        g.fillRect (juce::Rectangle<float> (left, top, plotWidth, plotHeight));

        if (plotWidth > 0.0f)
        {
            g.setColour (colours.muted.withAlpha ((juce::uint8) 41));

            // Six lines divide the plot into five equal bands.
            for (int j = 0; j <= 5; ++j)
                g.drawHorizontalLine (juce::roundToInt (top + static_cast<float> (j) * plotHeight / 5.0f), left, left + plotWidth);
        }

        const auto mid = top + plotHeight * 0.5f;
        juce::Path path;

        if (view == spectrumView)
        {
            const auto bottom = top + plotHeight;
            path.startNewSubPath (left, bottom);

            // A quadratic frequency axis gives the low end room; bin 0 (DC) is never drawn.
            for (int k = 0; k < numBins; ++k)
            {
                // For example, k = 256 gives t ≈ 0.501 and t·t·511 ≈ 128.3, so the middle of the
                // width shows bin 128.
                const auto t = static_cast<float> (k) / 511.0f;
                const auto bin = juce::jlimit (1, numBins - 1, static_cast<int> (t * t * 511.0f));
                // The 0.92 factor leaves headroom above a full-scale bin.
                path.lineTo (left + plotWidth * t, bottom - plotHeight * spectrum[(size_t) bin] * 0.92f);
            }

            // Closing down to the bottom edge turns the curve into a filled area.
            path.lineTo (left + plotWidth, bottom);
            path.closeSubPath();

            g.setColour (tabFill);
            g.fillPath (path);
            g.setColour (colours.trace);
            g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        else
        {
            if (view == waveView)
            {
                for (int k = 0; k < numBins; ++k)
                {
                    // Every second sample from the oldest onward, so numBins points span twice
                    // numBins samples. The 0.45 factor keeps full scale inside the plot.
                    const auto sample = juce::jlimit (-1.0f, 1.0f, samples[(size_t) ((writePosition + 2 * k) % ringSize)]);
                    const juce::Point<float> point (left + static_cast<float> (k) * plotWidth / 511.0f, mid - sample * plotHeight * 0.45f);

                    if (k == 0)
                        path.startNewSubPath (point);
                    else
                        path.lineTo (point);
                }
            }
            else
            {
                // Seeded from frameCounter, so one frame's noise is fixed and every repaint of
                // that frame matches.
                auto seed = frameCounter * 17u + 20817u;
                const auto frame = static_cast<float> (frameCounter);
                const auto amplitude = 0.35f + 1.15f * activity + 0.25f * quarrowAmount;
                const auto noiseDepth = 0.6f * (0.08f + 0.18f * collapseAmount + 0.08f * eraseAmount);

                for (int i = 0; i < 160; ++i)
                {
                    const auto t = static_cast<float> (i) / 159.0f;
                    seed = stepLcg (seed);
                    // The top 24 bits of the seed map onto -1 to 1: 0 gives -1 and 0xFFFFFF gives
                    // +1.
                    const auto noise = static_cast<float> (static_cast<double> (seed >> 8) / 8388607.5 - 1.0);
                    // Fourteen radians across the width is a little over two sine cycles, and the
                    // phase drifts by 0.025 radians per frame.
                    const auto wobble = std::sin (14.0f * t - 0.025f * frame) * (0.2f + 0.25f * quarrowAmount) + noise * noiseDepth;
                    const juce::Point<float> point (left + plotWidth * t, mid - plotHeight * amplitude * wobble * 0.45f);

                    if (i == 0)
                        path.startNewSubPath (point);
                    else
                        path.lineTo (point);
                }
            }

            // A wide, faint stroke under the thin trace gives it a glow.
            g.setColour (colours.highlight.withAlpha (colours.light ? (juce::uint8) 36 : (juce::uint8) 64));
            g.strokePath (path, juce::PathStrokeType (5.0f + 2.0f * quarrowAmount, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            g.setColour (colours.trace);
            g.strokePath (path, juce::PathStrokeType (1.3f + 1.2f * collapseAmount, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        // Erased memory shows as fine scratches over every view.
        if (eraseAmount > 0.2f)
        {
            // Alpha grows with eraseAmount; for example, dark with an erase of 1 gives 0.10 of
            // 255, byte 26.
            g.setColour (colours.text.withAlpha (alphaByte (eraseAmount * (colours.light ? 0.06f : 0.10f))));
            // A separate seed keeps the scratches from tracking the synthetic trace's noise.
            auto s = frameCounter * 23u + 41233u;

            for (int i = 0; i < 42; ++i)
            {
                s = stepLcg (s);
                // The low 16 bits place x across the plot; the next step sets a half-height
                // between 3% and 25% of the plot's height.
                const auto x = juce::roundToInt (left + plotWidth * static_cast<float> (s & 0xFFFFu) / 65535.0f);
                s = stepLcg (s);
                const auto halfHeight = plotHeight * (0.03f + 0.22f * static_cast<float> (s & 0xFFFFu) / 65535.0f);

                // A plot of zero height draws no scratches.
                if (halfHeight > 0.0f)
                    g.drawVerticalLine (x, mid - halfHeight, mid + halfHeight);
            }
        }
    }
} // namespace quarrow
