// The plug-in's window in a Windows host. The plug-in draws into a child window of its own, which a
// snapshot of the host's component does not see: the picture is taken from the screen instead.

#include "host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
/** The screen's pixels within an area. */
juce::Image captureScreen (juce::Rectangle<int> area)
{
    const int width = area.getWidth(), height = area.getHeight();
    juce::Image image (juce::Image::RGB, width, height, true);

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    HBITMAP bitmap = CreateCompatibleBitmap (screen, width, height);
    auto* previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, width, height, screen, area.getX(), area.getY(), SRCCOPY);
    SelectObject (memory, previous);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<juce::uint8> pixels ((size_t) (width * height * 4));

    if (GetDIBits (memory, bitmap, 0, (UINT) height, pixels.data(), &info, DIB_RGB_COLORS) == height)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = pixels.data() + 4 * (y * width + x); // blue, green, red, unused
                image.setPixelAt (x, y, juce::Colour (p[2], p[1], p[0]));
            }

    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}
} // namespace

TEST (WindowsEditor, OpensAtItsSizeAndShowsTheBanner)
{
    auto plugin = loadPlugin (Format::vst3);
    ASSERT_NE (plugin, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 770);
    EXPECT_EQ (editor->getHeight(), 470);

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The banner's lettering and marks, left of the preset controls, pixel for pixel as drawn, once
    // the window has been painted (on a busy machine that takes a while).
    const auto banner = juce::ImageFileFormat::loadFrom (juce::File (QUORVANE_SOURCE_DIR "/resources/TitleBar.png"));
    ASSERT_TRUE (banner.isValid());
    auto differingFromBanner = [&banner] (const juce::Image& picture)
    {
        int differing = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 485; ++x)
                differing +=
                    picture.getPixelAt (x, y).getARGB() == banner.getPixelAt (x, y).withAlpha (1.0f).getARGB() ? 0 : 1;
        return differing;
    };

    juce::Image picture;
    int differing = -1;
    for (int attempt = 0; attempt < 60 && differing != 0; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        picture = captureScreen (editor->getScreenBounds());
        differing = differingFromBanner (picture);
    }

    const auto file = juce::File (QUORVANE_PICTURE_DIR).getChildFile ("windows-editor.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    EXPECT_EQ (differing, 0) << "pixels of the banner differ in " << file.getFullPathName();

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
}
