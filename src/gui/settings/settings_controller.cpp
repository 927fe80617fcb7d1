/*
 * Builds the settings stack in its constructor: the file is read into a document, the document's
 * ui record becomes the observable model, and the persistence writes that model back into the same
 * document. Afterwards it mostly forwards calls. Failures of immediate saves arrive as exceptions
 * and those of deferred saves as a signal; both end in the same error box.
 */
#include "gui/settings/settings_controller.h"

#include "core/messages.h"
#include "gui/common/messages.h"
#include "gui/common/text_var.h"
#include "gui/settings/settings_model.h"
#include "gui/texts.h"
#include "workbench/settings_records.h"

namespace brivano::gui {

SettingsController::SettingsController(std::filesystem::path settings_path, std::vector<std::string> font_families,
                                       TextVar& status_line, Messages& messages, QObject* parent)
    : QObject(parent), messages_(messages) {
    core::SettingsLoad loaded = core::read_settings_file(settings_path);
    document_ = std::move(loaded.document);
    auto ui_record = document_.find("ui");
    // Without a ui record a default-constructed Json is read instead. font_families is needed here
    // before it is moved into the model, so these two statements cannot be swapped.
    workbench::Settings initial =
        workbench::read_settings(ui_record == document_.end() ? core::Json() : *ui_record, font_families);
    model_ = new SettingsModel(std::move(initial), std::move(font_families), this);
    // settings_path was needed for reading and is given away here; the notice below therefore asks
    // persistence_ for the file.
    persistence_ = new SettingsPersistence(document_, *model_, std::move(settings_path), window_session_, this);
    persistence_->set_status_sink([&status_line](const QString& text) { status_line.set(text); });
    connect(persistence_, &SettingsPersistence::save_failed, this, &SettingsController::show_save_failure);
    if (loaded.state == core::SettingsFileState::Broken)
        status_line.set(QString::fromStdString(core::broken_settings_found_notice(persistence_->file())));
}

void SettingsController::set_source_provider(std::function<const SourceRef*()> provider) {
    persistence_->set_source_provider(std::move(provider));
}

void SettingsController::install_settings_traces() { persistence_->install_settings_traces(); }

void SettingsController::remember_settings_now() {
    try {
        persistence_->remember_settings_now();
    } catch (const std::exception& e) {
        show_save_failure(QString::fromUtf8(e.what()));
    }
}

// Does not clear a pending deferred save, which then simply writes once more.
void SettingsController::remember_current_source() {
    try {
        persistence_->_remember_current_source();
    } catch (const std::exception& e) {
        show_save_failure(QString::fromUtf8(e.what()));
    }
}

void SettingsController::show_save_failure(const QString& reason) { messages_.show(Messages::Kind::Error, reason); }

}  // namespace brivano::gui
