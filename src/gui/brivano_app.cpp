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
#include "gui/settings/window/settings_window.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "gui/video/music_controller.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/filter_controller.h"
#include "gui/workbench/export_action.h"
#include "gui/workbench/help_actions.h"
#include "gui/workbench/input_states.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/messages.h"
#include "gui/workbench/order_editor_window.h"
#include "gui/workbench/table_window.h"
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
    preview_ = new PreviewController(window.charts(), *settings_, *tasks_, status_, this);
    preview_->set_source_provider([sources = sources_] { return sources->source(); },
                                  [sources = sources_] { return sources->source_key(); });
    connect(sources_, &SourceController::clear_charts_requested, preview_, &PreviewController::clear_charts);
    connect(sources_, &SourceController::preview_cache_clear_requested, preview_, &PreviewController::source_changed);
    connect(sources_, &SourceController::refresh_requested, preview_, &PreviewController::refresh_charts);
    connect(&window, &MainWindow::step_preview_frame_requested, preview_, &PreviewController::step_preview_frame);
    video_ = new VideoController(window.charts(), status_, *inputs_, this);
    video_->attach(*preview_, *settings_, *tasks_, *messages_, [sources = sources_]() -> const core::DataSource* {
        return sources->source().get();
    });
    music_ = new MusicController(*settings_, status_, *messages_, &window, this);
    music_->set_source_provider([sources = sources_]() -> const core::DataSource* { return sources->source().get(); });
    video_->set_music(music_);
    help_ = new HelpActions(&window, *messages_, this);
    settings_window_ = new SettingsWindowController(*settings_, *sources_, status_, *messages_, &window, this);
    connect(settings_window_, &SettingsWindowController::window_opened, this,
            [this](QWidget* opened) { inputs_->register_window(opened); });
    connect(sources_, &SourceController::settings_window_requested, settings_window_,
            [this](const QString& section) { settings_window_->open_settings_window(section); });
    window.set_close_guard([this] { return settings_window_->allow_main_window_close(); });
    SettingsWindowActions& actions = settings_window_->actions();
    actions.refresh_preview = [this] { preview_->refresh_charts(); };
    actions.redraw = [this] { preview_->draw_charts(); };
    actions.on_render_mode_changed = [this] { preview_->on_render_mode_changed(); };
    actions.autodetect_music_library_path = [music = music_] { music->autodetect_music_library_path(); };
    actions.choose_music_library_path = [music = music_] { music->choose_music_library_path(); };
    actions.show_music_suggestion = [music = music_] { music->show_music_suggestion(); };
    actions.open_music_player_window = [music = music_] { music->open_music_player_window(); };
    actions.music_status = &music_->music_status();

    wire_menu();
    wire_filters();
    wire_tables();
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
PreviewController& BrivanoApp::preview() { return *preview_; }
SourceController& BrivanoApp::sources() { return *sources_; }
SettingsWindowController& BrivanoApp::settings_window() { return *settings_window_; }
SettingsController& BrivanoApp::settings() { return *settings_; }
FilterController& BrivanoApp::filters() { return *filters_; }
ExportAction& BrivanoApp::exporter() { return *export_; }
HelpActions& BrivanoApp::help() { return *help_; }
ProgressStatus& BrivanoApp::status() { return status_; }
TableController& BrivanoApp::tables() { return *tables_; }
OrderEditorController& BrivanoApp::order_editor() { return *order_editor_; }
VideoController& BrivanoApp::video() { return *video_; }
MusicController& BrivanoApp::music() { return *music_; }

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
    const std::pair<Command, const char*> sections[] = {{Command::SettingsData, "Daten"},
                                                        {Command::SettingsFields, "Felder und Filter"},
                                                        {Command::SettingsNumbers, "Zahlen"},
                                                        {Command::SettingsVideo, "Video"},
                                                        {Command::SettingsFont, "Schrift"}};
    for (const auto& [command, section] : sections)
        wire(command, settings_window_,
             [w = settings_window_, name = QString::fromUtf8(section)] { w->open_settings_window(name); });
    wire(Command::ChooseBackground, settings_window_, [w = settings_window_] { w->choose_background_image(); });
    wire(Command::ClearBackground, settings_window_, [w = settings_window_] { w->clear_background_image(); });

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
    filters_->set_current_period_provider([preview = preview_] { return preview->current_period(); });
    preview_->set_column_cache(filters_->column_cache());
    preview_->set_before_refresh([filters = filters_] { filters->load_period_exclusions_for_current_source(); });
    connect(filters_, &FilterController::refresh_requested, preview_, &PreviewController::refresh_charts);

    SettingsWindowActions& actions = settings_window_->actions();
    actions.filter_fields = &filters_->filter_fields();
    actions.filter_values = &filters_->filter_value_entries();
    actions.on_filter_field_changed = [this] {
        filters_->choose_filter_field(settings_->model().get(workbench::keys::filter_field));
        preview_->refresh_charts();
    };
    actions.on_filter_value_row = [filters = filters_](int row) { filters->on_filter_value_selected(row); };
    actions.shown_filter_value_row = [filters = filters_] { return filters->shown_filter_entry(); };
    actions.open_filter_value_window = [filters = filters_] { filters->open_filter_value_window(); };
    actions.open_exclusion_window = [filters = filters_] { filters->open_exclusion_window(); };
    actions.open_period_exclusion_window = [filters = filters_] { filters->open_period_exclusion_window(); };

    export_ = new ExportAction(*settings_, *sources_, status_, *tasks_, *messages_, filters_->column_cache(), this);
    actions.export_current = [exporter = export_] { exporter->export_current(); };
    wire(Command::Export, [exporter = export_] { exporter->export_current(); });
    connect(&window, &MainWindow::delete_current_preview_frame_requested, filters_,
            &FilterController::delete_current_preview_frame);
    connect(&window, &MainWindow::restore_deleted_preview_frame_requested, filters_,
            &FilterController::restore_deleted_preview_frame);
}

void BrivanoApp::wire_tables() {
    using Command = MainWindow::Command;
    MainWindow& window = *window_;
    tables_ = new TableController(*settings_, *sources_, status_, *tasks_, *messages_, filters_->column_cache(), &window,
                                  this);
    order_editor_ = new OrderEditorController(*settings_, *preview_, status_, *messages_,
                                              [sources = sources_] { return sources->source_key(); }, &window, this);
    connect(tables_, &TableController::window_opened, this, &BrivanoApp::register_window);
    connect(order_editor_, &OrderEditorController::window_opened, this, &BrivanoApp::register_window);
    auto wire = [&window](Command which, QObject* receiver, auto slot) {
        QAction* action = window.command(which);
        action->setEnabled(true);
        connect(action, &QAction::triggered, receiver, slot);
    };
    wire(Command::TableAll, tables_, [t = tables_] { t->open_table_window(false); });
    wire(Command::TableFiltered, tables_, [t = tables_] { t->open_table_window(true); });
    wire(Command::TableAllExternal, tables_, [t = tables_] { t->open_table_external(false); });
    wire(Command::TableFilteredExternal, tables_, [t = tables_] { t->open_table_external(true); });
    wire(Command::OrderEditor, order_editor_, [e = order_editor_] { e->open_order_editor(); });
    SettingsWindowActions& actions = settings_window_->actions();
    actions.open_filtered_table = [t = tables_] { t->open_table_window(true); };
    actions.open_full_table = [t = tables_] { t->open_table_window(false); };
    actions.open_filtered_table_external = [t = tables_] { t->open_filtered_table_external(); };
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
