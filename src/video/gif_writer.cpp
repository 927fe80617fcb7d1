/*
 * Encodes RGB frames as an animated GIF through giflib, giving each frame its own colour table and
 * cutting frames after the first to the rectangle that changed. add_frame compares the input with
 * a copy of the previous frame, counts the colours of the changed pixels, keeps the heavy ones
 * exactly and reduces the rest by median cut. The resulting indices wait in State as the pending
 * frame, so that repeats of it only lengthen its delay; the next differing frame or finish writes
 * it out. Frames come first and finish once at the end: after finish or a failed write both calls
 * throw.
 */
#include "video/gif_writer.h"

#include "core/error.h"
#include "core/messages.h"
#include "video/plain/video_messages.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace brivano::video {
namespace {

// Colours packed as 0xRRGGBB.
inline std::uint32_t pack(const std::uint8_t* pixel) {
    return (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
}
// `c` is 0 for red, 1 for green and 2 for blue, which shifts by 16, 8 and 0 bits.
inline int channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFFu); }

// The distinct colours of a frame with their pixel counts and, once the palette is chosen, their
// palette index: an open-addressing table reused from frame to frame, so that a chart frame with a
// few hundred colours costs no allocation.
class ColourCounts {
public:
    // Starts with 2^12 = 4096 slots, enough for 2048 colours before the first growth.
    ColourCounts() { rehash(12); }

    // Counts one more pixel of `rgb`; returns its slot.
    std::uint32_t add(std::uint32_t rgb) {
        std::uint32_t slot = find(rgb);
        if (keys_[slot] == EMPTY) {
            // The table stays at most half full, so the probing in find always meets an empty slot
            // and ends. With 4096 slots the 2049th colour doubles the table. Growing moves every
            // colour, so slots returned earlier are stale and this colour's slot is looked up
            // again.
            if ((used_.size() + 1) * 2 > keys_.size()) {
                rehash(bits_ + 1);
                slot = find(rgb);
            }
            keys_[slot] = rgb;
            // clear leaves old counts behind, so a slot taken again starts from zero here.
            counts_[slot] = 0;
            used_.push_back(slot);
        }
        ++counts_[slot];
        return slot;
    }

    // One more pixel of the colour in `slot`, for runs of one colour.
    void bump(std::uint32_t slot) { ++counts_[slot]; }

    // The slot of a colour that was added.
    std::uint32_t find(std::uint32_t rgb) const {
        // The top bits_ bits of the 32-bit product choose the first slot: with 12 bits, colour 1
        // gives 0x9E3779B1 >> 20 = 0x9E3. From there the search steps on, wrapping at the end, to
        // the colour or to the empty slot where it would go, which is how add recognises a new
        // colour.
        std::uint32_t slot = (rgb * 0x9E3779B1u) >> (32 - bits_);
        while (keys_[slot] != EMPTY && keys_[slot] != rgb) slot = (slot + 1) & mask_;
        return slot;
    }

    // Empties only the occupied slots, so the cost follows the last frame's colours and not the
    // table's size. The table keeps the size it has grown to.
    void clear() {
        for (std::uint32_t slot : used_) keys_[slot] = EMPTY;
        used_.clear();
    }

    // The occupied slots in the order their colours were first added, an order that rehash keeps.
    const std::vector<std::uint32_t>& used() const { return used_; }
    std::uint32_t key(std::uint32_t slot) const { return keys_[slot]; }
    std::uint32_t count(std::uint32_t slot) const { return counts_[slot]; }
    std::uint8_t index(std::uint32_t slot) const { return index_[slot]; }
    void set_index(std::uint32_t slot, std::uint8_t index) { index_[slot] = index; }

private:
    // No colour has bits above the lowest 24.
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;

    // Counts move along with their colours but palette indices are reset to 0, so set_index may
    // only be used once all colours of a frame have been added.
    void rehash(std::uint32_t bits) {
        std::vector<std::uint32_t> old_keys = std::move(keys_);
        std::vector<std::uint32_t> old_counts = std::move(counts_);
        std::vector<std::uint32_t> old_used = std::move(used_);
        bits_ = bits;
        mask_ = (std::uint32_t{1} << bits) - 1;
        keys_.assign(std::size_t{1} << bits, EMPTY);
        counts_.assign(keys_.size(), 0);
        index_.assign(keys_.size(), 0);
        used_.clear();
        used_.reserve(old_used.size());
        for (std::uint32_t slot : old_used) {
            const std::uint32_t fresh = find(old_keys[slot]);
            keys_[fresh] = old_keys[slot];
            counts_[fresh] = old_counts[slot];
            used_.push_back(fresh);
        }
    }

    // keys_, counts_ and index_ run in parallel, one entry per slot; a count or index means
    // something only where the key is not EMPTY.
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint8_t> index_;
    std::vector<std::uint32_t> used_;
    // The table has 2^bits_ slots, and mask_ is that number less one, for the wrap-around.
    std::uint32_t bits_ = 0;
    std::uint32_t mask_ = 0;
};

// A table entry copied out for sorting. `slot` leads back to the table to store the palette index,
// and holds as long as no further colour is added.
struct Colour {
    std::uint32_t rgb;
    std::uint32_t count;
    std::uint32_t slot;
};

// At most this many colours per frame; the 256th index is the transparent one.
constexpr int MAX_COLOURS = 255;
// Colours covering at least 1/512 of the changed pixels are kept exactly, up to this many: a chart's
// backgrounds, bars and text cores must come back with their own values, not a box average.
constexpr int MAX_EXACT = 128;
// With all 921,600 pixels of a 1280×720 frame changed, a colour needs 1,800 of them (1,800 · 512 =
// 921,600).
constexpr std::uint64_t EXACT_SHARE = 512;

// `size` is both the number of colours and the next free index. Entries beyond it stay black and
// pad the table to a power of two when it is written.
struct Palette {
    std::array<GifColorType, 256> colours{};
    int size = 0;

    // Returns the index of the new entry. There is no bounds check: encode stays within
    // MAX_COLOURS.
    std::uint8_t add(std::uint64_t r, std::uint64_t g, std::uint64_t b) {
        colours[static_cast<std::size_t>(size)] = {static_cast<GifByteType>(r), static_cast<GifByteType>(g),
                                                   static_cast<GifByteType>(b)};
        return static_cast<std::uint8_t>(size++);
    }
};

// Median cut over `colours` into at most `wanted` boxes; each colour gets the index of its box's
// weighted mean. Boxes are split where they weigh most times their widest extent, at the weighted
// median, so that a heavy colour ends alone in its box and keeps its value.
void median_cut(std::vector<Colour>& colours, int wanted, Palette& palette, ColourCounts& table) {
    // A half-open range of `colours`. The boxes together cover the whole vector without overlap,
    // so sorting inside one box leaves the others alone.
    struct Box {
        std::size_t begin;
        std::size_t end;
        std::uint64_t weight = 0;
        int axis = 0;
        int extent = 0;
    };
    auto measure = [&colours](Box& box) {
        std::array<int, 3> low{255, 255, 255};
        std::array<int, 3> high{0, 0, 0};
        box.weight = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            box.weight += colours[i].count;
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], channel(colours[i].rgb, c));
                high[c] = std::max(high[c], channel(colours[i].rgb, c));
            }
        }
        // Starting below zero makes the first axis tried (green) win even when all extents are 0,
        // as in a box of one colour. The order is green, blue, red, and only a strictly larger
        // extent replaces the choice.
        box.extent = -1;
        for (int c = 0; c < 3; ++c) {
            // Green first on ties: the eye tells green steps apart best.
            const int axis = (c + 1) % 3;
            if (high[axis] - low[axis] > box.extent) {
                box.extent = high[axis] - low[axis];
                box.axis = axis;
            }
        }
    };

    std::vector<Box> boxes;
    // Without colours the only box would weigh nothing, and the mean below would divide by zero.
    if (colours.empty() || wanted <= 0) return;
    boxes.push_back({0, colours.size()});
    measure(boxes.back());
    while (static_cast<int>(boxes.size()) < wanted) {
        Box* widest = nullptr;
        std::uint64_t best = 0;
        for (Box& box : boxes) {
            const std::uint64_t score = box.weight * static_cast<std::uint64_t>(box.extent);
            // A box of one colour cannot be split. Colours are distinct, so a box of two or more
            // has an extent of at least 1 and a score above zero. The first box with the highest
            // score wins.
            if (box.end - box.begin >= 2 && score >= best && (widest == nullptr || score > best)) {
                best = score;
                widest = &box;
            }
        }
        // Every box is down to one colour: all of them fit and keep their exact values.
        if (widest == nullptr) break;
        const int axis = widest->axis;
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(widest->begin),
                  colours.begin() + static_cast<std::ptrdiff_t>(widest->end), [axis](const Colour& a, const Colour& b) {
                      const int ca = channel(a.rgb, axis);
                      const int cb = channel(b.rgb, axis);
                      // The tie-break on the whole colour makes the order total, so equal frames
                      // give equal palettes whatever the sort does with ties.
                      return ca != cb ? ca < cb : a.rgb < b.rgb;
                  });
        std::uint64_t running = 0;
        std::size_t split = widest->begin;
        // Stops at the last colour at the latest, so both halves keep at least one. With counts 1,
        // 1, 8 (weight 10) the running sums 1 and 2 stay below half, and the split falls before
        // the third colour, which ends alone.
        while (split < widest->end - 1) {
            running += colours[split].count;
            ++split;
            if (running * 2 >= widest->weight) break;
        }
        Box upper{split, widest->end};
        widest->end = split;
        measure(*widest);
        measure(upper);
        // Must come last: adding to the vector may move its boxes, and `widest` would then point
        // to freed memory.
        boxes.push_back(upper);
    }
    for (const Box& box : boxes) {
        std::uint64_t r = 0, g = 0, b = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            r += std::uint64_t{colours[i].count} * static_cast<std::uint64_t>(channel(colours[i].rgb, 0));
            g += std::uint64_t{colours[i].count} * static_cast<std::uint64_t>(channel(colours[i].rgb, 1));
            b += std::uint64_t{colours[i].count} * static_cast<std::uint64_t>(channel(colours[i].rgb, 2));
        }
        // Adding w / 2 rounds to the nearest value: three pixels of 10 and one of 20 sum to 50,
        // and (50 + 2) / 4 = 13. A box of one colour returns exactly that colour. Each counted
        // colour has at least one pixel, so w is not zero.
        const std::uint64_t w = box.weight;
        const std::uint8_t index = palette.add((r + w / 2) / w, (g + w / 2) / w, (b + w / 2) / w);
        for (std::size_t i = box.begin; i < box.end; ++i) table.set_index(colours[i].slot, index);
    }
}

// Squared distance in RGB, at most 3 · 255² = 195,075; it is only compared, so no root is needed.
int distance(std::uint32_t rgb, const GifColorType& entry) {
    const int dr = channel(rgb, 0) - entry.Red;
    const int dg = channel(rgb, 1) - entry.Green;
    const int db = channel(rgb, 2) - entry.Blue;
    return dr * dr + dg * dg + db * db;
}

// A rare colour in a wide box can lie far from the box's mean; it takes the nearest palette
// colour instead when that is closer. The nearest colour is looked up per cell of a 32×32×32 grid
// (for the cell's centre), so that a frame of a million colours costs no more than 32,768 searches.
class NearestCells {
public:
    // Needed before each new palette, since the cells hold indices into the last one, and before
    // the first use, since a zero-filled cell would read as index 0.
    void reset() { cells_.fill(UNKNOWN); }

    std::uint8_t better(std::uint32_t rgb, std::uint8_t box_index, const Palette& palette) {
        // Joins the top five bits of each channel: 0x123456 has 2, 6 and 10 there, giving cell
        // 2·1024 + 6·32 + 10 = 2250.
        const std::uint32_t cell = ((rgb >> 9) & 0x7C00u) | ((rgb >> 6) & 0x03E0u) | ((rgb >> 3) & 0x001Fu);
        if (cells_[cell] == UNKNOWN) {
            // The middle of the cell, the same for all its colours: 0x123456 gives 0x143454. The
            // cached answer therefore does not depend on which colour of the cell came first.
            const std::uint32_t centre = ((rgb & 0xF8F8F8u) | 0x040404u);
            int best = 0;
            int best_distance = distance(centre, palette.colours[0]);
            for (int i = 1; i < palette.size; ++i) {
                const int d = distance(centre, palette.colours[std::size_t(i)]);
                if (d < best_distance) {
                    best = i;
                    best_distance = d;
                }
            }
            cells_[cell] = static_cast<std::uint16_t>(best);
        }
        // The cell's entry is nearest to the centre, not necessarily to this colour, so the real
        // distances decide; on a tie the box's own index stays.
        const auto nearest = static_cast<std::uint8_t>(cells_[cell]);
        return distance(rgb, palette.colours[nearest]) < distance(rgb, palette.colours[box_index]) ? nearest
                                                                                                   : box_index;
    }

private:
    static constexpr std::uint16_t UNKNOWN = 0xFFFF;
    std::array<std::uint16_t, 32 * 32 * 32> cells_{};
};

// In pixels from the frame's top left corner. A default Rect is empty, which changed_rect returns
// for an identical frame.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A frame encoded into indices, held back until the next frame shows whether it changes anything.
struct PendingFrame {
    bool present = false;
    Rect rect;
    Palette palette;
    // Either NO_TRANSPARENT_COLOR or the index right after the palette's colours.
    int transparent = NO_TRANSPARENT_COLOR;
    // Row after row of the rectangle, without padding.
    std::vector<GifPixelType> indices;
    int delay_cs = 0;
};

// A GIF frame stores its delay in 16 bits, in hundredths of a second: about 10 minutes 55 seconds
// at most.
constexpr int MAX_DELAY_CS = 0xFFFF;

std::FILE* open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
    // Paths are wide strings on Windows, so names outside the current code page open as well.
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

// Owns the file and the giflib handle. giflib keeps a pointer to this object for write_out, so it
// must stay at one address: it cannot be copied and lives behind state_.
struct GifWriter::State {
    std::filesystem::path path;
    int width = 0;
    int height = 0;
    std::FILE* file = nullptr;
    GifFileType* gif = nullptr;
    // The system's reason for the first failed write; giflib reports only its own error code, so
    // it is kept here for fail and finish.
    int write_errno = 0;
    // Set when the writer is dropped unfinished: the trailer giflib writes on closing is discarded.
    bool abandoned = false;
    bool finished = false;
    bool failed = false;

    std::vector<std::uint8_t> previous;  // the last frame's input, width·3 bytes a row
    bool has_previous = false;
    PendingFrame pending;
    ColourCounts counts;
    std::vector<Colour> distinct;
    NearestCells nearest;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Also runs when the constructor failed half-way.
    ~State() {
        // The handle goes first because closing it still writes through write_out, which uses this
        // object; `abandoned` makes those bytes vanish while giflib believes them written.
        if (gif != nullptr) {
            abandoned = true;
            int error = 0;
            EGifCloseFile(gif, &error);
        }
        if (file != nullptr) std::fclose(file);
    }

    // The callback through which giflib writes; any result other than `length` counts as a
    // failure. After one failed write the later ones are refused, so nothing follows the gap and
    // the first reason is kept.
    static int write_out(GifFileType* gif, const GifByteType* data, int length) {
        auto* state = static_cast<State*>(gif->UserData);
        if (state->abandoned) return length;
        if (state->write_errno != 0) return 0;
        errno = 0;
        if (std::fwrite(data, 1, static_cast<std::size_t>(length), state->file) != static_cast<std::size_t>(length)) {
            // fwrite need not set errno, so a failure without a reason is reported as EIO.
            state->write_errno = errno != 0 ? errno : EIO;
            return 0;
        }
        return length;
    }

    [[noreturn]] void fail_errno(int errnum) {
        failed = true;
        throw core::Error(std::string(messages::GIF_WRITE_FAILED) + runtime::os_failure_text(errnum, path),
                          core::error_kind_for(errnum));
    }

    [[noreturn]] void fail(int gif_error) {
        // A failed write is what made giflib fail, so its reason takes precedence over giflib's
        // code.
        if (write_errno != 0) fail_errno(write_errno);
        failed = true;
        if (gif_error == E_GIF_ERR_NOT_ENOUGH_MEM) {
            throw core::Error(std::string(messages::GIF_WRITE_FAILED) + core::OUT_OF_MEMORY_MESSAGE,
                              core::ErrorKind::TooLarge);
        }
        throw core::Error(messages::gif_library_error(gif_error, path.string()), core::ErrorKind::Internal);
    }

    void check(int result) {
        if (result == GIF_ERROR) fail(gif->Error);
    }

    // The bounding box of the pixels that differ from the previous frame.
    Rect changed_rect(const std::uint8_t* rgb, std::size_t stride) const {
        // Only the pixel bytes of a row are compared; any padding up to `stride` is ignored.
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
        int top = -1, bottom = -1, left = width, right = -1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* now = rgb + static_cast<std::size_t>(y) * stride;
            const std::uint8_t* before = previous.data() + static_cast<std::size_t>(y) * row_bytes;
            if (std::memcmp(now, before, row_bytes) == 0) continue;
            if (top < 0) top = y;
            bottom = y;
            // The two searches need no bounds because the rows are known to differ. Byte positions
            // become pixels by dividing by 3: a first difference at byte 7 is in pixel 2.
            std::size_t first = 0;
            while (now[first] == before[first]) ++first;
            std::size_t last = row_bytes - 1;
            while (now[last] == before[last]) --last;
            left = std::min(left, static_cast<int>(first / 3));
            right = std::max(right, static_cast<int>(last / 3));
        }
        if (top < 0) return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Chooses the colours of the rectangle's changed pixels and turns it into indices.
    void encode(const std::uint8_t* rgb, std::size_t stride, Rect rect, bool transparent_unchanged) {
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
        // On the first frame the flag is false; otherwise its black pixels would match the
        // zero-filled `previous` and be left out.
        auto unchanged = [&](const std::uint8_t* pixel, int x, int y) {
            const std::uint8_t* before = previous.data() + static_cast<std::size_t>(y) * row_bytes + std::size_t(x) * 3;
            return transparent_unchanged && pixel[0] == before[0] && pixel[1] == before[1] && pixel[2] == before[2];
        };

        counts.clear();
        std::uint64_t changed = 0;
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * stride;
            // No packed colour has this value, so the first pixel of a row is always looked up.
            // Runs of one colour then skip the table.
            std::uint32_t last_rgb = 0xFFFFFFFFu;
            std::uint32_t last_slot = 0;
            for (int x = rect.left; x < rect.left + rect.width; ++x) {
                const std::uint8_t* pixel = row + std::size_t(x) * 3;
                if (unchanged(pixel, x, y)) continue;
                ++changed;
                const std::uint32_t colour = pack(pixel);
                if (colour == last_rgb) {
                    counts.bump(last_slot);
                    continue;
                }
                last_slot = counts.add(colour);
                last_rgb = colour;
            }
        }

        PendingFrame& frame = pending;
        frame.palette = Palette{};
        distinct.clear();
        // From here on no colour is added, so the slots stay valid until the indices are read back
        // below.
        for (std::uint32_t slot : counts.used()) distinct.push_back({counts.key(slot), counts.count(slot), slot});
        // The heaviest colours keep their exact value.
        std::sort(distinct.begin(), distinct.end(), [](const Colour& a, const Colour& b) {
            return a.count != b.count ? a.count > b.count : a.rgb < b.rgb;
        });
        std::size_t exact = 0;
        // The list is sorted by weight, so the first colour that is too light ends the search.
        // When no more than 512 pixels changed, even a single pixel qualifies and only MAX_EXACT
        // limits the number.
        while (exact < distinct.size() && exact < MAX_EXACT &&
               std::uint64_t{distinct[exact].count} * EXACT_SHARE >= changed) {
            const std::uint32_t colour = distinct[exact].rgb;
            counts.set_index(distinct[exact].slot,
                             frame.palette.add(channel(colour, 0), channel(colour, 1), channel(colour, 2)));
            ++exact;
        }
        distinct.erase(distinct.begin(), distinct.begin() + static_cast<std::ptrdiff_t>(exact));
        const int exact_colours = frame.palette.size;
        // Between 127 and 255 entries are left for the remaining colours.
        median_cut(distinct, MAX_COLOURS - exact_colours, frame.palette, counts);
        // Colours that did not end alone in a box.
        if (frame.palette.size - exact_colours < static_cast<int>(distinct.size())) {
            // Fewer new entries than colours means that some share a box mean. The search covers
            // the exact colours too, so a rare shade may take one of those.
            nearest.reset();
            for (const Colour& colour : distinct) {
                counts.set_index(colour.slot, nearest.better(colour.rgb, counts.index(colour.slot), frame.palette));
            }
        }

        frame.transparent = transparent_unchanged ? frame.palette.size : NO_TRANSPARENT_COLOR;
        // At most 255, so it fits a byte; used only when unchanged pixels are skipped.
        const auto transparent_index = static_cast<GifPixelType>(frame.palette.size);
        frame.rect = rect;
        frame.indices.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
        GifPixelType* out = frame.indices.data();
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * stride;
            std::uint32_t last_rgb = 0xFFFFFFFFu;
            GifPixelType last_index = 0;
            for (int x = rect.left; x < rect.left + rect.width; ++x) {
                const std::uint8_t* pixel = row + std::size_t(x) * 3;
                if (unchanged(pixel, x, y)) {
                    *out++ = transparent_index;
                    continue;
                }
                const std::uint32_t colour = pack(pixel);
                if (colour != last_rgb) {
                    // Every pixel that gets here was counted in the first pass, so find returns
                    // its own slot.
                    last_index = counts.index(counts.find(colour));
                    last_rgb = colour;
                }
                *out++ = last_index;
            }
        }
        // The delay is not set here; add_frame stores it right after.
        frame.present = true;
    }

    // A frame that changes nothing and only takes time: one transparent pixel.
    void hold(int delay_cs) {
        // Overwrites the pending frame, so flush must have run before. Index 0 is a black filler,
        // and the single pixel has index 1, the transparent one, so the picture stays as it is.
        pending.present = true;
        pending.rect = {0, 0, 1, 1};
        pending.palette = Palette{};
        pending.palette.add(0, 0, 0);
        pending.transparent = 1;
        pending.indices.assign(1, 1);
        pending.delay_cs = delay_cs;
    }

    // Writes the pending frame in the order the format needs: the graphics control extension,
    // which applies to the next image, then the image's description with its colour table, then
    // its rows.
    void flush() {
        if (!pending.present) return;
        pending.present = false;
        GraphicsControlBlock control{};
        // Each frame only paints its changed pixels over the one before.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = pending.delay_cs;
        control.TransparentColor = pending.transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));

        const int entries = pending.palette.size + (pending.transparent != NO_TRANSPARENT_COLOR ? 1 : 0);
        // Colour tables have 2, 4, 8 up to 256 entries: five colours and the transparent index
        // make 6, so 3 bits and a table of 8. A single colour still takes 1 bit.
        int bits = 1;
        while ((1 << bits) < entries) ++bits;
        ColorMapObject map{};
        map.ColorCount = 1 << bits;
        map.BitsPerPixel = bits;
        map.SortFlag = false;
        map.Colors = pending.palette.colours.data();
        const Rect& rect = pending.rect;
        // `false` means not interlaced, so the rows follow from top to bottom.
        check(EGifPutImageDesc(gif, rect.left, rect.top, rect.width, rect.height, false, &map));
        for (int y = 0; y < rect.height; ++y) {
            check(EGifPutLine(gif, pending.indices.data() + static_cast<std::size_t>(y) * std::size_t(rect.width),
                              rect.width));
        }
    }
};

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    // GIF stores both sides in 16 bits.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
        throw core::Error(messages::gif_bad_size(), core::ErrorKind::Internal);
    }
    s.width = width;
    s.height = height;
    errno = 0;
    s.file = open_for_writing(path);
    // Throwing from here on leaks nothing: state_ is already built, and its destructor closes
    // whatever is open.
    if (s.file == nullptr) s.fail_errno(errno != 0 ? errno : EIO);
    // giflib hands over a few bytes at a time.
    std::setvbuf(s.file, nullptr, _IOFBF, std::size_t{1} << 20);
    int error = 0;
    // &s becomes the handle's UserData, from which write_out finds the file.
    s.gif = EGifOpen(&s, &State::write_out, &error);
    if (s.gif == nullptr) s.fail(error);
    // Graphics control extensions belong to GIF89a. The version goes out with the screen
    // description, so it must be set before that.
    EGifSetGifVersion(s.gif, true);
    // No global colour table: every frame brings its own.
    s.check(EGifPutScreenDesc(s.gif, width, height, 8, 0, nullptr));
    s.previous.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
}

// Defined here, where State is complete. Without finish the file is closed but stays on disk as
// far as it was written.
GifWriter::~GifWriter() = default;

// Reads height rows of width·3 bytes, `stride` bytes apart, and keeps its own copy, so the caller
// may reuse the buffer afterwards.
void GifWriter::add_frame(const std::uint8_t* rgb24, std::size_t stride, int delay_cs) {
    State& s = *state_;
    // A bad call throws without marking the writer as failed, so wrong arguments do not spoil the
    // frames already added.
    if (s.finished || s.failed || s.gif == nullptr || rgb24 == nullptr || delay_cs < 0 || delay_cs > MAX_DELAY_CS ||
        stride < static_cast<std::size_t>(s.width) * 3) {
        throw core::Error(messages::gif_bad_call(s.path.string()), core::ErrorKind::Internal);
    }
    int first_row = 0;
    int end_row = s.height;
    if (!s.has_previous) {
        s.encode(rgb24, stride, {0, 0, s.width, s.height}, false);
        s.pending.delay_cs = delay_cs;
    } else {
        const Rect rect = s.changed_rect(rgb24, stride);
        if (rect.empty()) {
            // Three equal frames of 4 hundredths become one of 12. If the sum would pass the
            // limit, as 65,533 + 4 does, the pending frame is written and a one-pixel frame
            // carries the new delay. `previous` already equals the input, so nothing is copied.
            if (s.pending.present && s.pending.delay_cs + delay_cs <= MAX_DELAY_CS) {
                s.pending.delay_cs += delay_cs;
            } else {
                s.flush();
                s.hold(delay_cs);
            }
            return;
        }
        // encode fills the same pending frame, so the waiting one must be written first.
        // `previous` is updated only afterwards, because encode still compares against it.
        s.flush();
        s.encode(rgb24, stride, rect, true);
        s.pending.delay_cs = delay_cs;
        first_row = rect.top;
        end_row = rect.top + rect.height;
    }
    // Rows outside the changed rectangle are equal already.
    const std::size_t row_bytes = static_cast<std::size_t>(s.width) * 3;
    for (int y = first_row; y < end_row; ++y) {
        std::memcpy(s.previous.data() + static_cast<std::size_t>(y) * row_bytes,
                    rgb24 + static_cast<std::size_t>(y) * stride, row_bytes);
    }
    s.has_previous = true;
}

void GifWriter::finish() {
    State& s = *state_;
    if (s.finished || s.failed || s.gif == nullptr) {
        throw core::Error(messages::gif_bad_call(s.path.string()), core::ErrorKind::Internal);
    }
    s.flush();
    int error = 0;
    // Writes the trailer through write_out and releases the handle; clearing the pointer keeps the
    // destructor from closing it again.
    const int closed = EGifCloseFile(s.gif, &error);
    s.gif = nullptr;
    if (s.write_errno != 0) s.fail_errno(s.write_errno);
    if (closed == GIF_ERROR) s.fail(error);
    errno = 0;
    // With a buffer of a megabyte, a full disk may show only now. errno is saved after each step,
    // because the next one can overwrite it.
    const bool flushed = std::fflush(s.file) == 0;
    const int flush_errno = errno;
    errno = 0;
    const bool closed_file = std::fclose(s.file) == 0;
    const int close_errno = errno;
    // fclose releases the file even when it fails, so the pointer is cleared before either error
    // is thrown.
    s.file = nullptr;
    if (!flushed) s.fail_errno(flush_errno != 0 ? flush_errno : EIO);
    if (!closed_file) s.fail_errno(close_errno != 0 ? close_errno : EIO);
    // Set only when everything has reached the system without an error.
    s.finished = true;
}

}  // namespace brivano::video
