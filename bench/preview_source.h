#pragma once

// The loaded source the preview benchmarks share: 5 million rows of 1,000 monthly periods and
// 2,000 categories, as a reader leaves them (texts in the arena, cells pointing at them, rows of
// one period together, categories in random order, values as decimal texts with a comma).

#include "core/table.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::bench {

inline constexpr std::size_t PREVIEW_ROWS = 5'000'000;
inline constexpr std::size_t PREVIEW_CATEGORIES = 2'000;
inline constexpr std::size_t PREVIEW_PERIODS = 1'000;

inline std::uint64_t next_random(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
}

// Numbers leave the program through to_chars only, never through a locale.
inline std::string number(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

inline core::DataSourcePtr make_preview_source(const std::string& name = "gross.csv") {
    auto table = std::make_shared<core::Table>(std::vector<std::string>{"Datum", "Land", "Wert"});
    std::vector<std::string_view> dates, categories, values;
    for (std::size_t p = 0; p < PREVIEW_PERIODS; ++p) {
        const std::size_t month = 1 + p % 12;
        dates.push_back(table->store(number(static_cast<double>(1900 + p / 12)) + (month < 10 ? "-0" : "-") +
                                     number(static_cast<double>(month)) + "-01"));
    }
    for (std::size_t c = 0; c < PREVIEW_CATEGORIES; ++c)
        categories.push_back(table->store("Region " + number(static_cast<double>(c))));
    for (std::size_t v = 0; v < 10'000; ++v)
        values.push_back(table->store(number(static_cast<double>(v / 10)) + "," + number(static_cast<double>(v % 10))));
    table->reserve_rows(PREVIEW_ROWS);
    std::uint64_t state = 4711;
    for (std::size_t i = 0; i < PREVIEW_ROWS; ++i) {
        auto cells = table->append_row();
        cells[0] = core::Cell::from_text(dates[i * PREVIEW_PERIODS / PREVIEW_ROWS]);
        cells[1] = core::Cell::from_text(categories[next_random(state) % PREVIEW_CATEGORIES]);
        cells[2] = core::Cell::from_text(values[next_random(state) % values.size()]);
    }
    auto source = std::make_shared<core::DataSource>();
    source->path = "/bench/" + name;
    source->dataset = name;
    source->rows = std::move(table);
    return source;
}

}  // namespace brivano::bench
