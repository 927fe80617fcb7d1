#include "gui/brivano_app.h"

#include "core/paths.h"
#include "gui/args.h"
#include "gui/settings/font_database.h"
#include "gui/settings/settings_model.h"
#include "workbench/settings_records.h"

#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>

namespace brivano::gui {

BrivanoApp::BrivanoApp(QMainWindow* root) : BrivanoApp(root, core::paths().SETTINGS_PATH) {}

BrivanoApp::BrivanoApp(QMainWindow* root, std::filesystem::path settings_path) : QObject(root), root_(root) {
    root_->setWindowTitle(QString::fromUtf8(APP_NAME));
    root_->resize(1080, 640);
    root_->setMinimumSize(760, 440);
    const QString icon = QStringLiteral(BRIVANO_RESOURCE_DIR "/assets/brivano.ico");
    if (QFileInfo::exists(icon)) root_->setWindowIcon(QIcon(icon));

    settings_document_ = core::load_settings(settings_path);
    std::vector<std::string> families = detect_font_families();
    auto ui = settings_document_.find("ui");
    workbench::Settings initial =
        workbench::read_settings(ui == settings_document_.end() ? core::Json() : *ui, families);
    settings_model_ = new SettingsModel(std::move(initial), std::move(families), this);
    settings_persistence_ = new SettingsPersistence(settings_document_, *settings_model_, std::move(settings_path), this);
    settings_persistence_->set_source_provider([this]() -> const SourceRef* {
        return current_source ? &*current_source : nullptr;
    });
    settings_persistence_->set_status_sink([this](const QString& text) { set_status(text); });
    connect(settings_persistence_, &SettingsPersistence::deferred_save_failed, this, &BrivanoApp::show_error);

    // The menu and the window's content come before the observers once they exist.
    install_settings_traces();
}

core::Json BrivanoApp::ui_settings() const { return settings_model_->ui_settings(); }

void BrivanoApp::set_status(const QString& text) {
    status_text_ = text;
    emit status_changed(text);
}

void BrivanoApp::show_error(const QString& message) {
    set_status(QStringLiteral("Fehler."));
    // Not modal: a save that failed on the timer must not stop the event loop that runs it.
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(APP_NAME), message, QMessageBox::Ok, root_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace brivano::gui
