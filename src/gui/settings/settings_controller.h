#pragma once

#include "core/settings_file.h"
#include "gui/settings/settings_persistence.h"
#include "gui/settings/settings_session.h"

#include <QObject>

#include <filesystem>
#include <functional>

namespace brivano::gui {

class Messages;
class SettingsModel;
class TextVar;

// Owns the settings document, the observable settings and their saving. A failed save is shown in
// a box of its own, never through the worker error handler: a running render or the status line
// has nothing to do with it, and the settings in memory stay as they are.
class SettingsController : public QObject {
    Q_OBJECT
public:
    SettingsController(std::filesystem::path settings_path, std::vector<std::string> font_families,
                       TextVar& status_line, Messages& messages, QObject* parent = nullptr);

    SettingsModel& model() { return *model_; }
    const SettingsModel& model() const { return *model_; }
    SettingsPersistence& persistence() { return *persistence_; }
    // The settings window's hold on saving; the window drives it, the saving asks it.
    SettingsWindowSession& window_session() { return window_session_; }
    // The settings document as read and as last saved (the remembered sources live here).
    const core::Json& document() const { return document_; }
    // For the owners of records in it (the exclusions per source); the next save writes them.
    core::Json& document() { return document_; }

    // The loaded source for the save step (none while nothing is loaded).
    void set_source_provider(std::function<const SourceRef*()> provider);
    void install_settings_traces();
    // "Einstellungen sofort speichern" and other explicit saves; a failure shows a box.
    void remember_settings_now();
    // The save step of an installed source: it becomes `last_source` and its record is stored
    // (only marked while the settings window is open). A failure shows a box.
    void remember_current_source();

private:
    void show_save_failure(const QString& reason);

    core::Json document_;
    SettingsWindowSession window_session_;
    SettingsModel* model_ = nullptr;
    SettingsPersistence* persistence_ = nullptr;
    Messages& messages_;
};

}  // namespace brivano::gui
