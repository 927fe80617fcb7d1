/*
 * Assembles the running GUI: the main window first, then the controllers, then the connections
 * between them and the user's actions. Controllers receive each other by reference, pointer or
 * callback, so create_controllers must build them in dependency order, and the wiring steps may
 * run only after it. wire_actions both connects the handlers and records a trigger for them in
 * actions_, which check_wiring then compares with the menu commands. While running, controllers
 * talk through Qt signals, and failures of background tasks end in _show_error. On destruction the
 * workers are stopped before the members go.
 */
#include "gui/brivano_app.h"

#include "core/paths.h"
#include "gui/args.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/input_states.h"
#include "gui/common/messages.h"
#include "gui/resources.h"
#include "gui/settings/setting_binding.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "gui/video/music_controller.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/export_action.h"
#include "gui/workbench/filter_controller.h"
#include "gui/workbench/help_actions.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/order_editor_window.h"
#include "gui/workbench/source_controller.h"
#include "gui/workbench/table_window.h"
#include "video/fonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace brivano::gui {

namespace {
// The single-shot timer needs a running event loop, so the window is raised after construction has
// finished, not during it.
constexpr int BRING_TO_FRONT_DELAY_MS = 150;
}

BrivanoApp::BrivanoApp() : BrivanoApp(core::paths().SETTINGS_PATH) {}

BrivanoApp::BrivanoApp(std::filesystem::path settings_path) {
    // status_ is declared before window_ in the class, so it exists before the window that
    // receives it and is destroyed after it.
    window_ = std::make_unique<MainWindow>(status_, QString::fromStdString(core::paths().VIDEO_DIR.string()));
    MainWindow& window = *window_;
    window.setWindowTitle(QString::fromUtf8(APP_NAME));
    window.resize(1080, 640);
    window.setMinimumSize(760, 440);
    const QString icon = app_icon_path();
    // The icon is optional: when its file does not exist, the window keeps the default one and the
    // start goes on.
    if (QFileInfo::exists(icon)) window.setWindowIcon(QIcon(icon));

    // The order of these four calls is fixed. wire_actions and wire_menu_checks dereference the
    // controllers made here, and check_wiring reads the table that wire_actions fills.
    create_controllers(std::move(settings_path));
    wire_actions();
    wire_menu_checks();
    check_wiring();

    // From here on the signal connections exist, so whatever the preview or the source controller
    // emits during these last steps reaches its receivers. Moved above the wiring, such signals
    // would be lost.
    preview_->clear_charts(QString::fromUtf8(texts::INITIAL_CHART_MESSAGE));
    settings_->install_settings_traces();
    window.install_keyboard_bindings();
    QTimer::singleShot(BRING_TO_FRONT_DELAY_MS, &window, &MainWindow::bring_to_front);
    sources_->_restore_last_source_notice();
}

// The body runs before the members are destroyed, so window_ and status_ still exist while
// shutdown() waits. The result is dropped here; a caller that must know whether a task is still
// running asks stop_workers() first.
BrivanoApp::~BrivanoApp() {
    // Workers may still post into the window's texts: stop them before the window goes.
    tasks_->shutdown();
}

// True only when shutdown() reports 0. The destructor calls shutdown() again later, so a call here
// does not replace that one.
bool BrivanoApp::stop_workers() { return tasks_->shutdown() == 0; }

QMainWindow* BrivanoApp::window() const { return window_.get(); }

// Also the slot for window_opened of the table and order editor controllers. The input lock can
// only disable windows it has been told about.
void BrivanoApp::register_window(QWidget* window) { inputs_->register_window(window); }

// The accessors from here on dereference their pointers unchecked. That holds because
// create_controllers sets all of them before the constructor returns. The references must not be
// used after this object is gone.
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

// The controllers and what they tell each other; no user action is connected here.
void BrivanoApp::create_controllers(std::filesystem::path settings_path) {
    MainWindow& window = *window_;
    messages_ = std::make_unique<Messages>(&window);
    inputs_ = std::make_unique<InputLock>(&window);
    tasks_ = new TaskRunner(this);
    // The task's kind picks the progress style: only VideoController::TASK_KIND is shown as video
    // frames, any other kind as other. The lambda reaches status_ through `this`, so the runner
    // must not report after this object's members are destroyed.
    tasks_->set_progress_sink([this](const std::string& kind, const QString& action, std::optional<int64_t> current,
                                     std::optional<int64_t> total) {
        status_.update_progress(action, current, total,
                                kind == VideoController::TASK_KIND ? ProgressStatus::ProgressKind::video_frames
                                                                   : ProgressStatus::ProgressKind::other);
    });
    // The controllers below share this one runner, so a failed task of any of them arrives at the
    // same handler.
    connect(tasks_, &TaskRunner::failed, this, &BrivanoApp::_show_error);

    // Settings come before the other controllers because nearly all of them take a reference to
    // them in their constructor.
    settings_ = new SettingsController(std::move(settings_path), video::detect_font_families(), status_.status_var,
                                       *messages_, this);
    sources_ = new SourceController(*settings_, status_, *tasks_, *messages_, &window, this);
    // Settings and sources need each other. The source controller gets the settings in its
    // constructor; the settings get the source afterwards through this callback, which asks for
    // the current one at each call.
    settings_->set_source_provider([sources = sources_] { return sources->current_source(); });
    // The filter asks for the shown period only when the user deletes a frame, long after the
    // preview below exists.
    filters_ = new FilterController(
        *settings_, *sources_, status_, *tasks_, *messages_, [this] { return preview_->current_period(); }, &window,
        this);
    // The filter must exist by now, because its column cache is fetched while this call is being
    // made. The source and its key are passed as callbacks, so a refresh sees the source of that
    // moment and not the one present at start. before_refresh lets the filter load the period
    // exclusions that belong to the current source.
    preview_ = new PreviewController(
        window.charts(), *settings_, *tasks_, status_,
        PreviewController::Inputs{
            .source = [sources = sources_] { return sources->source(); },
            .source_key = [sources = sources_] { return sources->source_key(); },
            .columns = filters_->column_cache(),
            .before_refresh = [filters = filters_] { filters->load_period_exclusions_for_current_source(); }},
        this);
    // Source and filter do not hold the preview itself for these requests; they emit signals, and
    // the connections are made here because only now do both ends exist.
    connect(sources_, &SourceController::clear_charts_requested, preview_, &PreviewController::clear_charts);
    connect(sources_, &SourceController::preview_cache_clear_requested, preview_, &PreviewController::source_changed);
    connect(sources_, &SourceController::refresh_requested, preview_, &PreviewController::refresh_charts);
    connect(sources_, &SourceController::preview_note_requested, preview_, &PreviewController::add_status_note);
    connect(filters_, &FilterController::refresh_requested, preview_, &PreviewController::refresh_charts);
    // Hands out a plain pointer that owns nothing. It is fetched anew at each call, so receivers
    // should ask again instead of keeping it across a change of source.
    auto source = [sources = sources_]() -> const core::DataSource* { return sources->source().get(); };
    // Built before the video controller, which takes the music controller by reference.
    music_ = new MusicController(*settings_, status_, *messages_, source, &window, this);
    video_ = new VideoController(window.charts(), status_, *inputs_, *preview_, *settings_, *tasks_, *messages_, source,
                                 *music_, this);
    help_ = new HelpActions(&window, *messages_, this);
    settings_window_ = new SettingsWindowController(*settings_, *sources_, status_, *messages_, &window, this);
    // The settings window is registered when it opens, not here, since the controller may exist
    // without a window. Without this, a render would leave its inputs enabled.
    connect(settings_window_, &SettingsWindowController::window_opened, this,
            [this](QWidget* opened) { inputs_->register_window(opened); });
    connect(sources_, &SourceController::settings_window_requested, settings_window_,
            [this](const QString& section) { settings_window_->open_settings_window(section); });
    // The decision about closing the main window is left to the settings window controller, which
    // is asked at the moment of closing.
    window.set_close_guard([this] { return settings_window_->allow_main_window_close(); });

    export_ = new ExportAction(*settings_, *sources_, status_, *tasks_, *messages_, filters_->column_cache(), this);

    tables_ = new TableController(*settings_, *sources_, status_, *tasks_, *messages_, filters_->column_cache(),
                                  &window, this);
    order_editor_ = new OrderEditorController(
        *settings_, *preview_, status_, *messages_, [sources = sources_] { return sources->source_key(); }, &window,
        this);
    connect(tables_, &TableController::window_opened, this, &BrivanoApp::register_window);
    connect(order_editor_, &OrderEditorController::window_opened, this, &BrivanoApp::register_window);

    // These entries supply data and queries and are filled here; the entries that stand for user
    // actions follow in wire_actions. check_wiring asks this same object for what is missing, so
    // both must be done before it runs.
    SettingsWindowActions& actions = settings_window_->actions();
    // The settings window gets pointers to what the filter controller holds, not copies, so the
    // filter controller must outlive their use.
    actions.filter_fields = &filters_->filter_fields();
    actions.filter_values = &filters_->filter_value_entries();
    actions.on_filter_value_row = [filters = filters_](int row) { filters->on_filter_value_selected(row); };
    actions.shown_filter_value_row = [filters = filters_] { return filters->shown_filter_entry(); };
    actions.set_filter_values = [filters = filters_](const std::vector<std::string>& values) {
        filters->set_filter_values(values, false, false);
    };
    actions.music_status = &music_->music_status();
    // The init captures copy the pointer at this moment. That is why these lines stand below the
    // creation of the controllers: an earlier copy of preview_ would be null for good.
    actions.refresh_preview_saying = [p = preview_](const QString& done) { p->refresh_charts_saying(done); };
}

// The action table: every menu entry, every action of the settings window's sections and every
// control of the main window, each with its handler, connected here and nowhere else.
void BrivanoApp::wire_actions() {
    using Command = MainWindow::Command;
    MainWindow& window = *window_;
    ChartSurface& surface = window.charts();
    SettingsWindowActions& settings_actions = settings_window_->actions();

    // Enables a menu entry, connects it and records it in one step. The recorded name is the
    // prefix plus the entry's text, and check_wiring builds the same string to find it, so the
    // text must not change in between. The recorded trigger goes through QAction::trigger(), which
    // flips a checkable entry first, as a click does.
    auto menu = [this, &window](Command which, std::function<void(bool checked)> handler) {
        QAction* action = window.command(which);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)](bool checked) { handler(checked); });
        actions_.push_back({QStringLiteral("Menü: ") + action->text(), [action] { action->trigger(); }});
    };
    // Adapts a handler without parameters to the menu's signature by dropping the checked state.
    auto plain = [](std::function<void()> handler) { return [handler = std::move(handler)](bool) { handler(); }; };
    // Stores the handler in the given member of the settings window's actions. The recorded
    // trigger keeps the member pointer, not the handler, so it runs whatever that member holds
    // when it is called.
    auto section = [this, &settings_actions](const char* name, SettingsAction SettingsWindowActions::*member,
                                             SettingsAction handler) {
        settings_actions.*member = std::move(handler);
        actions_.push_back({QStringLiteral("Einstellungen: ") + QString::fromUtf8(name),
                            [w = settings_window_, member] { (w->actions().*member)(); }});
    };
    // A control of the main window, reached by its object name.
    auto control = [this, &surface](const char* object_name, const QString& text) {
        // Only records a trigger; the connections themselves are made further down. The button is
        // looked up at each call, and an unknown object name does nothing, so the names have to
        // match those set in the chart surface. click() has no effect on a disabled button, just
        // as for the user.
        actions_.push_back(
            {QStringLiteral("Hauptfenster: ") + text, [&surface, name = QString::fromLatin1(object_name)] {
                 if (auto* button = surface.findChild<QAbstractButton*>(name)) button->click();
             }});
    };

    // --- menus ---
    menu(Command::LoadFile, plain([s = sources_] { s->choose_file(); }));
    menu(Command::LoadLastFile, plain([s = sources_] { s->load_last_file(); }));
    // close() sends the window a close event, which can be refused, so quitting from the menu does
    // not skip a question asked on closing.
    menu(Command::Quit, plain([&window] { window.close(); }));
    menu(Command::Inspect, plain([s = sources_] { s->inspect_current(); }));
    menu(Command::Export, plain([e = export_] { e->export_current(); }));
    menu(Command::TableAll, plain([t = tables_] { t->open_table_window(false); }));
    menu(Command::TableFiltered, plain([t = tables_] { t->open_table_window(true); }));
    menu(Command::TableAllExternal, plain([t = tables_] { t->open_table_external(false); }));
    menu(Command::TableFilteredExternal, plain([t = tables_] { t->open_table_external(true); }));
    menu(Command::OrderEditor, plain([e = order_editor_] { e->open_order_editor(); }));
    // The strings are more than labels: they are passed unchanged to open_settings_window to
    // select the section, so renaming one here alone would break its entry.
    const std::pair<Command, const char*> sections[] = {{Command::SettingsData, "Daten"},
                                                        {Command::SettingsFields, "Felder und Filter"},
                                                        {Command::SettingsNumbers, "Zahlen"},
                                                        {Command::SettingsVideo, "Video"},
                                                        {Command::SettingsFont, "Schrift"}};
    for (const auto& [command, name] : sections)
        menu(command, plain([w = settings_window_, name = QString::fromUtf8(name)] { w->open_settings_window(name); }));
    menu(Command::ChooseBackground, plain([w = settings_window_] { w->choose_background_image(); }));
    menu(Command::ClearBackground, plain([w = settings_window_] { w->clear_background_image(); }));
    menu(Command::SaveSettings, plain([s = settings_] { s->remember_settings_now(); }));
    menu(Command::ExcludeValues, plain([f = filters_] { f->open_exclusion_window(); }));
    menu(Command::ExcludePeriods, plain([f = filters_] { f->open_period_exclusion_window(); }));
    // This handler takes the checked state directly, while the next entry writes the setting first
    // and then tells the filter.
    menu(Command::DetectedAggregates, [f = filters_](bool checked) { f->on_detected_aggregates_menu(checked); });
    // The entry's check state is the setting; the filter reacts once the setting holds it.
    menu(Command::HideAggregates, [f = filters_, &model = settings_->model()](bool checked) {
        model.set(workbench::keys::exclude_aggregates, checked);
        f->on_hide_aggregates_toggled();
    });
    menu(Command::ResetFilters, plain([f = filters_] { f->reset_filters(); }));
    menu(Command::HelpPdf, plain([h = help_] { h->open_help_pdf(); }));
    menu(Command::About, plain([h = help_] { h->show_about(); }));

    // --- the settings window's sections ---
    using A = SettingsWindowActions;
    section("Vorschau neu berechnen", &A::refresh_preview, [p = preview_] { p->refresh_charts(); });
    section("Neu zeichnen", &A::redraw, [p = preview_] { p->draw_charts(); });
    // The category's own exclusions follow the field by themselves (the filter observes it).
    section("Kategorie:", &A::on_category_field_changed, [p = preview_] { p->refresh_charts(); });
    // The field is read from the model, so the new choice must be stored there before this action
    // runs. The filter switches to it first; the refresh after that already works with the new
    // selection.
    section("Auswahlspalte:", &A::on_filter_field_changed, [this] {
        filters_->choose_filter_field(settings_->model().get(workbench::keys::filter_field));
        preview_->refresh_charts();
    });
    section("Werte...", &A::open_filter_value_window, [f = filters_] { f->open_filter_value_window(); });
    section("Ausschlüsse...", &A::open_exclusion_window, [f = filters_] { f->open_exclusion_window(); });
    section("Zeit-Ausschlüsse...", &A::open_period_exclusion_window,
            [f = filters_] { f->open_period_exclusion_window(); });
    section("Brivano-CSV exportieren", &A::export_current, [e = export_] { e->export_current(); });
    section("Formel:", &A::apply_conversion_formula, [w = settings_window_] { w->apply_conversion_formula(); });
    section("Ausgabegröße:", &A::on_video_size_preset_changed,
            [w = settings_window_] { w->on_video_size_preset_changed(); });
    section("Balkenstil:", &A::on_render_mode_changed, [p = preview_] { p->on_render_mode_changed(); });
    section("Finden", &A::autodetect_music_library_path, [m = music_] { m->autodetect_music_library_path(); });
    section("Wählen... (Musikdatenbank)", &A::choose_music_library_path,
            [m = music_] { m->choose_music_library_path(); });
    section("Vorschlag/Lizenz", &A::show_music_suggestion, [m = music_] { m->show_music_suggestion(); });
    section("Player...", &A::open_music_player_window, [m = music_] { m->open_music_player_window(); });
    section("Ausgewählte Tabelle ansehen", &A::open_filtered_table, [t = tables_] { t->open_table_window(true); });
    section("Ganze Tabelle ansehen", &A::open_full_table, [t = tables_] { t->open_table_window(false); });
    section("Ausgewählte Tabelle extern", &A::open_filtered_table_external,
            [t = tables_] { t->open_filtered_table_external(); });

    // --- the main window's controls ---
    auto kind_of = [](const QString& chart) {
        // Only the exact text "pie" selects the pie chart; "hist" and any other text, even an
        // empty one, select the histogram.
        return chart == QLatin1String("pie") ? video::ChartKind::pie : video::ChartKind::hist;
    };
    connect(&surface, &ChartSurface::video_requested, video_,
            [v = video_, kind_of](const QString& chart) { v->generate_video(kind_of(chart)); });
    connect(&surface, &ChartSurface::view_video_requested, video_,
            [v = video_, kind_of](const QString& chart) { v->view_video(kind_of(chart)); });
    connect(&surface, &ChartSurface::cancel_video_requested, video_, &VideoController::cancel_video);
    // Shown and cleared charts lead to the same slot, so the video controller hears about both
    // ways in which the preview can change.
    connect(preview_, &PreviewController::preview_shown, video_, &VideoController::on_preview_changed);
    connect(preview_, &PreviewController::charts_cleared, video_, &VideoController::on_preview_changed);
    connect(sources_, &SourceController::source_changed, video_, &VideoController::on_source_changed);
    connect(&surface, &ChartSurface::animation_requested, preview_, &PreviewController::toggle_animation);
    connect(&surface, &ChartSurface::period_changed, preview_, &PreviewController::on_period_slider);
    connect(&surface, &ChartSurface::speed_changed, preview_, &PreviewController::on_animation_speed_changed);
    connect(&surface, &ChartSurface::render_mode_clicked, preview_, &PreviewController::on_render_mode_changed);
    connect(&surface, &ChartSurface::scale_chosen, preview_, [p = preview_] { p->draw_charts(); });
    connect(&window, &MainWindow::step_preview_frame_requested, preview_, &PreviewController::step_preview_frame);
    connect(&window, &MainWindow::delete_current_preview_frame_requested, filters_,
            &FilterController::delete_current_preview_frame);
    connect(&window, &MainWindow::restore_deleted_preview_frame_requested, filters_,
            &FilterController::restore_deleted_preview_frame);
    // The object names are for the lookup, the texts only for the table. The two view buttons
    // share one text, so a suffix keeps their rows apart.
    control("pie_video_button", QString::fromUtf8(texts::VIDEO_PIE));
    control("hist_video_button", QString::fromUtf8(texts::VIDEO_HIST));
    control("pie_view_button", QString::fromUtf8(texts::VIEW_VIDEO) + QStringLiteral(" (Torte)"));
    control("hist_view_button", QString::fromUtf8(texts::VIEW_VIDEO) + QStringLiteral(" (Histogramm)"));
    control("animate_button", QString::fromUtf8(texts::PLAY_ANIMATION));
    control("video_cancel_button", QString::fromUtf8(texts::CANCEL_VIDEO));
    control("mode_3d_radio", QStringLiteral("3D"));
    control("mode_2d_radio", QStringLiteral("2D"));
    actions_.push_back({QStringLiteral("Hauptfenster: Skala"), [&surface] {
                            if (auto* scale = surface.findChild<QComboBox*>(QStringLiteral("scale_combo"))) {
                                // Switches between the first two entries: index 0 becomes 1, and
                                // index 1 becomes 0.
                                scale->setCurrentIndex(1 - scale->currentIndex());
                                // QComboBox emits textActivated only for a choice by the user, not
                                // for setCurrentIndex, so it is emitted by hand to run the same
                                // path as a real choice.
                                emit scale->textActivated(scale->currentText());
                            }
                        }});
    actions_.push_back({QStringLiteral("Hauptfenster: Slider"), [&surface] { surface.move_period_slider(0); }});
    actions_.push_back({QStringLiteral("Hauptfenster: Tempo"), [&surface] {
                            // Alternates between two values because setValue with the present
                            // value emits no valueChanged: 200 becomes 300, while 300 or any other
                            // value becomes 200.
                            if (auto* speed = surface.findChild<QSlider*>(QStringLiteral("speed_scale")))
                                speed->setValue(speed->value() == 200 ? 300 : 200);
                        }});
}

// Check items show their settings whatever changed them.
void BrivanoApp::wire_menu_checks() {
    using Command = MainWindow::Command;
    using namespace workbench;
    SettingsModel& model = settings_->model();
    QAction* hide_aggregates = window_->command(Command::HideAggregates);
    auto show_hide_aggregates = [hide_aggregates, &model] {
        hide_aggregates->setChecked(model.get(keys::exclude_aggregates));
    };
    // Called once by hand for the value the model holds now; the observer below covers later
    // changes. setChecked does not emit triggered, so updating the check mark does not run the
    // menu handler again and no loop arises.
    show_hide_aggregates();
    observe(model, keys::exclude_aggregates, hide_aggregates, show_hide_aggregates);
    QAction* detected = window_->command(Command::DetectedAggregates);
    auto show_detected = [detected, &model] { detected->setChecked(model.get(keys::detected_aggregates_excluded)); };
    show_detected();
    observe(model, keys::detected_aggregates_excluded, detected, show_detected);
}

// A menu entry or a settings action without its handler is a wiring fault, not a feature that is
// missing: say which, at once.
void BrivanoApp::check_wiring() const {
    // The settings window's own list of unfilled actions is the start; unwired menu entries are
    // added to it, so one error names them all.
    std::vector<std::string> missing = settings_window_->actions().missing();
    // Walks the enum by number, which relies on the commands being numbered from 0 without gaps
    // and Count standing last. Each command also needs an action in the window, since the pointer
    // is dereferenced unchecked.
    for (size_t c = 0; c < static_cast<size_t>(MainWindow::Command::Count); ++c) {
        QAction* action = window_->command(static_cast<MainWindow::Command>(c));
        const QString name = QStringLiteral("Menü: ") + action->text();
        const bool wired =
            std::any_of(actions_.begin(), actions_.end(), [&](const WiredAction& row) { return row.name == name; });
        // Only menu entries are looked up in the table. The rows for the main window's controls
        // are not checked here.
        if (!wired) missing.push_back(name.toStdString());
    }
    if (missing.empty()) return;
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    // Thrown inside the constructor, so no application object comes into being. Two missing names
    // "A" and "B" are listed as "A, B".
    throw std::logic_error("Nicht verbundene Aktionen: " + names);
}

void BrivanoApp::_show_error(const QString& message) {
    // Called for a failure of any task, not just a render, so on_failure must also cope with no
    // video being made.
    video_->on_failure();
    status_.stop_analysis_blink(true);
    inputs_->set_inputs_enabled(true);
    status_.finish_progress(QString::fromUtf8(texts::FAILED_STATUS));
    status_.status_var.set(QString::fromUtf8(texts::FAILED_STATUS));
    // The box comes last, so that progress, status line and inputs are already back in their idle
    // state when the message appears.
    messages_->show(Messages::Kind::Error, message);
}

}  // namespace brivano::gui
