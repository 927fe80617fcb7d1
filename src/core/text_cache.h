#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::core {

// Remembers one result per distinct cell text, so that a column with few distinct texts (dates,
// party names, rounded shares) is normalised once per text rather than once per row. Keys are
// copied in; when `limit` texts are held the cache starts afresh, which bounds its memory on
// columns whose texts are all different.
template <typename V>
class TextCache {
public:
    explicit TextCache(size_t limit = size_t{1} << 16) : limit_(limit) { reset(); }

    static uint64_t hash(std::string_view text) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        size_t n = text.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
        while (n >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = mix(h ^ word);
            p += 8;
            n -= 8;
        }
        uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        return mix(h ^ tail ^ (uint64_t{n} << 59));
    }

    const V* find(std::string_view text, uint64_t h) const {
        size_t slot = h & mask_;
        for (;;) {
            const Slot& s = slots_[slot];
            if (s.length == EMPTY) return nullptr;
            if (s.hash == h && s.length == text.size() && std::memcmp(keys_.data() + s.offset, text.data(), text.size()) == 0)
                return &s.value;
            slot = (slot + 1) & mask_;
        }
    }

    void insert(std::string_view text, uint64_t h, V value) {
        if (text.size() >= EMPTY) return;
        if (count_ >= limit_ || keys_.size() + text.size() >= EMPTY) reset();
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place({h, static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(text.size()), value});
        keys_.append(text);
        ++count_;
    }

private:
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;
    struct Slot {
        uint64_t hash = 0;
        uint32_t offset = 0;
        uint32_t length = EMPTY;
        V value{};
    };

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
    }

    size_t limit_;
    size_t mask_ = 0;
    size_t count_ = 0;
    std::vector<Slot> slots_;
    std::string keys_;
};

}  // namespace brivano::core
