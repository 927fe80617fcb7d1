// Field detection on small tables made from the input (lines, cells split at ';'): the bounded
// ranking must hand out exactly the suggestions that ranking every admissible triple gives.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/detection.h"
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
    std::stable_sort(all.begin(), all.end(), [](const ScoredTriple& a, const ScoredTriple& b) { return a.score > b.score; });
    FUZZ_CHECK(got.size() == std::min(all.size(), MAX_SUGGESTIONS));
    for (size_t i = 0; i < got.size(); ++i) {
        FUZZ_CHECK(got[i].time_field == names[all[i].time]);
        FUZZ_CHECK(got[i].category_field == names[all[i].category]);
        FUZZ_CHECK(got[i].value_field == names[all[i].value]);
        FUZZ_CHECK(got[i].score == all[i].score);
    }
    return 0;
}
