#pragma once

#include "gui/settings/window/settings_form.h"
#include "gui/settings/window/settings_window.h"

namespace brivano::gui {

class ProgressStatus;
class SourceController;

// What a section is built from: its grid and the parts whose lists and operations it shows.
struct SectionContext {
    SettingsForm form;
    SettingsWindowController& window;
    SourceController& sources;
    ProgressStatus& status;
    const SettingsWindowActions& actions;
    SettingsAction refresh_preview;
    SettingsAction redraw;
};

void build_data_section(SectionContext& context);
void build_fields_section(SectionContext& context);
void build_numbers_section(SectionContext& context);
void build_video_section(SectionContext& context);
// Returns the five sample labels, in group order.
std::vector<QPointer<QWidget>> build_font_settings_tab(SectionContext& context);

}  // namespace brivano::gui
