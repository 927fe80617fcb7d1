// The per-text cache behind snapshot building: every stored text is found with its own value,
// texts that share length and edges are told apart, and the limit starts it afresh.
#include "core/text_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brivano::core::TextCache;

namespace {
const uint32_t* lookup(TextCache<uint32_t>& cache, const std::string& text) {
    uint64_t hash = 0;
    return cache.find(text, hash);
}
void store(TextCache<uint32_t>& cache, const std::string& text, uint32_t value) {
    uint64_t hash = 0;
    ASSERT_EQ(cache.find(text, hash), nullptr) << text;
    cache.insert(text, hash, value);
}
}  // namespace

TEST(TextCache, FindsEveryTextOfEveryLength) {
    TextCache<uint32_t> cache(TextCache<uint32_t>::UNLIMITED);
    std::vector<std::string> texts = {""};
    for (size_t length = 1; length <= 40; ++length)
        for (char c : {'a', 'b'}) texts.push_back(std::string(length - 1, 'x') + c);
    // Same length, same first and last eight bytes, different middle: one front slot, many texts.
    for (int i = 0; i < 300; ++i) texts.push_back("Gemeinde-" + std::to_string(1000 + i) + "-Ostkreis");
    for (uint32_t i = 0; i < texts.size(); ++i) store(cache, texts[i], i);
    for (int round = 0; round < 2; ++round)
        for (uint32_t i = 0; i < texts.size(); ++i) {
            const uint32_t* found = lookup(cache, texts[i]);
            ASSERT_NE(found, nullptr) << texts[i];
            EXPECT_EQ(*found, i) << texts[i];
        }
    EXPECT_EQ(lookup(cache, "Gemeinde-0999-Ostkreis"), nullptr);
    EXPECT_EQ(lookup(cache, std::string(41, 'x')), nullptr);
    EXPECT_EQ(cache.size(), texts.size());
}

TEST(TextCache, StartsAfreshAtItsLimit) {
    TextCache<uint32_t> cache(100);
    for (uint32_t i = 0; i < 100; ++i) store(cache, "Text " + std::to_string(i), i);
    EXPECT_EQ(cache.size(), 100u);
    store(cache, "Text 100", 100);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(lookup(cache, "Text 5"), nullptr);
    ASSERT_NE(lookup(cache, "Text 100"), nullptr);
    EXPECT_EQ(*lookup(cache, "Text 100"), 100u);
}

TEST(TextCache, SameBytesComparesEveryPosition) {
    for (size_t length = 0; length <= 40; ++length) {
        std::string a(length, 'q');
        EXPECT_TRUE(TextCache<uint32_t>::same_bytes(a.data(), a.c_str(), length));
        for (size_t i = 0; i < length; ++i) {
            std::string b = a;
            b[i] = 'r';
            EXPECT_FALSE(TextCache<uint32_t>::same_bytes(a.data(), b.data(), length)) << length << " " << i;
        }
    }
}
