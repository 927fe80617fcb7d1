// The GIF writer on chart-like 1280×720 frames. bench_gif.sh makes the frames once as raw RGB, times
// this program writing them, and times ffmpeg's two-pass palette GIF on the same file.
//
//   bench_gif frames <raw file> <count>   writes <count> synthetic frames
//   bench_gif write <raw file> <gif file>  writes the frames as a GIF at 25 fps; prints the seconds
#include "video/gif_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int W = 1280;
constexpr int H = 720;
constexpr std::size_t FRAME_BYTES = std::size_t(W) * H * 3;
using Rgb = std::array<std::uint8_t, 3>;

struct Frame {
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(FRAME_BYTES);
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        x0 = std::clamp(x0, 0, W);
        x1 = std::clamp(x1, 0, W);
        y0 = std::clamp(y0, 0, H);
        y1 = std::clamp(y1, 0, H);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) std::copy(c.begin(), c.end(), rgb.begin() + (std::ptrdiff_t(y) * W + x) * 3);
    }
    // Anti-aliased "text": dark ink over the background, with the soft edges of real glyphs.
    void text(int x0, int y0, int width, int height, std::uint32_t seed, Rgb ink) {
        for (int y = std::max(0, y0); y < std::min(H, y0 + height); ++y) {
            for (int x = std::max(0, x0); x < std::min(W, x0 + width); ++x) {
                std::uint32_t h =
                    (std::uint32_t(x - x0) * 73856093u) ^ (std::uint32_t(y - y0) * 19349663u) ^ (seed * 83492791u);
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                const std::uint32_t roll = h % 10;
                if (roll < 5) continue;
                const int alpha = roll < 7 ? 255 : int((h >> 8) % 255);
                std::uint8_t* p = rgb.data() + (std::ptrdiff_t(y) * W + x) * 3;
                for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((ink[c] * alpha + p[c] * (255 - alpha) + 127) / 255);
            }
        }
    }
};

void draw(Frame& f, int n) {
    static const Rgb colours[] = {{220, 38, 38},  {37, 99, 235},  {22, 163, 74},  {234, 179, 8},   {147, 51, 234},
                                  {236, 72, 153}, {20, 184, 166}, {249, 115, 22}, {100, 116, 139}, {132, 204, 22}};
    f.fill(0, 0, W, H, {248, 250, 252});
    f.text(40, 24, 700, 36, 1, {15, 23, 42});  // title
    const double t = n / 25.0;
    // Bar lengths drift; the order follows them, each bar gliding towards its rank's row.
    std::array<double, 10> length{};
    for (int i = 0; i < 10; ++i) length[std::size_t(i)] = 300 + 500 * (0.5 + 0.5 * std::sin(t * (0.3 + 0.05 * i) + i));
    for (int i = 0; i < 10; ++i) {
        int rank = 0;
        for (int j = 0; j < 10; ++j) rank += length[std::size_t(j)] > length[std::size_t(i)];
        const int y = 100 + rank * 56;
        const int end = 330 + int(length[std::size_t(i)]);
        f.text(40, y + 12, 260, 24, 100 + std::uint32_t(i), {30, 30, 30});  // label
        f.fill(330, y, end, y + 46, colours[i]);
        f.text(end + 10, y + 12, 90, 24, std::uint32_t(n * 16 + i), {30, 30, 30});  // value, new every frame
    }
    f.text(40, 680, 400, 20, 7, {71, 85, 105});                              // source line
    f.text(1040, 680, 200, 20, 1000 + std::uint32_t(n), {71, 85, 105});      // frame number
    f.text(900 + int(100 * std::sin(t)), 620, 300, 22, 9, {148, 163, 184});  // watermark, moving
}

int usage() {
    std::cerr << "bench_gif frames <raw file> <count> | bench_gif write <raw file> <gif file>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string mode = argv[1];
    if (mode == "frames") {
        int count = 0;
        const std::string text = argv[3];
        std::from_chars(text.data(), text.data() + text.size(), count);
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out) return 1;
        Frame frame;
        for (int n = 0; n < count; ++n) {
            draw(frame, n);
            if (std::fwrite(frame.rgb.data(), 1, FRAME_BYTES, out) != FRAME_BYTES) return 1;
        }
        return std::fclose(out) == 0 ? 0 : 1;
    }
    if (mode != "write") return usage();
    const auto start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(argv[2], "rb");
    if (!in) return 1;
    std::vector<std::uint8_t> rgb(FRAME_BYTES);
    brivano::video::GifWriter writer(argv[3], W, H);
    int frames = 0;
    while (std::fread(rgb.data(), 1, FRAME_BYTES, in) == FRAME_BYTES) {
        writer.add_frame(rgb.data(), std::size_t(W) * 3, 4);
        ++frames;
    }
    writer.finish();
    std::fclose(in);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char count[16];
    const auto count_end = std::to_chars(count, count + sizeof count, frames).ptr;
    char time[32];
    const auto time_end = std::to_chars(time, time + sizeof time, seconds, std::chars_format::fixed, 3).ptr;
    std::cout << "frames=" << std::string(count, count_end) << " seconds=" << std::string(time, time_end) << "\n";
    return 0;
}
