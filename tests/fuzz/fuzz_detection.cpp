// Field detection on small tables made from the input (lines, cells split at ';'): the bounded
// ranking must hand out exactly the suggestions that ranking every admissible triple gives, after
// the wide readings offered before them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/detection.h"
#include "core/wide_tables.h"
#include "fuzz_check.h"

namespace {

using namespace brivano::core;

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos) return parts;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brivano::fuzz::HangGuard guard;
    std::vector<std::string_view> lines = split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
    if (lines.size() > 200) lines.resize(200);
    std::vector<std::string_view> header = split(lines[0], ';');
    if (header.size() > 16) header.resize(16);
    auto table = std::make_shared<Table>(std::vector<std::string>(header.begin(), header.end()));
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string_view> cells = split(lines[l], ';');
        auto row = table->append_row();
        for (size_t c = 0; c < row.size() && c < cells.size(); ++c) row[c] = Cell::from_text(table->store(cells[c]));
    }
    DataSource source{SourceKind::CSV, "fuzz.csv", "fuzz.csv", table};
    std::vector<FieldSuggestion> got = inspect_source(source);

    // The reference: role scores of each distinct field, every triple, a stable sort.
    std::vector<std::string> names;
    std::vector<double> time, category, value;
    for (size_t c = 0; c < table->width(); ++c) {
        if (std::find(names.begin(), names.end(), table->fields()[c]) != names.end()) continue;
        names.push_back(table->fields()[c]);
        std::vector<Cell> cells;
        for (size_t r = 0; r < table->row_count() && r < DETECTION_SAMPLE_ROWS; ++r) cells.push_back(table->cell(r, c));
        time.push_back(_time_score(names.back(), cells));
        category.push_back(_category_score(names.back(), cells));
        value.push_back(_value_score(names.back(), cells));
    }
    std::vector<ScoredTriple> all;
    if (table->row_count() > 0)
        for (uint32_t t = 0; t < names.size(); ++t)
            for (uint32_t c = 0; c < names.size(); ++c)
                for (uint32_t v = 0; v < names.size(); ++v)
                    if (time[t] > 0 && category[c] > 0 && value[v] > 0 && c != t && v != t && v != c)
                        all.push_back({t, c, v, (time[t] + category[c]) + value[v]});
    std::stable_sort(all.begin(), all.end(),
                     [](const ScoredTriple& a, const ScoredTriple& b) { return a.score > b.score; });
    // Wide readings come first, and only when there is no long one or they beat the best of them
    // clearly; the long ones after them are the full ranking's best.
    size_t wide = 0;
    while (wide < got.size() && got[wide].is_wide()) ++wide;
    if (wide > 0 && !all.empty()) FUZZ_CHECK(got[wide - 1].score >= all[0].score + WIDE_CLEAR_MARGIN);
    FUZZ_CHECK(got.size() - wide == std::min(all.size(), MAX_SUGGESTIONS - wide));
    for (size_t i = 0; i + wide < got.size(); ++i) {
        const FieldSuggestion& s = got[wide + i];
        FUZZ_CHECK(!s.is_wide());
        FUZZ_CHECK(s.time_field == names[all[i].time]);
        FUZZ_CHECK(s.category_field == names[all[i].category]);
        FUZZ_CHECK(s.value_field == names[all[i].value]);
        FUZZ_CHECK(s.score == all[i].score);
    }
    // Each wide reading gives a long source with exactly its three fields.
    auto shared = std::make_shared<const DataSource>(source);
    for (size_t i = 0; i < wide; ++i) {
        DataSourcePtr long_source = source_for_suggestion(shared, got[i]);
        FUZZ_CHECK(long_source->fields() ==
                   (std::vector<std::string>{got[i].time_field, got[i].category_field, got[i].value_field}));
    }
    return 0;
}
