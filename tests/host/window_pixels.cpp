#include "window_pixels.h"

// After JUCE's headers: Xlib's macros would clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // A connection of the test's own: JUCE's is private to it, and the plug-in has its own too.
    Display* display()
    {
        static Display* const connection = XOpenDisplay (nullptr);
        return connection;
    }

    int channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        auto shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        return (int) (((pixel & mask) >> shift) * 255 / (mask >> shift));
    }

    // The test's windows, and the plug-in's on a connection of its own, come and go while this
    // looks at them: a window gone by the time it is asked about is an error to be ignored here,
    // not a reason for Xlib to end the process.
    struct IgnoringXErrors
    {
        IgnoringXErrors()
        {
            XSync (display(), False);
            previous = XSetErrorHandler ([] (Display*, XErrorEvent*)
                { return 0; });
        }

        ~IgnoringXErrors()
        {
            XSync (display(), False);
            XSetErrorHandler (previous);
        }

        XErrorHandler previous = nullptr;
    };

    // Whether a window stacked above the top-level window, a menu or box the test opened, lies
    // over the area (in root coordinates). Without a window manager every desktop window is a
    // child of the root.
    bool coveredByAnotherWindow (::Window topLevel, juce::Rectangle<int> area)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display(), DefaultRootWindow (display()), &root, &parent, &children, &count) == 0)
            return true;

        auto above = false, covered = false;

        // Bottom to top.
        for (unsigned int i = 0; i < count && ! covered; ++i)
        {
            if (children[i] == topLevel)
            {
                above = true;
                continue;
            }

            XWindowAttributes attributes;
            if (above && XGetWindowAttributes (display(), children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                covered = area.intersects (juce::Rectangle<int> (attributes.x, attributes.y, attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width));
        }

        if (children != nullptr)
            XFree (children);

        return covered || ! above;
    }
} // namespace

juce::Image grabWindowPixels (juce::Component& window, juce::Rectangle<int> area)
{
    auto* peer = window.getPeer();

    if (peer == nullptr || display() == nullptr || area.isEmpty() || ! window.getLocalBounds().contains (area))
        return {};

    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const IgnoringXErrors ignoringErrors;

    if (coveredByAnotherWindow (handle, area + window.getScreenPosition()))
        return {};

    auto* image = XGetImage (display(), handle, area.getX(), area.getY(), (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    juce::Image pixels (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            pixels.setPixelAt (x, y, juce::Colour ((juce::uint8) channel (pixel, image->red_mask), (juce::uint8) channel (pixel, image->green_mask), (juce::uint8) channel (pixel, image->blue_mask)));
        }

    XDestroyImage (image);
    return pixels;
}
