#pragma once

#include "workbench/fonts.h"

#include <QFont>

#include <string>
#include <vector>

namespace brivano::video {

// The installed families as Qt's font database reports them, arranged for the family choosers
// (missing default families first, then case-insensitive order).
std::vector<std::string> detect_font_families();

// The family a video frame draws with: the family itself when it is installed, else the
// bundled-safe default ("DejaVu Sans" on Debian); frames must not depend on Qt's substitution.
std::string resolve_font_family(const std::string& family);
inline constexpr const char* FALLBACK_FONT_FAMILY = "DejaVu Sans";

// A preview font: family, size in points, bold and italic from the style words. A family that is
// not installed is left to Qt's substitution.
QFont to_qfont(const workbench::ChartFont& font);

}  // namespace brivano::video
