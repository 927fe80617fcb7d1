/*
 * Gives chart labels their colours from a fixed palette and converts colours between hex text and
 * RGB numbers. The SHA-1 digest of a label sets where a walk over the palette starts and how far
 * it steps; the walk picks the free entry farthest from the colours already taken. Each choice
 * changes the distances seen by the next, so the order of the labels decides the result. For a
 * video, the labels are therefore ranked by peak and total before they are handed to the same
 * greedy choice.
 */
#include "charts/colors.h"

#include "charts/rank.h"
#include "core/unicode.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace brivano::charts {
namespace {

// The grey #888888, the answer to text that does not parse as a colour.
constexpr Rgb FALLBACK_RGB{136, 136, 136};
constexpr std::size_t PALETTE_SIZE = CHART_COLORS.size();

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects '#' and six lower-case hex digits and checks nothing: "1f" gives 1 * 16 + 15 = 31, while
// an upper-case 'A' would give -22.
constexpr Rgb palette_rgb(std::string_view colour) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    return {digit(colour[1]) * 16 + digit(colour[2]), digit(colour[3]) * 16 + digit(colour[4]),
            digit(colour[5]) * 16 + digit(colour[6])};
}

constexpr std::array<Rgb, PALETTE_SIZE> PALETTE_RGB = [] {
    std::array<Rgb, PALETTE_SIZE> rgb{};
    for (std::size_t i = 0; i < PALETTE_SIZE; ++i) rgb[i] = palette_rgb(CHART_COLORS[i]);
    return rgb;
}();
constexpr Rgb OTHERS_RGB = palette_rgb(OTHERS_COLOUR);

// SHA-1 through one reused digest context: a map over thousands of labels would otherwise pay
// for a context and an algorithm lookup per label.
class Sha1 {
public:
    Sha1() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (!context_) throw std::bad_alloc();
    }

    // The first three digest bytes, all that the colour choice reads.
    std::array<unsigned char, 3> head(std::string_view text) {
        // EVP_MAX_MD_SIZE has room for any digest the library writes, not just the 20 bytes of
        // SHA-1.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // Initialising again for each text drops the state of the previous one, which is what lets
        // one context serve many labels.
        if (EVP_DigestInit_ex(context_.get(), EVP_sha1(), nullptr) != 1 ||
            EVP_DigestUpdate(context_.get(), text.data(), text.size()) != 1 ||
            EVP_DigestFinal_ex(context_.get(), digest, &length) != 1 || length < 3)
            throw std::runtime_error("SHA-1 nicht verfügbar");
        return {digest[0], digest[1], digest[2]};
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// Reads the first two bytes as one big-endian number: 1 and 2 give 258, then modulo the palette
// size.
std::size_t palette_start(const std::array<unsigned char, 3>& head) {
    return ((static_cast<std::size_t>(head[0]) << 8) | head[1]) % PALETTE_SIZE;
}

// The greedy colour choice, with the smallest distance of every palette entry to the colours
// taken so far kept up to date, so a label costs one pass over the palette.
class ColourChooser {
public:
    // With infinity everywhere all entries tie, so without a taken colour the first label gets its
    // start entry, just as color_for_label would give it.
    ColourChooser() { nearest_.fill(std::numeric_limits<double>::infinity()); }

    // Marks no entry as taken, only distances shrink: a palette colour close to this one stays
    // available but loses to farther ones.
    void take_others() { take(OTHERS_RGB); }

    std::size_t choose(const std::array<unsigned char, 3>& head) {
        const std::size_t start = palette_start(head);
        // Between 1 and 31; a third byte of 40 gives 1 + 9 = 10. The walk reaches every entry only
        // if the step shares no factor with the palette size.
        const std::size_t step = 1 + head[2] % 31;
        std::size_t best = PALETTE_SIZE;
        double best_distance = 0.0;
        for (std::size_t offset = 0; offset < PALETTE_SIZE; ++offset) {
            std::size_t candidate = (start + offset * step) % PALETTE_SIZE;
            if (taken_[candidate]) continue;
            // Only a strictly farther candidate wins: among equals the one visited first does.
            if (best == PALETTE_SIZE || nearest_[candidate] > best_distance) {
                best = candidate;
                best_distance = nearest_[candidate];
            }
        }
        // No free entry was met, so the start colour is repeated and the state stays as it was.
        if (best == PALETTE_SIZE) return start;
        taken_[best] = true;
        take(PALETTE_RGB[best]);
        return best;
    }

private:
    // A new colour can only bring the nearest one closer, so a minimum with the old value is
    // enough and the earlier colours need not be kept.
    void take(const Rgb& colour) {
        for (std::size_t i = 0; i < PALETTE_SIZE; ++i)
            nearest_[i] = std::min(nearest_[i], color_distance(PALETTE_RGB[i], colour));
    }

    std::array<double, PALETTE_SIZE> nearest_{};
    std::array<bool, PALETTE_SIZE> taken_{};
};

}  // namespace

// Looks at no other label, so two labels can get the same colour here.
std::string color_for_label(std::string_view label) {
    if (label == OTHERS_LABEL) return std::string(OTHERS_COLOUR);
    return std::string(CHART_COLORS[palette_start(Sha1().head(label))]);
}

std::string color_for_label(const ColorMap& colors, std::string_view label) {
    auto found = colors.find(label);
    return found != colors.end() ? found->second : color_for_label(label);
}

ColorMap color_map_for_labels(std::span<const std::string> labels) {
    ColorMap colors;
    colors.reserve(labels.size());
    ColourChooser chooser;
    // The colour of the grouped rest is taken before any choice, wherever its label stands in the
    // list, so that every other label keeps its distance from it.
    for (const std::string& label : labels)
        if (label == OTHERS_LABEL) {
            colors.emplace(label, OTHERS_COLOUR);
            chooser.take_others();
            break;
        }
    Sha1 sha1;
    for (const std::string& label : labels) {
        // A repeated label must not reach the chooser, where it would use up a second palette
        // entry.
        if (colors.contains(label)) continue;
        colors.emplace(label, CHART_COLORS[chooser.choose(sha1.head(label))]);
    }
    return colors;
}

ColorMap color_map_for_video(const core::SnapshotData& snapshots) {
    const std::vector<std::string>& categories = snapshots.categories();
    constexpr std::uint32_t UNSEEN = ~std::uint32_t{0};
    const std::vector<std::uint32_t> shared = shared_label_numbers(snapshots);

    std::vector<double> total(categories.size(), 0.0);
    // Starting at zero, the peak of a label with only negative values stays 0, and a value that is
    // not a number never enters it, which keeps the comparison below well ordered.
    std::vector<double> peak(categories.size(), 0.0);
    std::vector<std::uint32_t> first(categories.size(), UNSEEN);
    std::vector<std::uint32_t> seen;
    for (const core::Snapshot& snapshot : snapshots.snapshots())
        for (const core::SnapshotEntry& entry : snapshot) {
            const std::uint32_t label = shared.empty() ? entry.category : shared[entry.category];
            if (first[label] == UNSEEN) {
                first[label] = static_cast<std::uint32_t>(seen.size());
                seen.push_back(label);
            }
            total[label] += entry.value;
            if (entry.value > peak[label]) peak[label] = entry.value;
        }

    // The first occurrence differs for every label, so no two labels ever tie beyond it and the
    // case-folded label never has to be computed. `seen` is already in first-occurrence order.
    std::stable_sort(seen.begin(), seen.end(), [&](std::uint32_t a, std::uint32_t b) {
        // Peak first, then total: peaks 90, 90, 70 with totals 100, 300, 900 put the second label
        // first, then the first, then the third. Full ties keep their order only because the sort
        // is stable.
        if (peak[a] != peak[b]) return peak[a] > peak[b];
        return rank_value(total[a]) > rank_value(total[b]);
    });
    std::vector<std::string> ordered;
    ordered.reserve(seen.size());
    for (std::uint32_t label : seen) ordered.push_back(categories[label]);
    return color_map_for_labels(ordered);
}

// A weighted squared distance without the root, enough for comparing: a difference of 10 counts 59
// in green but 11 in blue.
double color_distance(const Rgb& first, const Rgb& second) {
    const int red = first.red - second.red;
    const int green = first.green - second.green;
    const int blue = first.blue - second.blue;
    return 0.3 * static_cast<double>(red * red) + 0.59 * static_cast<double>(green * green) +
           0.11 * static_cast<double>(blue * blue);
}

double color_distance(std::string_view first, std::string_view second) {
    return color_distance(color_to_rgb(first), color_to_rgb(second));
}

Rgb color_to_rgb(std::string_view colour) {
    std::string trimmed = core::unicode::trim(colour);
    std::string_view digits = trimmed;
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // Only the six-digit form is read; a short "#abc" ends up grey.
    if (digits.size() != 6) return FALLBACK_RGB;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(digits[2 * i]);
        const int low = hex_digit(digits[2 * i + 1]);
        if (high < 0 || low < 0) return FALLBACK_RGB;
        channel[i] = high * 16 + low;
    }
    return {channel[0], channel[1], channel[2]};
}

// Fractions are cut off, so 101 * 0.5 gives 50; 250 * 1.25 stops at 255. A channel at 0 stays 0
// under any factor.
Rgb tint_rgb(const Rgb& colour, double factor) {
    auto tint = [factor](int channel) {
        const double scaled = static_cast<double>(channel) * factor;
        // Both limits are tested before the cast, because converting a double outside the range of
        // int is undefined.
        if (!(scaled > 0.0)) return 0;  // also a factor that is not a number
        if (scaled >= 255.0) return 255;
        return static_cast<int>(scaled);
    };
    return {tint(colour.red), tint(colour.green), tint(colour.blue)};
}

std::string tint_hex(std::string_view colour, double factor) {
    return rgb_to_hex(tint_rgb(color_to_rgb(colour), factor));
}

std::string rgb_to_hex(const Rgb& colour) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text = "#";
    for (int channel : {colour.red, colour.green, colour.blue}) {
        // Keeps the table index within 0 to 15: 300 is written as "ff", a negative channel as
        // "00".
        const int value = std::clamp(channel, 0, 255);
        text += DIGITS[value >> 4];
        text += DIGITS[value & 15];
    }
    return text;
}

}  // namespace brivano::charts
