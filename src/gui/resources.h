#pragma once

#include <QString>

namespace brivano::gui {

// The folder holding "assets" and "docs": next to the executable when installed there,
// else the source tree the program was built from.
QString resource_root();
QString app_icon_path();
QString help_pdf_path();

}  // namespace brivano::gui
