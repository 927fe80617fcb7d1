#pragma once

#include <functional>

#include "core/table.h"

namespace brivano::core {

// How well a table suits the charts: the score of the best field suggestion for a sample of its
// rows, 0 when there is none. The SQLite dataset choice takes it as a parameter so that it can be
// tested on its own.
using DatasetScorer = std::function<double(const DataSource& sample)>;

// The field detection's score of the first suggestion, or 0.
double default_dataset_score(const DataSource& sample);

}  // namespace brivano::core
