/*
 * Builds the title and footer texts from settings, the selection and the data source. The
 * functions share no state and hand back new strings. Where an input is missing they fall back to
 * a fixed German text or an empty string, so a caller needs no check for a null source.
 */
#include "charts/titles.h"

#include "core/normalize.h"
#include "core/unicode.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <vector>

namespace brivano::charts {

namespace unicode = core::unicode;

NumberStyle number_style_for_video(const VideoTextFormat& format) {
    NumberStyle style;
    // A missing token becomes an empty text, which grouping_for_token maps to no grouping.
    style.grouping = grouping_for_token(format.number_format.value_or(""));
    // Left unset when missing, which format_value takes as automatic decimals.
    if (format.decimal_places) style.decimals = std::clamp(*format.decimal_places, 0, 6);
    style.unit = format.unit.value_or("");
    return style;
}

std::string chart_title(std::string_view title_override, std::string_view value_field) {
    std::string title = unicode::trim(title_override);
    // Trimming comes before each test, so a title of blanks also gives way to the field name.
    if (title.empty()) title = unicode::trim(value_field);
    if (title.empty()) title = "Wert";
    return title;
}

std::string title_with_period(std::string_view title, std::string_view period, bool show_period, Grouping grouping) {
    std::string text(title);
    if (show_period && !period.empty()) {
        text += ": ";
        text += format_period_label(period, grouping);
    }
    return text;
}

std::string selection_text(std::string_view filter_field, std::span<const std::string> chosen_values,
                           std::string_view shown_value) {
    // An empty field and the literal "(keine)" both mean that no column is selected.
    if (filter_field.empty() || filter_field == "(keine)") return "Auswahlspalte: (keine)";
    std::string text = "Auswahlspalte: " + std::string(filter_field) + " = ";
    if (!chosen_values.empty()) {
        // Each value is folded once and only indexes are sorted, so the text shows the original
        // spelling.
        std::vector<std::string> folded;
        folded.reserve(chosen_values.size());
        for (const auto& v : chosen_values) folded.push_back(unicode::case_fold(v));
        std::vector<std::size_t> order(chosen_values.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });
        const std::size_t shown = std::min<std::size_t>(4, order.size());
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) text += ", ";
            text += chosen_values[order[i]];
        }
        // Six chosen values show four and then " +2".
        if (order.size() > shown) text += " +" + std::to_string(order.size() - shown);
        return text;
    }
    // The single shown value counts only when no values were chosen.
    if (shown_value.empty() || shown_value == "(alle)") return text + "(alle)";
    return text + std::string(shown_value);
}

std::string chart_source_text(const core::DataSource* source) {
    if (!source || source->path.empty()) return "Datenquelle";
    std::string text = std::filesystem::path(source->path).filename().string();
    // Compared while the text is still the bare file name, so a dataset named like its file is not
    // repeated.
    if (!source->dataset.empty() && source->dataset != text) text += " / " + source->dataset;
    return text;
}

std::string chart_url_text(const core::DataSource* source) {
    if (!source || !source->rows || source->rows->empty()) return {};
    const core::Table& table = *source->rows;
    constexpr std::array<std::string_view, 4> hints = {"url", "uri", "link", "website"};
    const std::size_t rows = std::min<std::size_t>(1000, table.row_count());
    for (std::size_t column = 0; column < table.width(); ++column) {
        // A hint may stand anywhere in the folded name, so "Weblinks" qualifies through "link";
        // the cells still have to begin with a web scheme.
        std::string name = unicode::case_fold(table.fields()[column]);
        if (std::none_of(hints.begin(), hints.end(),
                         [&](std::string_view hint) { return name.find(hint) != std::string::npos; }))
            continue;
        for (std::size_t row = 0; row < rows; ++row) {
            std::string value = core::normalize_label(table.cell(row, column));
            if (value.starts_with("http://") || value.starts_with("https://")) return value;
        }
    }
    return {};
}

}  // namespace brivano::charts
