/*
 * Tests a text for the charts' colour form; checking the length first keeps front() off an empty
 * text.
 */
#include "charts/chart_item.h"

#include <algorithm>

namespace brivano::charts {

bool is_chart_colour(std::string_view text) {
    return text.size() == 7 && text.front() == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace brivano::charts
