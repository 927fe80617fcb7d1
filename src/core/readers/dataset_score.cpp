#include "core/readers/dataset_score.h"

namespace brivano::core {

// TODO(merge): return the score of the first suggestion of inspect_source(sample, {}) (field
// detection, core/detection.h), or 0 when it makes none. Until the field detection is part of the
// build, every dataset scores 0 here and only the name and field adjustments decide.
double default_dataset_score(const DataSource& sample) {
    (void)sample;
    return 0.0;
}

}  // namespace brivano::core
