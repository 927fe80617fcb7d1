#pragma once

#include "core/settings_file.h"
#include "gui/settings/settings_persistence.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>

class QMainWindow;

namespace brivano::gui {

class SettingsModel;

// The application object: owns the workbench state and wires the main window.
class BrivanoApp : public QObject {
    Q_OBJECT
public:
    // Reads the settings file of the working folder.
    explicit BrivanoApp(QMainWindow* root);
    // Reads and writes the given settings file instead (tests, other working folders).
    BrivanoApp(QMainWindow* root, std::filesystem::path settings_path);

    QMainWindow* root() const { return root_; }

    // The settings document as loaded, changed in memory and written back whole.
    core::Json& settings_document() { return settings_document_; }
    SettingsModel& settings() { return *settings_model_; }
    SettingsPersistence& settings_persistence() { return *settings_persistence_; }

    core::Json ui_settings() const;
    void install_settings_traces() { settings_persistence_->install_settings_traces(); }
    void remember_settings_later() { settings_persistence_->remember_settings_later(); }
    void remember_settings_now() { settings_persistence_->remember_settings_now(); }
    void _remember_current_source() { settings_persistence_->_remember_current_source(); }
    void mark_settings_dialog_dirty() { settings_persistence_->mark_settings_dialog_dirty(); }

    // The loaded source as far as saving needs it; none at start. Opening a source sets it.
    std::optional<SourceRef> current_source;

    // The status line's text.
    const QString& status_text() const { return status_text_; }
    void set_status(const QString& text);

signals:
    void status_changed(const QString& text);

private:
    void show_error(const QString& message);

    QMainWindow* root_;
    core::Json settings_document_;
    SettingsModel* settings_model_ = nullptr;
    SettingsPersistence* settings_persistence_ = nullptr;
    QString status_text_ = QStringLiteral("Bereit.");
};

}  // namespace brivano::gui
