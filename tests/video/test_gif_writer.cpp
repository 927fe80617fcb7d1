/*
 * Writes small synthetic frames through GifWriter, reads the files back with giflib and compares
 * what a player would show with what went in. The helper write() feeds the frames in order and
 * finishes the file; decode() paints each stored image onto one running canvas and keeps a copy
 * after each, along with delay, position and control data. Tests then compare pixels, delays and
 * changed rectangles. The writer's order of calls matters too: construct, add frames, finish once,
 * after which further calls throw, while a writer destroyed before finish leaves a file that
 * decode() rejects.
 */
#include "video/gif_writer.h"

#include "core/error.h"
#include "runtime/messages.h"
#include "support/temp_dir.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace brivano::video {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb RED{220, 38, 38};
constexpr Rgb BLUE{37, 99, 235};

// Tightly packed RGB picture, used both as test input and as decoded canvas. Coordinates are not
// range-checked, so callers must stay inside width and height.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows width·3 bytes apart

    // The widening to size_t comes before the multiplication, so the byte count is not computed in
    // int.
    Image(int w, int h, Rgb fill) : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3) {
        for (std::size_t i = 0; i < rgb.size(); i += 3) std::copy(fill.begin(), fill.end(), rgb.begin() + long(i));
    }
    Rgb at(int x, int y) const {
        // Row first, then column, three bytes a pixel: (50, 20) in an image 160 wide starts at
        // byte (20 · 160 + 50) · 3 = 9750.
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    void set(int x, int y, Rgb c) {
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        std::copy(c.begin(), c.end(), rgb.begin() + long(i));
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {  // inclusive corners
        // Both ends are painted: columns 10 to 60 and rows 10 to 30 make 51 by 21 pixels.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
};

// A chart-like frame: white, a red bar ending at `bar_end`, a blue bar, and a row of
// anti-aliased "text" (greys between black and white).
Image chart(int bar_end) {
    // `bar_end` must stay below 160. It is the sole difference between two charts, which lets the
    // tests predict the changed rectangle exactly.
    Image image(160, 90, WHITE);
    image.fill(10, 10, bar_end, 30, RED);
    image.fill(10, 40, 100, 60, BLUE);
    for (int x = 10; x < 150; ++x) {
        // 37 shares no factor with 256, so the 140 columns get 140 different greys. With white,
        // red and blue that stays well below 256 colours.
        const auto grey = static_cast<std::uint8_t>((x * 37) % 256);
        image.fill(x, 70, x, 75, {grey, grey, grey});
    }
    return image;
}

// Far more than 256 colours, with a flat red bar across the middle.
Image gradient(int shift) {
    // Red and green together differ at each position, so the background alone would need 32768
    // colours. `shift` changes the red channel across the whole background and leaves the flat bar
    // as it is.
    Image image(256, 128, WHITE);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            image.set(x, y,
                      {static_cast<std::uint8_t>((x + shift) % 256), static_cast<std::uint8_t>(y * 2),
                       static_cast<std::uint8_t>((x + y) % 256)});
    image.fill(40, 50, 200, 70, RED);
    return image;
}

// What a player shows after each frame, and how the file describes the frames.
struct Decoded {
    // The four vectors run in parallel: entry i of each belongs to stored image i.
    int width = 0;
    int height = 0;
    std::vector<Image> shown;
    std::vector<int> delays;
    std::vector<GifImageDesc> descriptions;
    std::vector<GraphicsControlBlock> controls;
    bool application_extension = false;
};

// Throws std::runtime_error for a file that giflib cannot read through to its end; the test of the
// unfinished writer depends on that.
Decoded decode(const std::filesystem::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) throw std::runtime_error("cannot open GIF");
    if (DGifSlurp(gif) != GIF_OK) {
        // Releases the giflib handle first, since the throw leaves no later chance to close it.
        DGifCloseFile(gif, &error);
        throw std::runtime_error("cannot read GIF");
    }
    Decoded decoded;
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    // A loop count is stored in an application extension. giflib attaches extensions to the image
    // that follows them and keeps trailing ones on the file, so both places are scanned.
    auto scan = [&decoded](int count, const ExtensionBlock* blocks) {
        for (int i = 0; i < count; ++i)
            if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE) decoded.application_extension = true;
    };
    scan(gif->ExtensionBlockCount, gif->ExtensionBlocks);
    // One canvas for the whole file, not cleared between images. That matches the disposal mode
    // DISPOSE_DO_NOT; decoding a file with another mode would need extra steps here.
    Image canvas(gif->SWidth, gif->SHeight, {0, 0, 0});
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        scan(image.ExtensionBlockCount, image.ExtensionBlocks);
        GraphicsControlBlock control{};
        // Zero would name a real palette entry. NO_TRANSPARENT_COLOR lies outside the index range,
        // so no pixel is skipped for an image without transparency.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // An image's own palette takes precedence over the one shared by the file.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (map == nullptr) throw std::runtime_error("frame without colours");
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // A transparent pixel leaves the canvas as the earlier images painted it.
                if (index == control.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                canvas.set(d.Left + x, d.Top + y, {c.Red, c.Green, c.Blue});
            }
        }
        decoded.shown.push_back(canvas);
        decoded.delays.push_back(control.DelayTime);
        // The copy still holds giflib's ColorMap pointer, which is freed by the close below. Read
        // just the position and size from it afterwards.
        decoded.descriptions.push_back(d);
        decoded.controls.push_back(control);
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// Needs at least one frame, all of the first one's size, and a delay in centiseconds for each.
void write(const std::filesystem::path& path, const std::vector<const Image*>& frames, const std::vector<int>& delays,
           std::size_t padding = 0) {
    GifWriter writer(path, frames.front()->width, frames.front()->height);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Image& frame = *frames[i];
        // Rows further apart than the image is wide, as in a scanline-aligned canvas.
        const std::size_t stride = std::size_t(frame.width) * 3 + padding;
        // The filler byte 0xAB makes a wrong stride visible: with 5 bytes of padding a row of 160
        // pixels takes 485 bytes, and a writer assuming 480 would mix filler into the picture.
        std::vector<std::uint8_t> padded(stride * std::size_t(frame.height), 0xAB);
        for (int y = 0; y < frame.height; ++y)
            std::copy_n(frame.rgb.begin() + long(y) * frame.width * 3, frame.width * 3,
                        padded.begin() + long(std::size_t(y) * stride));
        // `padded` lives for one pass of the loop, so the writer must not need the pointer after
        // add_frame returns.
        writer.add_frame(padded.data(), stride, delays[i]);
    }
    writer.finish();
}

TEST(GifWriter, FlatColourFramesPlayOnceWithTheirDelaysAndExactColours) {
    test::TempDir dir;
    const Image a = chart(60), b = chart(90), c = chart(40);
    write(dir / "chart.gif", {&a, &b, &c}, {4, 4, 5}, 5);

    const Decoded gif = decode(dir / "chart.gif");
    EXPECT_EQ(gif.width, 160);
    EXPECT_EQ(gif.height, 90);
    EXPECT_EQ(gif.delays, (std::vector<int>{4, 4, 5}));
    EXPECT_FALSE(gif.application_extension) << "a loop count makes the GIF repeat";
    ASSERT_EQ(gif.shown.size(), 3u);
    // Fewer than 256 colours: every pixel of every frame comes back as it was.
    EXPECT_EQ(gif.shown[0].rgb, a.rgb);
    EXPECT_EQ(gif.shown[1].rgb, b.rgb);
    EXPECT_EQ(gif.shown[2].rgb, c.rgb);
    EXPECT_EQ(gif.shown[1].at(50, 20), RED);
    // Later images cover just a part of the screen, so the earlier picture has to stay in place
    // beneath them.
    for (const GraphicsControlBlock& control : gif.controls) EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
}

TEST(GifWriter, LaterFramesCoverOnlyWhatChanged) {
    test::TempDir dir;
    const Image a = chart(60), b = chart(70), c = chart(30);
    write(dir / "grow.gif", {&a, &b, &c}, {4, 4, 4});

    const Decoded gif = decode(dir / "grow.gif");
    ASSERT_EQ(gif.descriptions.size(), 3u);
    const auto box = [](const GifImageDesc& d) { return std::array<int, 4>{d.Left, d.Top, d.Width, d.Height}; };
    EXPECT_EQ(box(gif.descriptions[0]), (std::array<int, 4>{0, 0, 160, 90}));
    EXPECT_EQ(gif.controls[0].TransparentColor, NO_TRANSPARENT_COLOR);
    // The bar grew by columns 61 … 70 of rows 10 … 30, then shrank back to column 30.
    EXPECT_EQ(box(gif.descriptions[1]), (std::array<int, 4>{61, 10, 10, 21}));
    // Measured against the frame before, whose bar ended at 70: columns 31 to 70 are 40 wide.
    // Against the first frame it would be 30.
    EXPECT_EQ(box(gif.descriptions[2]), (std::array<int, 4>{31, 10, 40, 21}));
    // All 10 by 21 pixels of this box turn from white to red, yet a transparent index is expected
    // even so.
    EXPECT_NE(gif.controls[1].TransparentColor, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(gif.shown[1].rgb, b.rgb);
    EXPECT_EQ(gif.shown[2].rgb, c.rgb);
}

// Equal neighbours merge by adding their delays: 4 + 4 = 8 and 5 + 4 + 4 = 13. In the second case
// 65000 + 1000 = 66000 is above the limit, so both images stay. The total playing time is kept
// either way.
TEST(GifWriter, UnchangedFramesLengthenTheFrameBefore) {
    const Image a = chart(60), b = chart(80);
    struct Case {
        const char* name;
        std::vector<const Image*> frames;
        std::vector<int> delays;
        std::vector<int> written_delays;
        std::vector<const Image*> shown;
    };
    const Case cases[] = {
        {"end pause", {&a, &a, &b, &b, &b}, {4, 4, 5, 4, 4}, {8, 13}, {&a, &b}},
        // A delay holds at most 65535 cs: the rest goes to a frame that changes nothing.
        {"longer than a delay can hold", {&a, &a, &b}, {65000, 1000, 4}, {65000, 1000, 4}, {&a, &a, &b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // write() copies each frame into a fresh buffer, so repeats must be recognised by their
        // pixels and not by their address.
        write(dir / "pause.gif", c.frames, c.delays);
        const Decoded gif = decode(dir / "pause.gif");
        EXPECT_EQ(gif.delays, c.written_delays);
        ASSERT_EQ(gif.shown.size(), c.shown.size());
        for (std::size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(gif.shown[i].rgb, c.shown[i]->rgb) << "frame " << i;
    }
}

TEST(GifWriter, ManyColoursStayCloseAndFlatColoursExact) {
    test::TempDir dir;
    const Image a = gradient(0), b = gradient(7);
    write(dir / "gradient.gif", {&a, &b}, {4, 4});

    const Decoded gif = decode(dir / "gradient.gif");
    ASSERT_EQ(gif.shown.size(), 2u);
    const Image* inputs[] = {&a, &b};
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        const Image& in = *inputs[f];
        // The second picture is the canvas after both images, so an error left over from the first
        // would count here as well.
        const Image& out = gif.shown[std::size_t(f)];
        double total = 0;
        int worst = 0;
        for (std::size_t i = 0; i < in.rgb.size(); ++i) {
            const int error = std::abs(int(in.rgb[i]) - int(out.rgb[i]));
            total += error;
            worst = std::max(worst, error);
        }
        // About 3.5 on average and 18 at worst; a fixed 3-3-2 palette would be off by 12 on average,
        // and rare colours left at their box's mean by far more than 32.
        EXPECT_LT(total / double(in.rgb.size()), 5.0);
        EXPECT_LT(worst, 32);
        EXPECT_EQ(out.at(120, 60), RED);
        // The bar's top-left corner: a flat colour has to stay exact right up to its edge.
        EXPECT_EQ(out.at(40, 50), RED);
    }
}

TEST(GifWriter, FailuresNameTheReasonInGerman) {
    test::TempDir dir;
    const Image frame = chart(60);

    const std::filesystem::path missing = dir / "fehlt" / "video.gif";
    try {
        // The constructor itself must fail, before a frame is added.
        GifWriter writer(missing, 160, 90);
        FAIL() << "no error for a missing folder";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.what(), std::string(GIF_WRITE_FAILED) + runtime::os_failure_text(ENOENT, missing));
        EXPECT_EQ(error.kind(), core::ErrorKind::NotFound);
    }

    // A full disk shows at the latest when the file is closed.
    if (std::filesystem::exists("/dev/full")) {
        // Linux's /dev/full rejects writes with ENOSPC. The calls share one try block because
        // buffering decides which of them reports it.
        try {
            GifWriter writer("/dev/full", 160, 90);
            writer.add_frame(frame.rgb.data(), 160 * 3, 4);
            writer.finish();
            FAIL() << "no error for a full disk";
        } catch (const core::Error& error) {
            EXPECT_EQ(error.what(), std::string(GIF_WRITE_FAILED) + runtime::os_failure_text(ENOSPC, "/dev/full"));
            EXPECT_EQ(error.kind(), core::ErrorKind::NoSpace);
        }
    }

    GifWriter finished(dir / "fertig.gif", 160, 90);
    finished.add_frame(frame.rgb.data(), 160 * 3, 4);
    finished.finish();
    // finish is final: adding a frame and finishing again both throw, rather than touching the
    // closed file.
    EXPECT_THROW(finished.add_frame(frame.rgb.data(), 160 * 3, 4), core::Error);
    EXPECT_THROW(finished.finish(), core::Error);
}

TEST(GifWriter, DroppedUnfinishedLeavesNoPlayableFile) {
    test::TempDir dir;
    const Image frame = chart(60);
    {
        // The inner block ends the writer's life without finish, so the file is left on disk but
        // incomplete.
        GifWriter writer(dir / "halb.gif", 160, 90);
        writer.add_frame(frame.rgb.data(), 160 * 3, 4);
        writer.add_frame(chart(70).rgb.data(), 160 * 3, 4);
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "halb.gif"));
    EXPECT_THROW(decode(dir / "halb.gif"), std::runtime_error);
}

}  // namespace
}  // namespace brivano::video
