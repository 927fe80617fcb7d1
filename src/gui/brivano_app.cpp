#include "gui/brivano_app.h"

#include "core/paths.h"
#include "gui/args.h"
#include "gui/settings/font_database.h"
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_model.h"
#include "workbench/settings_records.h"
#include "gui/charts/chart_canvas.h"
#include "gui/resources.h"
#include "gui/workbench/about_window.h"
#include "gui/workbench/main_window.h"
#include "video/cancel.h"
#include "video/external_programs.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

namespace brivano::gui {

BrivanoApp::BrivanoApp(QMainWindow* root) : BrivanoApp(root, core::paths().SETTINGS_PATH) {}

BrivanoApp::BrivanoApp(QMainWindow* root, std::filesystem::path settings_path) : QObject(root), root_(root) {
    root_->setWindowTitle(QString::fromUtf8(APP_NAME));
    root_->resize(1080, 640);
    root_->setMinimumSize(760, 440);
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) root_->setWindowIcon(QIcon(icon));

    // Non-blocking boxes: a failure reported from a timer or a worker result must not stop the
    // event loop that delivered it.
    present_message_ = [this](MessageKind kind, const QString& title, const QString& text) {
        QMessageBox::Icon icon_kind = kind == MessageKind::Error     ? QMessageBox::Critical
                                      : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                     : QMessageBox::Information;
        auto* box = new QMessageBox(icon_kind, title, text, QMessageBox::Ok, root_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };

    settings_document_ = core::load_settings(settings_path);
    std::vector<std::string> families = detect_font_families();
    auto ui_record = settings_document_.find("ui");
    workbench::Settings initial =
        workbench::read_settings(ui_record == settings_document_.end() ? core::Json() : *ui_record, families);
    settings_model_ = new SettingsModel(std::move(initial), std::move(families), this);
    settings_persistence_ = new SettingsPersistence(settings_document_, *settings_model_, std::move(settings_path), this);
    settings_persistence_->set_source_provider([this]() -> const SourceRef* {
        return current_source ? &*current_source : nullptr;
    });
    settings_persistence_->set_status_sink([this](const QString& text) { status_.status_var.set(text); });
    connect(settings_persistence_, &SettingsPersistence::save_failed, this,
            [this](const QString& message) { show_message(MessageKind::Error, message); });

    ui_ = new MainWindow(root_, &status_);
    ui_->_build_menu();
    ui_->_build_ui();
    bind_chart_surface_controls();
    clear_charts(QString::fromUtf8(INITIAL_CHART_MESSAGE));
    connect(ui_->help_pdf_action, &QAction::triggered, this, &BrivanoApp::open_help_pdf);
    connect(ui_->about_action, &QAction::triggered, this, &BrivanoApp::show_about);
    ui_->save_settings_action->setEnabled(true);
    connect(ui_->save_settings_action, &QAction::triggered, this, &BrivanoApp::remember_settings_now_from_menu);

    install_settings_traces();
    install_keyboard_bindings();
    QTimer::singleShot(150, this, &BrivanoApp::bring_to_front);
}

BrivanoApp::~BrivanoApp() { qApp->removeEventFilter(this); }

// --- background work ---

void BrivanoApp::post(std::function<void(BrivanoApp&)> callback) {
    post_to(self_, std::move(callback));
}

void BrivanoApp::post_to(QPointer<BrivanoApp> app, std::function<void(BrivanoApp&)> callback) {
    // The QApplication is the context, since it outlives this object: a result that arrives after
    // the window was closed is dropped on the event loop instead of touching a deleted object.
    QMetaObject::invokeMethod(
        qApp,
        [app, callback = std::move(callback)] {
            if (app) callback(*app);
        },
        Qt::QueuedConnection);
}

void BrivanoApp::_run_async(std::function<void()> task) {
    std::thread([self = self_, task = std::move(task)] {
        try {
            task();
        } catch (const video::VideoCancelled&) {
            post_to(self, [](BrivanoApp& app) { app.video_cancelled(); });
        } catch (const std::exception& e) {
            QString message = QString::fromUtf8(e.what());
            post_to(self, [message](BrivanoApp& app) { app._show_error(message); });
        } catch (...) {
            post_to(self, [](BrivanoApp& app) { app._show_error(QStringLiteral("Unbekannter Fehler.")); });
        }
    }).detach();
}

void BrivanoApp::progress_callback(const std::string& action, std::optional<int64_t> current,
                                   std::optional<int64_t> total) {
    QString text = QString::fromStdString(action);
    post([text, current, total](BrivanoApp& app) { app.status_.update_progress(text, current, total); });
}

void BrivanoApp::_show_error(const QString& message) {
    status_.stop_analysis_blink(true);
    status_.video_running = false;
    status_.video_started_at.reset();
    set_inputs_enabled(true);
    status_.finish_progress(QStringLiteral("Fehler."));
    status_.status_var.set(QStringLiteral("Fehler."));
    show_message(MessageKind::Error, message);
}

void BrivanoApp::video_cancelled() {
    status_.video_running = false;
    status_.video_started_at.reset();
    status_.stop_analysis_blink(true);
    set_inputs_enabled(true);
    status_.finish_progress(QStringLiteral("Video abgebrochen."));
    status_.video_status_var.set(QStringLiteral("Videoerzeugung abgebrochen."));
}

void BrivanoApp::show_message(MessageKind kind, const QString& text) {
    if (present_message_) present_message_(kind, QString::fromUtf8(APP_NAME), text);
}

// --- window ---

void BrivanoApp::set_inputs_enabled(bool enabled) {
    QList<QWidget*> targets{root_};
    for (const QPointer<QWidget>& window : secondary_windows)
        if (window) targets.append(window.data());
    _input_state_cache.set_inputs_enabled(enabled, targets);
}

void BrivanoApp::bring_to_front() {
    if (root_->isMinimized()) root_->showNormal();
    root_->raise();
    root_->activateWindow();
    // Topmost for a moment, so that the window is seen above the one that started it.
    root_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    root_->show();
    QTimer::singleShot(1500, this, [this] {
        root_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        root_->show();
    });
}

void BrivanoApp::install_keyboard_bindings() { qApp->installEventFilter(this); }

bool BrivanoApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // Only the key's first receiver counts (a key event also travels up to the parents), and only
    // inside the main window; the control's own handling of the key goes on as usual.
    QWidget* focus = QApplication::focusWidget();
    QWidget* receiver = focus ? focus : root_;
    if (watched != receiver || receiver->window() != root_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() && key->key() == Qt::Key_Z) return false;
    switch (key->key()) {
    case Qt::Key_Left: emit step_preview_frame_requested(-1); break;
    case Qt::Key_Right: emit step_preview_frame_requested(1); break;
    case Qt::Key_Delete: emit delete_current_preview_frame_requested(); break;
    case Qt::Key_Z:
        if (key->modifiers() & Qt::ControlModifier) emit restore_deleted_preview_frame_requested();
        break;
    default: break;
    }
    return false;
}

void BrivanoApp::clear_charts(const QString& message) {
    ui_->period_scale->setRange(0, 0);
    ui_->period_scale->setValue(0);
    ui_->period_label->setText(QStringLiteral("Keine Vorschau"));
    ui_->preview_summary_label->setText(message);
    ui_->preview->clear();
    ui_->pie_canvas->show_message(message);
    ui_->hist_canvas->show_message(message);
    ui_->tick_canvas->clear();
}

core::Json BrivanoApp::ui_settings() const { return settings_model_->ui_settings(); }

void BrivanoApp::remember_settings_now_from_menu() {
    try {
        remember_settings_now();
    } catch (const std::exception& e) {
        _show_error(QString::fromUtf8(e.what()));
    }
}

void BrivanoApp::bind_chart_surface_controls() {
    MainWindow& ui = *ui_;
    bind_line_edit(*settings_model_, workbench::keys::video_duration_seconds, ui.duration_entry);
    bind_radio_button(*settings_model_, workbench::keys::render_mode, ui.mode_2d_radio, QStringLiteral("2D"));
    bind_radio_button(*settings_model_, workbench::keys::render_mode, ui.mode_3d_radio, QStringLiteral("3D"));
    for (QRadioButton* radio : {ui.mode_2d_radio, ui.mode_3d_radio})
        connect(radio, &QRadioButton::clicked, this, &BrivanoApp::on_render_mode_changed);

    // The speed slider works in hundredths; the setting holds the speed itself.
    auto show_speed = [this] {
        double speed = settings_model_->get(workbench::keys::animation_speed);
        const QSignalBlocker block(ui_->speed_scale);
        ui_->speed_scale->setValue(static_cast<int>(std::lround(speed * 100)));
        char text[32];
        std::snprintf(text, sizeof text, "%.1fx", speed);  // exact halves to even, as the settings write them
        ui_->speed_label->setText(QString::fromLatin1(text));
    };
    show_speed();
    observe(*settings_model_, workbench::keys::animation_speed, ui.speed_scale, show_speed);
    connect(ui.speed_scale, &QSlider::valueChanged, this,
            [this](int hundredths) { on_animation_speed_changed(hundredths / 100.0); });
}

void BrivanoApp::on_animation_speed_changed(double speed) {
    settings_model_->set(workbench::keys::animation_speed, std::clamp(speed, 0.25, 10.0));
}

void BrivanoApp::on_render_mode_changed() {
    remember_settings_now_from_menu();
    emit redraw_requested();
}

void BrivanoApp::open_help_pdf() {
    const QString path = help_pdf_path();
    if (!QFileInfo::exists(path)) {
        show_message(MessageKind::Information, QStringLiteral("Die Hilfe-PDF wurde noch nicht erzeugt:\n") + path);
        return;
    }
    try {
        video::open_with_associated_application(path.toStdString());
    } catch (const std::exception& e) {
        show_message(MessageKind::Error, QStringLiteral("Hilfe-PDF konnte nicht geöffnet werden:\n") + QString::fromUtf8(e.what()));
    }
}

void BrivanoApp::show_about() {
    auto* window = new AboutWindow(root_);
    about_window_ = window;
    window->show();
}

}  // namespace brivano::gui
