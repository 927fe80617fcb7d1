/*
 * Runs the field detection on a sample and keeps only the front suggestion's score, 0.0 for none.
 */
#include "core/readers/dataset_score.h"

#include "core/detection.h"

namespace brivano::core {

double default_dataset_score(const DataSource& sample) {
    std::vector<FieldSuggestion> suggestions = inspect_source(sample, nullptr);
    return suggestions.empty() ? 0.0 : suggestions.front().score;
}

}  // namespace brivano::core
