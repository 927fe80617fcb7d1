/*
 * Turns a number of seconds into a short label, dropping fractions: 125.9 is cut to 125 and shown
 * as 2 min 05s.
 */
#include "workbench/duration_text.h"

#include <cmath>
#include <cstdio>

namespace brivano::workbench {

std::string format_duration_estimate(double seconds) {
    // NaN and infinity count as one second.
    long long s = std::isfinite(seconds) ? static_cast<long long>(seconds) : 1;
    if (s < 1) s = 1;
    char buffer[64];
    if (s < 60)
        std::snprintf(buffer, sizeof buffer, "%llds", s);
    else if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld min %02llds", s / 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", s / 3600, (s % 3600) / 60);
    return buffer;
}

}  // namespace brivano::workbench
