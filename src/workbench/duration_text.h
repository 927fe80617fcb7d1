#pragma once

#include <string>

namespace brivano::workbench {

// "45s", "2 min 05s", "1 h 02 min"; at least one second.
std::string format_duration_estimate(double seconds);

}  // namespace brivano::workbench
