#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace brivano::gui {

// Qt's own texts (file choosers, standard buttons, context menus) in German, whatever the desktop's
// language, like the rest of the window. Returns whether Qt's German translations were found.
bool install_qt_translations();

// Where no window can be shown: a German message for standard error that names brivano_export for
// work without a screen; nothing where there is a screen (or a platform that needs none was chosen).
// `environment` reads a variable (nothing when unset).
std::optional<std::string> no_display_message(
    const std::function<std::optional<std::string>(const char*)>& environment);

// Default font of all widgets at BASE_FONT_SIZE points, with the standard fonts of menus,
// headings and entries at the same size. Missing families fall back silently.
void configure_fonts(QWidget* root = nullptr);

// Native look where there is one; a neutral cross-platform style elsewhere. Best effort.
void configure_theme();

// The application object sets the C library's locale from the desktop (LC_ALL from LANG), which
// would make every printf-style number of a German desktop use a decimal comma. Numbers for other
// programs and files must keep the point, so the numeric category goes back to "C".
void restore_numeric_locale();

// Schedules the warning about unwritable temporary folders on the event loop, if any fails.
void schedule_temp_warning(QWidget* root);

}  // namespace brivano::gui
