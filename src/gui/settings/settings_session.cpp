/*
 * Keeps the state of the settings window that saving depends on: open, changed, and the snapshot
 * to go back to. Changing and saving also update the button text if a button is set.
 */
#include "gui/settings/settings_session.h"

#include <utility>

namespace brivano::gui {

void SettingsWindowSession::open(core::Json snapshot) {
    open_ = true;
    changed_ = false;
    snapshot_ = std::move(snapshot);
}

void SettingsWindowSession::close() {
    open_ = false;
    changed_ = false;
    snapshot_ = core::Json();
    save_button_ = nullptr;
}

void SettingsWindowSession::mark_changed() {
    changed_ = true;
    if (save_button_) save_button_->setText(QStringLiteral("Speichern *"));
}

void SettingsWindowSession::mark_saved(core::Json snapshot) {
    snapshot_ = std::move(snapshot);
    changed_ = false;
    if (save_button_) save_button_->setText(QStringLiteral("Speichern"));
}

}  // namespace brivano::gui
