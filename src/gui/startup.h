#pragma once

class QWidget;

namespace brivano::gui {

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
