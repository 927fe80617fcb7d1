#pragma once

#include "workbench/fonts.h"

#include <QFont>

#include <string>
#include <vector>

namespace brivano::gui {

// The installed families as Qt's font database reports them, arranged for the family choosers
// (missing default families first, then case-insensitive order).
std::vector<std::string> detect_font_families();

// A preview font: family, size in points, bold and italic from the style words. A family that is
// not installed is left to Qt's substitution.
QFont to_qfont(const workbench::ChartFont& font);

}  // namespace brivano::gui
