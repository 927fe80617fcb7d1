#include "gui/brivano_app.h"

#include "core/paths.h"
#include "gui/args.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/resources.h"
#include "video/fonts.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/filter_controller.h"
#include "gui/workbench/help_actions.h"
#include "gui/workbench/input_states.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/messages.h"
#include "gui/workbench/source_controller.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace brivano::gui {

namespace {
constexpr int BRING_TO_FRONT_DELAY_MS = 150;
}

BrivanoApp::BrivanoApp() : BrivanoApp(core::paths().SETTINGS_PATH) {}

BrivanoApp::BrivanoApp(std::filesystem::path settings_path) {
    window_ = std::make_unique<MainWindow>(status_, QString::fromStdString(core::paths().VIDEO_DIR.string()));
    MainWindow& window = *window_;
    window.setWindowTitle(QString::fromUtf8(APP_NAME));
    window.resize(1080, 640);
    window.setMinimumSize(760, 440);
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) window.setWindowIcon(QIcon(icon));

    messages_ = std::make_unique<Messages>(&window);
    inputs_ = std::make_unique<InputLock>(&window);
    tasks_ = new TaskRunner(this);
    tasks_->set_progress_sink([this](const QString& action, std::optional<int64_t> current,
                                     std::optional<int64_t> total) { status_.update_progress(action, current, total); });
    connect(tasks_, &TaskRunner::failed, this, &BrivanoApp::_show_error);

    settings_ = new SettingsController(std::move(settings_path), video::detect_font_families(), status_.status_var,
                                       *messages_, this);
    sources_ = new SourceController(*settings_, status_, *tasks_, *messages_, &window, this);
    settings_->set_source_provider([sources = sources_] { return sources->current_source(); });
    preview_ = new PreviewController(window.charts(), *settings_, *tasks_, this);
    connect(sources_, &SourceController::clear_charts_requested, preview_, &PreviewController::clear_charts);
    video_ = new VideoController(window.charts(), status_, *inputs_, this);
    help_ = new HelpActions(&window, *messages_, this);

    wire_menu();
    wire_filters();
    preview_->clear_charts(QString::fromUtf8(texts::INITIAL_CHART_MESSAGE));
    settings_->install_settings_traces();
    window.install_keyboard_bindings();
    QTimer::singleShot(BRING_TO_FRONT_DELAY_MS, &window, &MainWindow::bring_to_front);
    sources_->_restore_last_source_notice();
}

BrivanoApp::~BrivanoApp() {
    // Workers may still post into the window's texts: stop them before the window goes.
    tasks_->shutdown();
}

QMainWindow* BrivanoApp::window() const { return window_.get(); }

void BrivanoApp::register_window(QWidget* window) { inputs_->register_window(window); }

Messages& BrivanoApp::messages() { return *messages_; }
TaskRunner& BrivanoApp::tasks() { return *tasks_; }
SourceController& BrivanoApp::sources() { return *sources_; }
SettingsController& BrivanoApp::settings() { return *settings_; }
FilterController& BrivanoApp::filters() { return *filters_; }
ProgressStatus& BrivanoApp::status() { return status_; }

void BrivanoApp::wire_menu() {
    using Command = MainWindow::Command;
    MainWindow& window = *window_;
    connect(window.command(Command::HelpPdf), &QAction::triggered, help_, &HelpActions::open_help_pdf);
    connect(window.command(Command::About), &QAction::triggered, help_, &HelpActions::show_about);
    auto wire = [&window](Command which, QObject* receiver, auto slot) {
        QAction* action = window.command(which);
        action->setEnabled(true);
        connect(action, &QAction::triggered, receiver, slot);
    };
    wire(Command::LoadFile, sources_, [sources = sources_] { sources->choose_file(); });
    wire(Command::LoadLastFile, sources_, [sources = sources_] { sources->load_last_file(); });
    wire(Command::Inspect, sources_, [sources = sources_] { sources->inspect_current(); });

    QAction* save = window.command(Command::SaveSettings);
    save->setEnabled(true);
    connect(save, &QAction::triggered, settings_, &SettingsController::remember_settings_now);

    // The aggregate hiding flag is a setting of its own; its check item always shows it.
    QAction* hide_aggregates = window.command(Command::HideAggregates);
    SettingsModel& model = settings_->model();
    using namespace workbench;
    auto show_hide_aggregates = [hide_aggregates, &model] { hide_aggregates->setChecked(model.get(keys::exclude_aggregates)); };
    show_hide_aggregates();
    observe(model, keys::exclude_aggregates, hide_aggregates, show_hide_aggregates);
    hide_aggregates->setEnabled(true);
    connect(hide_aggregates, &QAction::triggered, &model,
            [&model](bool checked) { model.set(keys::exclude_aggregates, checked); });
    QAction* detected = window.command(Command::DetectedAggregates);
    auto show_detected = [detected, &model] { detected->setChecked(model.get(keys::detected_aggregates_excluded)); };
    show_detected();
    observe(model, keys::detected_aggregates_excluded, detected, show_detected);
}

void BrivanoApp::wire_filters() {
    using Command = MainWindow::Command;
    MainWindow& window = *window_;
    filters_ = new FilterController(*settings_, *sources_, status_, *tasks_, *messages_, &window, this);
    auto wire = [&window, this](Command which, auto slot) {
        QAction* action = window.command(which);
        action->setEnabled(true);
        connect(action, &QAction::triggered, filters_, slot);
    };
    wire(Command::ExcludeValues, [filters = filters_] { filters->open_exclusion_window(); });
    wire(Command::ExcludePeriods, [filters = filters_] { filters->open_period_exclusion_window(); });
    wire(Command::ResetFilters, [filters = filters_] { filters->reset_filters(); });
    wire(Command::DetectedAggregates, [filters = filters_](bool checked) { filters->on_detected_aggregates_menu(checked); });
    // Connected after the entry wrote the flag into the settings (wire_menu).
    wire(Command::HideAggregates, [filters = filters_] { filters->on_hide_aggregates_toggled(); });
    // The period of the frame the preview shows; none until the preview offers one.
    std::function<std::optional<std::string>()> current_preview_period = [] { return std::optional<std::string>(); };
    filters_->set_current_period_provider(std::move(current_preview_period));
    connect(&window, &MainWindow::delete_current_preview_frame_requested, filters_,
            &FilterController::delete_current_preview_frame);
    connect(&window, &MainWindow::restore_deleted_preview_frame_requested, filters_,
            &FilterController::restore_deleted_preview_frame);
}

void BrivanoApp::_show_error(const QString& message) {
    video_->on_failure();
    status_.stop_analysis_blink(true);
    inputs_->set_inputs_enabled(true);
    status_.finish_progress(QString::fromUtf8(texts::FAILED_STATUS));
    status_.status_var.set(QString::fromUtf8(texts::FAILED_STATUS));
    messages_->show(Messages::Kind::Error, message);
}

}  // namespace brivano::gui
