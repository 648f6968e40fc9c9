// Draws the window's banner (resources/TitleBar.png): 770 × 50 pixels on a plain dark strip, two
// small square marks in the window's knob and button colours, and the product's name in capital
// letters made of stroked lines and arcs. No font is involved, so the picture does not depend on
// the fonts a machine has; the test next to this file regenerates it and compares it byte for
// byte with the committed one.
//
// Usage: TitleBarGenerator <output PNG>

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
constexpr int width = 770;
constexpr int height = 50;
const juce::Colour background (0xff262a31);
const juce::Colour lettering (0xfff3f4f6);
const juce::Colour firstMark (0xff0071e7);  // the knobs' blue
const juce::Colour secondMark (0xffffa500); // the orange of buttons that are on

constexpr float markSize = 12.0f;
constexpr float letterTop = 12.0f;
constexpr float letterHeight = 26.0f;
constexpr float letterWidth = 18.0f;
constexpr float letterGap = 9.0f;
constexpr float firstLetterX = 56.0f;
constexpr float strokeWidth = 3.6f;
constexpr float pi = juce::MathConstants<float>::pi;

using juce::Path;

void line (Path& p, float x0, float y0, float x1, float y1)
{
    p.startNewSubPath (x0, y0);
    p.lineTo (x1, y1);
}

// Each letter fills the box (x, top, w, h). Angles of arcs run clockwise from 12 o'clock.
Path letterQ (float x, float top, float w, float h)
{
    Path p;
    p.addEllipse (x, top, w + 4.0f, h);
    line (p, x + w * 0.62f, top + h * 0.68f, x + w + 5.0f, top + h + 2.0f);
    return p;
}

Path letterU (float x, float top, float w, float h)
{
    Path p;
    const float r = w / 2.0f;
    p.startNewSubPath (x, top);
    p.lineTo (x, top + h - r);
    p.addCentredArc (x + r, top + h - r, r, r, 0.0f, 1.5f * pi, 0.5f * pi);
    p.lineTo (x + w, top);
    return p;
}

Path letterO (float x, float top, float w, float h)
{
    Path p;
    p.addEllipse (x, top, w + 4.0f, h);
    return p;
}

Path letterR (float x, float top, float w, float h)
{
    Path p;
    const float bowl = h * 0.5f;
    const float straight = w * 0.5f;
    p.startNewSubPath (x, top + h);
    p.lineTo (x, top);
    p.lineTo (x + straight, top);
    p.addCentredArc (x + straight, top + bowl / 2.0f, w - straight, bowl / 2.0f, 0.0f, 0.0f, pi);
    p.lineTo (x, top + bowl);
    line (p, x + straight, top + bowl, x + w, top + h);
    return p;
}

Path letterV (float x, float top, float w, float h)
{
    Path p;
    p.startNewSubPath (x, top);
    p.lineTo (x + w / 2.0f, top + h);
    p.lineTo (x + w, top);
    return p;
}

Path letterA (float x, float top, float w, float h)
{
    Path p;
    p.startNewSubPath (x, top + h);
    p.lineTo (x + w / 2.0f, top);
    p.lineTo (x + w, top + h);
    line (p, x + w * 0.24f, top + h * 0.64f, x + w * 0.76f, top + h * 0.64f);
    return p;
}

Path letterN (float x, float top, float w, float h)
{
    Path p;
    p.startNewSubPath (x, top + h);
    p.lineTo (x, top);
    p.lineTo (x + w, top + h);
    p.lineTo (x + w, top);
    return p;
}

Path letterE (float x, float top, float w, float h)
{
    Path p;
    p.startNewSubPath (x + w, top);
    p.lineTo (x, top);
    p.lineTo (x, top + h);
    p.lineTo (x + w, top + h);
    line (p, x, top + h / 2.0f, x + w * 0.8f, top + h / 2.0f);
    return p;
}

juce::Image drawBanner()
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (firstMark);
    g.fillRect (juce::Rectangle<float> (16.0f, 11.0f, markSize, markSize));
    g.setColour (secondMark);
    g.fillRect (juce::Rectangle<float> (30.0f, 25.0f, markSize, markSize));

    using LetterMaker = Path (*) (float, float, float, float);
    const LetterMaker letters[] = { letterQ, letterU, letterO, letterR, letterV, letterA, letterN, letterE };
    const juce::PathStrokeType stroke (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    g.setColour (lettering);
    float x = firstLetterX;

    for (auto* make : letters)
    {
        g.strokePath (make (x, letterTop, letterWidth, letterHeight), stroke);
        x += letterWidth + letterGap;
    }

    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output PNG>\n", argv[0]);
        return 2;
    }

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    output.deleteFile();
    juce::FileOutputStream out (output);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (drawBanner(), out))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    return 0;
}
