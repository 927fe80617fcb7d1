#pragma once

#include <QString>

namespace brivano::gui {

// The folder holding "assets" and "docs", the first of: the program's own folder (a portable
// copy, and the build tree, where the build puts both beside the workbench), the shared data
// folder of an installation (<prefix>/share/brivano-kavunde beside <prefix>/bin), else the
// source tree the program was built from.
QString resource_root();
QString resource_root_for(const QString& program_dir, const QString& fallback);
QString app_icon_path();
QString help_pdf_path();

}  // namespace brivano::gui
