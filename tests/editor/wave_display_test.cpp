/*
 * Tests quarrow::WaveDisplay: which view a click selects, how pushSamples fills the 1024-sample
 * ring and recomputes the spectrum, how setVisualState clamps its inputs and advances the frame
 * counter, and what paint draws in each view and theme. Pictures come from paintRecorded, which
 * paints into a transparent image and logs the solid fills, so a test can scan pixels or count
 * fills of one colour. The Display fixture owns a display sized 315 by 128 unless a size is given.
 */
#include "editor/wave_display.h"
#include "tests/editor/recording_renderer.h"
#include "tests/editor/widget_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // A sine with 64 cycles in 1024 samples sits exactly on the centre of bin 64, so its energy
    // lands in that bin.
    constexpr int binUnderTest = 64;

    // A full-scale sine whose frequency sits exactly on one bin centre of the 1024-point transform.
    std::vector<float> binCentreSine (int count, int offset = 0)
    {
        std::vector<float> samples ((size_t) count);

        for (int i = 0; i < count; ++i)
            samples[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * binUnderTest * static_cast<float> (offset + i) / 1024.0f);

        return samples;
    }

    // Rows in which some pixel of the plot's inner columns differs from the plot background.
    std::vector<int> rowsWithTrace (const juce::Image& image, int firstRow, int lastRow, juce::Colour plotBackground)
    {
        std::vector<int> rows;

        // The 40 columns at each side are skipped, and only the red channel is compared, with a
        // tolerance of 30, to find rows where something was drawn over the plot background.
        for (int y = firstRow; y <= lastRow; ++y)
            for (int x = 40; x < image.getWidth() - 40; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (std::abs (pixel.getRed() - plotBackground.getRed()) > 30)
                {
                    rows.push_back (y);
                    break;
                }
            }

        return rows;
    }

    struct Display
    {
        Display (int width = 315, int height = 128)
        {
            display.setBounds (0, 0, width, height);
        }

        juce::Image paint() { return paintRecorded (display).image; }

        quarrow::WaveDisplay display;
    };
} // namespace

TEST (WaveDisplayTest, ClickSelectsTheViewByThirdsOfTheWidth)
{
    struct Case
    {
        int width, x, view;
    };

    // Views are width / 3 pixels wide in integer arithmetic. At 315 the borders fall at 105 and
    // 210. At width 5 each third is one pixel, so x 0, 1, 2 and 4 select 0, 1, 2 and 2. x beyond
    // either edge selects the nearest view, and a zero-width display stays on view 0.
    const Case cases[] = {
        { 315, 0, 0 },
        { 315, 104, 0 },
        { 315, 105, 1 },
        { 315, 209, 1 },
        { 315, 210, 2 },
        { 315, 314, 2 },
        { 315, 500, 2 },
        { 315, -3, 0 },
        { 5, 0, 0 },
        { 5, 1, 1 },
        { 5, 2, 2 },
        { 5, 4, 2 },
        { 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        Display fixture (c.width, 128);
        // The view starts on a value other than the expected one, so a click that changes nothing
        // fails the case.
        fixture.display.view = c.x == 0 ? 2 : 0;
        fixture.display.mouseDown (pressAt (fixture.display, c.x, 5));
        EXPECT_EQ (fixture.display.view, c.view) << "width " << c.width << " x " << c.x;
    }
}

TEST (WaveDisplayTest, BinCentreSineConvergesTowardsFullScale)
{
    quarrow::WaveDisplay display;
    // Each 1024-sample block moves the spectrum 55% of the remaining way to full scale: 0.55, then
    // 0.55 + 0.45 × 0.55 = 0.7975, then 0.908875, that is 1 − 0.45^n after n computations.
    const float expected[] = { 0.55f, 0.7975f, 0.908875f, 1.0f - std::pow (0.45f, 4.0f) };

    for (int computation = 0; computation < 4; ++computation)
    {
        const auto samples = binCentreSine (1024, computation * 1024);
        display.pushSamples (samples.data(), (int) samples.size());
        EXPECT_NEAR (display.spectrum[binUnderTest], expected[computation], 2.0e-3f) << computation;
    }

    // Far from the tone only the window's leakage floor remains.
    EXPECT_LT (display.spectrum[binUnderTest + 40], 0.1f);
    EXPECT_LT (display.spectrum[binUnderTest - 40], 0.1f);
}

TEST (WaveDisplayTest, SpectrumIsComputedOnceEnoughSamplesHaveArrived)
{
    quarrow::WaveDisplay display;
    const auto sine = binCentreSine (300);

    // Null, empty and negative pushes change nothing at all.
    display.pushSamples (nullptr, 100);
    display.pushSamples (sine.data(), 0);
    display.pushSamples (sine.data(), -5);
    EXPECT_EQ (display.writePosition, 0);
    EXPECT_EQ (display.samplesSinceSpectrum, 0);

    // After 200 pending samples there is still no spectrum, and the third push of 100 triggers one
    // and resets the count. So the trigger lies above 200 and at most 300 samples.
    display.pushSamples (sine.data(), 100);
    display.pushSamples (sine.data() + 100, 100);
    EXPECT_EQ (display.spectrum[binUnderTest], 0.0f);
    EXPECT_EQ (display.samplesSinceSpectrum, 200);

    display.pushSamples (sine.data() + 200, 100);
    EXPECT_GT (display.spectrum[binUnderTest], 0.1f);
    EXPECT_EQ (display.samplesSinceSpectrum, 0);
    EXPECT_EQ (display.writePosition, 300);

    // A batch longer than the ring keeps only the newest samples and still computes once.
    const auto longBatch = binCentreSine (1500);
    display.pushSamples (longBatch.data(), 1500);
    // The write position wraps to (300 + 1500) % 1024 = 776. Adding 1023 modulo 1024 steps back
    // one slot without going negative, and that slot must hold the batch's last sample.
    EXPECT_EQ (display.writePosition, (300 + 1500) % 1024);
    EXPECT_EQ (display.samples[(size_t) ((display.writePosition + 1023) % 1024)], longBatch.back());
}

TEST (WaveDisplayTest, NonFiniteSamplesAreStoredAsZeroAndTheSpectrumRecovers)
{
    quarrow::WaveDisplay display;
    auto samples = binCentreSine (1024);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[500] = std::numeric_limits<float>::infinity();
    samples[900] = -std::numeric_limits<float>::infinity();
    display.pushSamples (samples.data(), 1024);

    EXPECT_EQ (display.samples[10], 0.0f);
    EXPECT_EQ (display.samples[500], 0.0f);
    EXPECT_EQ (display.samples[900], 0.0f);

    for (const auto level : display.spectrum)
        ASSERT_TRUE (std::isfinite (level));

    const std::vector<float> silence (1024, 0.0f);

    // A spectrum moving 55% towards zero per block falls below 1e-3 within thirty silent blocks,
    // which shows that no NaN or infinity is stuck in it.
    for (int i = 0; i < 30; ++i)
        display.pushSamples (silence.data(), 1024);

    for (const auto level : display.spectrum)
        ASSERT_LT (level, 1.0e-3f);
}

TEST (WaveDisplayTest, VisualStateIsLimitedToUnitRangeAndEachCallMovesOneFrame)
{
    quarrow::WaveDisplay display;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Values below 0 or NaN become 0, values above 1 become 1, infinity gives 1 and minus infinity
    // gives 0. The two calls leave frameCounter at 3.
    display.setVisualState (-0.5f, 3.0f, nan, 0.4f);
    EXPECT_EQ (display.activity, 0.0f);
    EXPECT_EQ (display.quarrowAmount, 1.0f);
    EXPECT_EQ (display.collapseAmount, 0.0f);
    EXPECT_EQ (display.eraseAmount, 0.4f);
    display.setVisualState (inf, -inf, 0.25f, nan);
    EXPECT_EQ (display.activity, 1.0f);
    EXPECT_EQ (display.quarrowAmount, 0.0f);
    EXPECT_EQ (display.collapseAmount, 0.25f);
    EXPECT_EQ (display.eraseAmount, 0.0f);
    EXPECT_EQ (display.frameCounter, 3u);

    // The counter wraps like any unsigned 32-bit value and the trace still draws.
    Display fixture;
    fixture.display.view = quarrow::WaveDisplay::memoryView;
    // From the largest 32-bit value, one call wraps the counter to 0. The memory view must still
    // draw fills in (255, 107, 69).
    fixture.display.frameCounter = 0xFFFFFFFFu;
    fixture.display.setVisualState (0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (fixture.display.frameCounter, 0u);
    EXPECT_FALSE (paintRecorded (fixture.display).fillsInColour (juce::Colour (255, 107, 69)).empty());
}

TEST (WaveDisplayTest, WaveViewIsFlatForSilenceAndClipsLoudSamplesAtFullHeight)
{
    // 128 high: tabs 28, plot from y 40, 76 high, mid at 78; full scale sits 34.2 pixels above mid.
    const auto plot = juce::Colour (5, 3, 2);
    const auto paintWith = [] (float value)
    {
        Display fixture;
        const std::vector<float> samples (1024, value);
        fixture.display.pushSamples (samples.data(), 1024);
        return fixture.paint();
    };

    // A silent trace lies on the mid line at y 78, so every touched row must fall between 74 and
    // 82.
    const auto silent = rowsWithTrace (paintWith (0.0f), 41, 119, plot);
    ASSERT_FALSE (silent.empty());
    EXPECT_GE (silent.front(), 74);
    EXPECT_LE (silent.back(), 82);

    const auto full = paintWith (1.0f);
    const auto rows = rowsWithTrace (full, 41, 119, plot);
    ASSERT_FALSE (rows.empty());
    // Full scale sits 34.2 pixels above 78, about y 43.8, so the trace rows must fall between 40
    // and 48 and above the silent ones.
    EXPECT_GE (rows.front(), 40);
    EXPECT_LE (rows.back(), 48);
    EXPECT_LT (rows.back(), silent.front());
    // Samples beyond ±1 are clipped: 2 draws the same picture as 1, and −2 the same as −1.
    EXPECT_TRUE (sameImage (paintWith (2.0f), full));
    EXPECT_TRUE (sameImage (paintWith (-2.0f), paintWith (-1.0f)));
}

TEST (WaveDisplayTest, SpectrumOfSilenceHasNoHeight)
{
    Display fixture;
    fixture.display.view = quarrow::WaveDisplay::spectrumView;
    const std::vector<float> silence (1024, 0.0f);
    fixture.display.pushSamples (silence.data(), 1024);
    // Only rows 41 to 115 are scanned, and silence must touch no row above 114.
    const auto rows = rowsWithTrace (fixture.paint(), 41, 115, juce::Colour (5, 3, 2));
    ASSERT_FALSE (rows.empty());
    EXPECT_GE (rows.front(), 114); // only the stroke along the bottom edge at y 116
}

TEST (WaveDisplayTest, SpecksAppearOnlyAboveAnEraseOfOneFifth)
{
    const auto paintAtErase = [] (int view, float erase)
    {
        Display fixture;
        fixture.display.view = view;
        fixture.display.setVisualState (0.4f, 0.3f, 0.2f, erase);
        fixture.display.eraseAmount = erase; // MEMORY's noise also follows erase; keep the trace equal
        return paintRecorded (fixture.display);
    };

    // A speck is a solid white rectangle fill one pixel wide and more than one pixel tall. Erase 0
    // and 0.2 give none, and 0.21 gives 42 in each of the three views.
    for (const auto view : { 0, 1, 2 })
    {
        const auto text = juce::Colours::white;
        const auto thinVertical = [] (const RecordingRenderer::Fill& fill)
        { return ! fill.isPath && fill.bounds.getWidth() == 1.0f && fill.bounds.getHeight() > 1.0f; };
        const auto countSpecks = [&] (const RecordedPaint& painted)
        {
            const auto fills = painted.fillsInColour (text);
            return std::count_if (fills.begin(), fills.end(), thinVertical);
        };

        EXPECT_EQ (countSpecks (paintAtErase (view, 0.0f)), 0) << view;
        EXPECT_EQ (countSpecks (paintAtErase (view, 0.2f)), 0) << view;

        const auto scratched = paintAtErase (view, 0.21f);
        EXPECT_EQ (countSpecks (scratched), 42) << view;

        for (const auto& fill : scratched.fillsInColour (text))
            if (thinVertical (fill))
            {
                EXPECT_GE (fill.bounds.getX(), 14.0f);
                // Specks stay 14 pixels from each side, with one pixel allowed for their width:
                // the right edge is at most 315 − 14 + 1 = 302.
                EXPECT_LE (fill.bounds.getRight(), 315.0f - 14.0f + 1.0f);
                EXPECT_EQ (fill.colour.getAlpha(), 5); // 0.21 x 0.10 x 255, rounded
            }
    }
}

TEST (WaveDisplayTest, SameFrameDrawsTheSamePictureAndEachStateMovesIt)
{
    Display fixture;
    fixture.display.view = quarrow::WaveDisplay::memoryView;
    fixture.display.setVisualState (0.6f, 0.7f, 0.4f, 0.6f);
    const auto first = fixture.paint();
    // Painting twice without a state change must give identical pictures, so paint alone moves
    // nothing.
    EXPECT_TRUE (sameImage (first, fixture.paint()));

    fixture.display.setVisualState (0.6f, 0.7f, 0.4f, 0.6f);
    // Another call with the same values still advances the frame and changes the picture, so the
    // motion follows the frame counter.
    EXPECT_FALSE (sameImage (first, fixture.paint()));
}

TEST (WaveDisplayTest, OnlyTheSelectedTabIsLitAndUnderlined)
{
    SkinSet skins;

    for (const auto theme : { 0, 1 })
    {
        skins.setTheme (theme);

        for (int view = 0; view < 3; ++view)
        {
            Display fixture;
            fixture.display.setSkin (&skins);
            fixture.display.view = view;
            const auto painted = paintRecorded (fixture.display);

            for (int tab = 0; tab < 3; ++tab)
            {
                // At width 315 each tab is 105 pixels wide. Rows 0 to 25 hold its caption, and row
                // 27, the underline row, is compared with the panel pixel at row 35 straight below
                // it.
                const auto left = tab * 105;
                auto textPixels = 0;
                auto mutedPixels = 0;

                for (int y = 0; y < 26; ++y)
                    for (int x = left; x < left + 105; ++x)
                    {
                        const auto pixel = painted.image.getPixelAt (x, y);
                        textPixels += pixel == skins.textColour() ? 1 : 0;
                        mutedPixels += pixel == skins.mutedColour() ? 1 : 0;
                    }

                const auto underline = painted.image.getPixelAt (left + 52, 27);
                const auto panel = painted.image.getPixelAt (left + 52, 35);
                // Colours are matched exactly: the selected tab alone uses the text colour, and
                // only the other tabs use the muted colour.
                EXPECT_EQ (textPixels > 0, tab == view) << theme << view << tab;
                EXPECT_EQ (mutedPixels > 0, tab != view) << theme << view << tab;
                EXPECT_EQ (underline != panel, tab == view) << theme << view << tab;
            }
        }
    }
}

TEST (WaveDisplayTest, BackgroundsFollowTheThemeAndTinyPanelsStillFillThemselves)
{
    SkinSet skins;
    struct Case
    {
        int theme; // -1: no skin set
        juce::Colour panel, plot;
    };

    // Without a skin set the display uses the same panel and plot colours as the dark theme. Light
    // has its own colours.
    const Case cases[] = {
        { -1, juce::Colour (10, 6, 4), juce::Colour (5, 3, 2) },
        { 0, juce::Colour (10, 6, 4), juce::Colour (5, 3, 2) },
        { 1, juce::Colour (230, 216, 194), juce::Colour (238, 228, 213) },
    };

    for (const auto& c : cases)
    {
        if (c.theme >= 0)
            skins.setTheme (c.theme);

        for (const auto& [width, height] : { std::pair { 315, 128 }, std::pair { 20, 10 }, std::pair { 3, 2 } })
            for (int view = 0; view < 3; ++view)
            {
                Display fixture (width, height);
                fixture.display.setSkin (c.theme >= 0 ? &skins : nullptr);
                fixture.display.view = view;
                fixture.display.setVisualState (1.0f, 1.0f, 1.0f, 1.0f);
                const auto image = fixture.paint();

                // Every pixel must be opaque, even at 20 by 10 and 3 by 2, so the background fills
                // the whole area however small it is.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << width << "x" << height;

                if (width == 315)
                {
                    // (2, 126) lies on the panel below the plot, and (20, 45) lies inside the
                    // plot, which starts at y 40 when the display is 128 high.
                    EXPECT_EQ (image.getPixelAt (2, 126), c.panel) << c.theme;
                    EXPECT_EQ (image.getPixelAt (20, 45), c.plot) << c.theme;
                }
            }
    }
}
