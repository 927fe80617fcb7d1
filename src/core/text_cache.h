#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::core {

// Remembers one result per distinct cell text, so that a column with few distinct texts (dates,
// party names, rounded shares) is normalised once per text rather than once per row. Keys are
// copied in; when `limit` texts are held the cache starts afresh, which bounds its memory on
// columns whose texts are all different. Without a limit it never forgets a text and serves as an
// interning table.
//
// A small direct-mapped front table, addressed by a cheap hash of a text's length and its first
// and last eight bytes, finds the texts of a typical column (a few hundred labels) without the
// full hash; a front miss falls back to the full table, so no input can make lookups slow.
template <typename V>
class TextCache {
public:
    static constexpr size_t UNLIMITED = ~size_t{0};
    explicit TextCache(size_t limit = size_t{1} << 16) : limit_(limit) { reset(); }
    size_t size() const { return count_; }

    // The stored value or nullptr; `hash` receives the full hash for a following insert.
    const V* find(std::string_view text, uint64_t& hash) {
        Front& front = fronts_[front_index(text)];
        if (front.length == text.size() && text.size() < FRONT_EMPTY &&
            same_bytes(keys_.data() + front.offset, text.data(), text.size()))
            return &front.value;
        hash = full_hash(text);
        size_t slot = hash & mask_;
        for (;;) {
            const Slot& s = slots_[slot];
            if (s.length == EMPTY) return nullptr;
            if (s.hash == hash && s.length == text.size() &&
                same_bytes(keys_.data() + s.offset, text.data(), text.size())) {
                remember(front, s);
                return &s.value;
            }
            slot = (slot + 1) & mask_;
        }
    }

    void insert(std::string_view text, uint64_t hash, V value) {
        if (count_ >= limit_) reset();
        if ((count_ + 1) * 2 > slots_.size()) grow();
        Slot entry{hash, keys_.size(), text.size(), value};
        place(entry);
        keys_.append(text);
        ++count_;
        remember(fronts_[front_index(text)], entry);
    }

    static uint64_t full_hash(std::string_view text) {
        const char* p = text.data();
        const size_t length = text.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ (length * 0xC2B2AE3D27D4EB4Full);
        size_t n = length;
        while (n >= 8) {
            h = step(h, load64(p));
            p += 8;
            n -= 8;
        }
        if (n > 0) h = step(h, edges(text).second ^ (edges(text).first << 1));
        return mix(h);
    }

    // Equality of two texts of the same length without a library call for short texts:
    // overlapping word loads cover 4..32 bytes and never read past either text.
    static bool same_bytes(const char* a, const char* b, size_t n) {
        if (n > 16 && n <= 32)
            return ((load64(a) ^ load64(b)) | (load64(a + 8) ^ load64(b + 8)) |
                    (load64(a + n - 16) ^ load64(b + n - 16)) | (load64(a + n - 8) ^ load64(b + n - 8))) == 0;
        if (n >= 8 && n <= 16) return ((load64(a) ^ load64(b)) | (load64(a + n - 8) ^ load64(b + n - 8))) == 0;
        if (n >= 4 && n < 8) return ((load32(a) ^ load32(b)) | (load32(a + n - 4) ^ load32(b + n - 4))) == 0;
        if (n < 4) {
            for (size_t i = 0; i < n; ++i)
                if (a[i] != b[i]) return false;
            return true;
        }
        return std::memcmp(a, b, n) == 0;
    }

private:
    static constexpr uint64_t EMPTY = ~uint64_t{0};
    static constexpr uint32_t FRONT_EMPTY = ~uint32_t{0};
    static constexpr int FRONT_BITS = 10;
    struct Slot {
        uint64_t hash = 0;
        uint64_t offset = 0;
        uint64_t length = EMPTY;
        V value{};
    };
    // A compact copy of a slot's key position and value, so that one load finds a hit; keys
    // beyond 32-bit offsets are only found through the slots.
    struct Front {
        uint32_t offset = 0;
        uint32_t length = FRONT_EMPTY;
        V value{};
    };

    static void remember(Front& front, const Slot& slot) {
        if (slot.offset < FRONT_EMPTY && slot.length < FRONT_EMPTY)
            front = {static_cast<uint32_t>(slot.offset), static_cast<uint32_t>(slot.length), slot.value};
    }

    static uint64_t load64(const char* p) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        return word;
    }
    static uint64_t load32(const char* p) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        return word;
    }
    // The first and the last (up to) eight bytes, read with whole loads that stay inside the text.
    static std::pair<uint64_t, uint64_t> edges(std::string_view text) {
        const char* p = text.data();
        size_t n = text.size();
        if (n >= 8) return {load64(p), load64(p + n - 8)};
        if (n >= 4) return {load32(p), load32(p + n - 4)};
        auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
        if (n > 0) return {byte(0) | (byte(n / 2) << 8), byte(n - 1)};
        return {0, 0};
    }
    static size_t front_index(std::string_view text) {
        auto [first, last] = edges(text);
        uint64_t h =
            (first * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ (text.size() * 0xFF51AFD7ED558CCDull);
        return static_cast<size_t>(h >> (64 - FRONT_BITS));
    }
    static uint64_t step(uint64_t h, uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        return (h << 29) | (h >> 35);
    }
    static uint64_t mix(uint64_t x) {
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        return x ^ (x >> 32);
    }

    void place(const Slot& entry) {
        size_t slot = entry.hash & mask_;
        while (slots_[slot].length != EMPTY) slot = (slot + 1) & mask_;
        slots_[slot] = entry;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& entry : old)
            if (entry.length != EMPTY) place(entry);
    }

    void reset() {
        slots_.assign(64, Slot{});
        mask_ = slots_.size() - 1;
        keys_.clear();
        count_ = 0;
        fronts_.fill(Front{});
    }

    size_t limit_;
    size_t mask_ = 0;
    size_t count_ = 0;
    std::vector<Slot> slots_;
    std::string keys_;
    std::array<Front, size_t{1} << FRONT_BITS> fronts_{};
};

}  // namespace brivano::core
