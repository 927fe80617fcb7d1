/*
 * Runs the settings window, which shows one section at a time, and carries out what its buttons
 * and fields ask for. Opening it starts a session with a snapshot of the current values and builds
 * the section's page, whose fields are bound to the shared model. Closing can therefore write the
 * snapshot back, and loading a profile uses the same restore; saving makes the current values the
 * new snapshot. The preview and other work outside the window are reached through a set of
 * callbacks. Answers to questions and file choices arrive through functions too, so code after
 * such a call may run before the answer.
 */
#include "gui/settings/window/settings_window.h"

#include "core/paths.h"
#include "gui/args.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/resources.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/sections.h"
#include "gui/texts.h"
#include "gui/workbench/source_controller.h"
#include "video/fonts.h"
#include "workbench/display_settings.h"
#include "workbench/settings_dialog_state.h"
#include "workbench/settings_records.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace brivano::gui {

namespace wb = workbench;

namespace {

const QString PROFILE_FILTERS = QStringLiteral("JSON (*.json);;Alle Dateien (%1)")
                                    .arg(
#ifdef _WIN32
                                        QStringLiteral("*.*")
#else
                                        // Linux choosers take "*.*" literally, which hides names without a dot.
                                        QStringLiteral("*")
#endif
                                    );

// The window itself: its close box goes through the controller's question.
class SettingsWindow : public QWidget {
public:
    // Without a parent no other widget deletes this window, and closing must not do it either. The
    // controller does, in destroy_window() or in its destructor.
    SettingsWindow(SettingsWindowController& controller) : QWidget(nullptr, Qt::Window), controller_(controller) {
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    // The event is always refused, because the answer about unsaved changes may come later. Once
    // the window may go, destroy_window() hides and deletes it without another close event.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        controller_.close_settings_window();
    }

private:
    SettingsWindowController& controller_;
};

}  // namespace

// Lists the names of the members checked here that are still unset: with all but redraw set, the
// result is {"redraw"}. Nothing ties this list to the struct, so a member added there needs its
// own line here.
std::vector<std::string> SettingsWindowActions::missing() const {
    std::vector<std::string> names;
    auto need = [&names](bool present, const char* name) {
        if (!present) names.emplace_back(name);
    };
    need(bool(refresh_preview), "refresh_preview");
    need(bool(refresh_preview_saying), "refresh_preview_saying");
    need(bool(redraw), "redraw");
    need(bool(on_category_field_changed), "on_category_field_changed");
    need(bool(on_filter_field_changed), "on_filter_field_changed");
    need(bool(on_filter_value_row), "on_filter_value_row");
    need(bool(shown_filter_value_row), "shown_filter_value_row");
    need(bool(set_filter_values), "set_filter_values");
    need(bool(open_filter_value_window), "open_filter_value_window");
    need(bool(open_exclusion_window), "open_exclusion_window");
    need(bool(open_period_exclusion_window), "open_period_exclusion_window");
    need(bool(export_current), "export_current");
    need(bool(apply_conversion_formula), "apply_conversion_formula");
    need(bool(on_video_size_preset_changed), "on_video_size_preset_changed");
    need(bool(on_render_mode_changed), "on_render_mode_changed");
    need(bool(autodetect_music_library_path), "autodetect_music_library_path");
    need(bool(choose_music_library_path), "choose_music_library_path");
    need(bool(show_music_suggestion), "show_music_suggestion");
    need(bool(open_music_player_window), "open_music_player_window");
    need(bool(open_filtered_table), "open_filtered_table");
    need(bool(open_full_table), "open_full_table");
    need(bool(open_filtered_table_external), "open_filtered_table_external");
    need(filter_fields != nullptr, "filter_fields");
    need(filter_values != nullptr, "filter_values");
    need(music_status != nullptr, "music_status");
    return names;
}

SettingsWindowController::SettingsWindowController(SettingsController& settings, SourceController& sources,
                                                   ProgressStatus& status, Messages& messages, QWidget* main_window,
                                                   QObject* parent)
    : QObject(parent),
      settings_(settings),
      sources_(sources),
      status_(status),
      messages_(messages),
      main_window_(main_window) {
    auto show_families = [this] {
        QStringList families;
        for (const auto& family : settings_.model().font_families()) families << qs(family);
        font_families_.setStringList(families);
    };
    // Filled once by hand, since the signal reports just the changes that come after the
    // connection. Each later change replaces the whole list.
    show_families();
    connect(&settings_.model(), &SettingsModel::font_families_changed, this, show_families);
}

// The window has no parent that would delete it, and it holds a reference to this controller, so
// it must not outlive it. With no window open this deletes null, which does nothing.
SettingsWindowController::~SettingsWindowController() { delete window_.data(); }

// open_settings_window() compares with these texts. The last one is reached there through the
// final else, so a name added here without a branch of its own would show the font page.
const QStringList& SettingsWindowController::sections() {
    static const QStringList names{"Daten", "Felder und Filter", "Zahlen", "Video", "Schrift"};
    return names;
}

bool SettingsWindowController::dirty() const { return window_ && settings_.window_session().changed(); }

void SettingsWindowController::refresh_preview() {
    if (actions_.refresh_preview) actions_.refresh_preview();
}

void SettingsWindowController::redraw() {
    if (actions_.redraw) actions_.redraw();
}

// An unknown section opens the first one, "Daten". If a window is already open, there are three
// cases: the same section just comes to the front, another section is refused with a warning while
// changes are unsaved, and otherwise the old window is destroyed and a new one built.
void SettingsWindowController::open_settings_window(const QString& asked) {
    const QString section = sections().contains(asked) ? asked : sections().front();
    SettingsPersistence& persistence = settings_.persistence();
    SettingsWindowSession& session = settings_.window_session();
    if (window_) {
        if (section_ == section) {
            window_->raise();
            window_->activateWindow();
            return;
        }
        if (session.changed()) {
            messages_.show(Messages::Kind::Warning, QString::fromUtf8(texts::SAVE_OPEN_SETTINGS_FIRST));
            window_->raise();
            return;
        }
        destroy_window();
    }

    persistence.flush_pending_save();
    auto* window = new SettingsWindow(*this);
    window_ = window;
    section_ = section;
    // This is the state that discarding returns to. It is taken before the page is built, so that
    // nothing the bound fields do while being set up becomes part of it.
    session.open(settings_dialog_state());

    window->setObjectName(QStringLiteral("settings_window"));
    window->setWindowTitle(QStringLiteral("Einstellungen - ") + section);
    window->resize(SETTINGS_WINDOW_WIDTH, SETTINGS_WINDOW_HEIGHT);
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) window->setWindowIcon(QIcon(icon));

    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* page = new QWidget(window);
    page->setObjectName(QStringLiteral("settings_section"));
    outer->addWidget(page, 1);
    // Bundles what a section needs to build its fields. The last two entries go through the
    // methods here that test for an unset callback, so a section may call them without a test of
    // its own.
    SectionContext context{make_settings_form(page, settings_.model(), status_.status_var),
                           *this,
                           sources_,
                           status_,
                           actions_,
                           [this] { refresh_preview(); },
                           [this] { redraw(); }};
    // The font section alone hands back samples. For the others the list stays empty and
    // update_font_previews() has nothing to do.
    font_samples_.clear();
    if (section == QLatin1String("Daten"))
        build_data_section(context);
    else if (section == QLatin1String("Felder und Filter"))
        build_fields_section(context);
    else if (section == QLatin1String("Zahlen"))
        build_numbers_section(context);
    else if (section == QLatin1String("Video"))
        build_video_section(context);
    else {
        font_samples_ = build_font_settings_tab(context);
        update_font_previews();
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* save = new QPushButton(QStringLiteral("Speichern"), window);
    save->setObjectName(QStringLiteral("settings_save"));
    add_hint(save, QStringLiteral("Aktuelle Einstellungen dauerhaft speichern."), &status_.status_var);
    connect(save, &QPushButton::clicked, this, [this] { save_settings_dialog(); });
    auto* save_profile = new QPushButton(QStringLiteral("Profil speichern..."), window);
    connect(save_profile, &QPushButton::clicked, this, &SettingsWindowController::save_settings_profile);
    auto* load_profile = new QPushButton(QStringLiteral("Profil laden..."), window);
    connect(load_profile, &QPushButton::clicked, this, &SettingsWindowController::load_settings_profile);
    auto* close = new QPushButton(QStringLiteral("Schließen"), window);
    close->setObjectName(QStringLiteral("settings_close"));
    connect(close, &QPushButton::clicked, this, [this] { close_settings_window(); });
    buttons->addWidget(save);
    buttons->addWidget(save_profile);
    buttons->addWidget(load_profile);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    session.set_save_button(save);

    window->show();
    // Sent last, so that a receiver finds the window fully built and shown.
    emit window_opened(window);
}

// Serves both closing and switching to another section. The window is hidden at once but deleted
// later, because the call can come from a click on one of its own buttons, whose signal is still
// being handled.
void SettingsWindowController::destroy_window() {
    settings_.window_session().close();
    font_samples_.clear();
    if (window_) {
        window_->hide();
        window_->deleteLater();
    }
    // Cleared now and not when the deletion happens: window_ tells the other methods whether a
    // settings window is open, and the next opening must not find the old one.
    window_ = nullptr;
    section_.clear();
}

// Returns false if saving failed, and close_settings_window() then keeps the window. On success
// the current values become the snapshot, so a later discard returns to them and not to the state
// at opening.
bool SettingsWindowController::save_settings_dialog() {
    SettingsPersistence& persistence = settings_.persistence();
    SettingsWindowSession& session = settings_.window_session();
    // Read before mark_saved(), after which the session no longer counts as changed.
    const bool had_changes = session.changed();
    try {
        persistence.remember_current_source_now();
    } catch (const std::exception& e) {
        // The window stays changed, so that nothing looks saved that is not.
        messages_.show(Messages::Kind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    session.mark_saved(settings_dialog_state());
    status_.status_var.set(QString::fromUtf8(texts::SETTINGS_SAVED));
    if (had_changes) {
        refresh_preview();
        // The refresh passes through the save machinery while saving is deferred; the window
        // still counts as saved.
        session.mark_saved(session.snapshot());
        // Set a second time, as the refresh may have put its own text on the status line.
        status_.status_var.set(QString::fromUtf8(texts::SETTINGS_SAVED));
    }
    return true;
}

// `closed` runs once the window is gone, or at once if there was none. After a cancel or a failed
// save it does not run, so a caller can put there whatever depends on the window being closed.
void SettingsWindowController::close_settings_window(std::function<void()> closed) {
    if (!window_) {
        if (closed) closed();
        return;
    }
    // Holds `closed` by value, because the question may be answered after this method has
    // returned.
    auto finish = [this, closed] {
        destroy_window();
        if (closed) closed();
    };
    if (!settings_.window_session().changed()) {
        finish();
        return;
    }
    messages_.ask_yes_no_cancel(
        QStringLiteral("Einstellungen wurden geändert, aber noch nicht gespeichert.\n\nJa = speichern und schließen\n"
                       "Nein = verwerfen\nAbbrechen = zurück"),
        [this, finish](Messages::Answer answer) {
            if (!window_) return;  // gone meanwhile
            switch (answer) {
                case Messages::Answer::Cancel: return;
                case Messages::Answer::Yes:
                    if (!save_settings_dialog()) return;  // a failed save keeps the window and its changes
                    break;
                // The model already holds the edited values, so discarding means writing the
                // session's snapshot back before the window goes.
                case Messages::Answer::No: restore_settings_dialog_state(settings_.window_session().snapshot()); break;
            }
            finish();
        });
}

// True lets the main window close at once. With unsaved changes this refuses and asks; when the
// settings window has gone, the main window is closed again, dirty() is false by then and the
// second attempt passes. A cancel leaves both windows open.
bool SettingsWindowController::allow_main_window_close() {
    if (!dirty()) return true;
    // The main window is inside its own close now, which ignores a second close: close it again
    // once this one has returned.
    close_settings_window([main = main_window_] {
        QTimer::singleShot(0, main, [main] {
            if (main) main->close();
        });
    });
    return false;
}

core::Json SettingsWindowController::settings_dialog_state() const {
    return wb::settings_dialog_state(settings_.model().values());
}

// Puts a state into the model, either the session's snapshot or the content of a profile. Anything
// but a filled object changes nothing. All values are written before the font samples and the
// preview follow, so that both show the complete new state.
void SettingsWindowController::restore_settings_dialog_state(const core::Json& state) {
    if (!state.is_object() || state.empty()) return;
    SettingsModel& model = settings_.model();
    {
        // Held just for the writes: the block ends it before the preview is refreshed.
        const auto restoring = settings_.window_session().restoring_scope();
        wb::Settings next = model.values();
        std::vector<std::string> families = model.font_families();
        const bool filter_values_given = wb::restore_settings_dialog_state(next, families, state);
        // Chosen filter values go through the filter, which normalises them against the field's
        // values and rebuilds the value choice; written as they stand they could name nothing.
        std::vector<std::string> filter_values;
        // Takes the new filter values out and puts the model's own back in: with {"A"} in the
        // model and {"B"} in the state, replace() writes {"A"} and set_filter_values() then gets
        // {"B"}. That call must follow replace(), so that the filter finds the restored settings
        // in the model.
        if (filter_values_given) filter_values = std::exchange(next.filter_values, model.get(wb::keys::filter_values));
        model.replace(next, families);
        if (filter_values_given) actions_.set_filter_values(filter_values);
    }
    update_font_previews();
    refresh_preview();
}

// Passes the chosen path to `chosen`, possibly long after this method has returned. A cancelled
// dialog sends no fileSelected, so `chosen` does not run then. A chooser_ that stands in for the
// dialog gets the function itself and may pass an empty path, which the callers test for.
void SettingsWindowController::ask_file(bool save, const QString& title, const QString& folder, const QString& filters,
                                        std::function<void(const QString&)> chosen) {
    if (chooser_) {
        chooser_(title, std::move(chosen));
        return;
    }
    // Not the static dialogs: their nested event loop would let worker results run halfway.
    auto* dialog = new QFileDialog(window_ ? window_.data() : main_window_.data(), title, folder, filters);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets this one: "test" becomes "test.json".
    if (save) dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    dialog->open();
}

// Follows the same rules as ask_file(), but lets the user pick a folder.
void SettingsWindowController::ask_folder(const QString& title, const QString& folder,
                                          std::function<void(const QString&)> chosen) {
    if (chooser_) {
        chooser_(title, std::move(chosen));
        return;
    }
    auto* dialog = new QFileDialog(window_ ? window_.data() : main_window_.data(), title, folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    dialog->open();
}

// Writes the model's current values, saved or not, to a file the user picks. The session is not
// marked as saved, so a window with changes still asks on closing.
void SettingsWindowController::save_settings_profile() {
    const auto folder = core::paths().SETTINGS_PROFILE_DIR;
    std::error_code ec;
    // The error code keeps a failure from throwing. The chooser opens all the same, and the user
    // can pick another folder.
    std::filesystem::create_directories(folder, ec);
    ask_file(true, QStringLiteral("Einstellungen speichern"), qs(folder.string()), PROFILE_FILTERS,
             [this](const QString& path) {
                 if (path.isEmpty()) return;
                 try {
                     wb::write_profile_file(path.toStdString(), settings_dialog_state(),
                                            settings_.persistence().file());
                 } catch (const std::exception& e) {
                     messages_.show(Messages::Kind::Error, QString::fromUtf8(e.what()));
                     return;
                 }
                 status_.status_var.set(QString::fromUtf8(texts::SETTINGS_PROFILE_SAVED) + path);
             });
}

void SettingsWindowController::load_settings_profile() {
    ask_file(false, QStringLiteral("Einstellungen laden"), qs(core::paths().SETTINGS_PROFILE_DIR.string()),
             PROFILE_FILTERS, [this](const QString& path) {
                 if (path.isEmpty()) return;
                 wb::ProfileRead read = wb::read_profile_file(path.toStdString());
                 // A failed read shows as a missing value with an error text. The test for an
                 // object comes before the restore, which would pass over anything else without a
                 // message.
                 if (!read.value) {
                     messages_.show(Messages::Kind::Error, QString::fromUtf8(wb::PROFILE_LOAD_FAILED) + qs(read.error));
                     return;
                 }
                 if (!read.value->is_object()) {
                     messages_.show(Messages::Kind::Error, QString::fromUtf8(wb::PROFILE_NOT_AN_OBJECT));
                     return;
                 }
                 restore_settings_dialog_state(*read.value);
                 // Comes after the restore: the loaded values are in the model but not yet saved,
                 // so they have to count as a change.
                 settings_.persistence().mark_settings_dialog_dirty();
             });
}

void SettingsWindowController::apply_settings_suggestion() {
    if (!sources_.suggestion_selection().hasSelection()) return;
    sources_.apply_selected_suggestion();
}

// Tries the formula on a copy of the settings, so a failed one leaves the model as it was. On
// success the factor and the unit are taken over from the copy, and nothing else.
void SettingsWindowController::apply_conversion_formula() {
    SettingsModel& model = settings_.model();
    wb::Settings next = model.values();
    const wb::ConversionApplied applied = wb::apply_conversion_formula(next);
    switch (applied.outcome) {
        case wb::ConversionApplied::Outcome::refresh_only: refresh_preview(); return;
        case wb::ConversionApplied::Outcome::failed:
            status_.status_var.set(qs(applied.message));
            messages_.show(Messages::Kind::Warning, qs(applied.message));
            return;
        case wb::ConversionApplied::Outcome::applied: break;
    }
    model.set(wb::keys::value_factor, next.value_factor);
    model.set(wb::keys::unit_label, next.unit_label);
    settings_.remember_settings_now();
    // After the save (with the settings window open it marks the window changed on the status
    // line) and after the new preview: the user should read what the formula did.
    status_.status_var.set(qs(applied.message));
    actions_.refresh_preview_saying(qs(applied.message));
}

// A preset without a size leaves width and height alone. Both are stored as text, so a size of
// 1920 by 1080 is written as "1920" and "1080".
void SettingsWindowController::on_video_size_preset_changed() {
    SettingsModel& model = settings_.model();
    const auto size = wb::video_size_of_preset(model.get(wb::keys::video_size_preset));
    if (!size) return;
    model.set(wb::keys::video_width, std::to_string(size->width));
    model.set(wb::keys::video_height, std::to_string(size->height));
}

// Works like save_settings_profile() with the font state alone. Both kinds of profile start in the
// same folder with the same filters, so in the chooser the file name has to tell them apart.
void SettingsWindowController::save_font_profile() {
    const auto folder = core::paths().SETTINGS_PROFILE_DIR;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ask_file(true, QStringLiteral("Schriftprofil speichern"), qs(folder.string()), PROFILE_FILTERS,
             [this](const QString& path) {
                 if (path.isEmpty()) return;
                 try {
                     wb::write_profile_file(path.toStdString(), settings_.model().font_profile_state(),
                                            settings_.persistence().file());
                 } catch (const std::exception& e) {
                     messages_.show(Messages::Kind::Error, QString::fromUtf8(e.what()));
                     return;
                 }
                 status_.status_var.set(QString::fromUtf8(texts::FONT_PROFILE_SAVED) + path);
             });
}

void SettingsWindowController::load_font_profile() {
    ask_file(false, QStringLiteral("Schriftprofil laden"), qs(core::paths().SETTINGS_PROFILE_DIR.string()),
             PROFILE_FILTERS, [this](const QString& path) {
                 if (path.isEmpty()) return;
                 wb::ProfileRead read = wb::read_profile_file(path.toStdString());
                 if (!read.value) {
                     messages_.show(Messages::Kind::Error,
                                    QString::fromUtf8(wb::FONT_PROFILE_LOAD_FAILED) + qs(read.error));
                     return;
                 }
                 if (!read.value->is_object()) {
                     messages_.show(Messages::Kind::Error, QString::fromUtf8(wb::FONT_PROFILE_NOT_AN_OBJECT));
                     return;
                 }
                 // This writes to the model directly, past the session's restore, and ends in a
                 // redraw where a whole settings profile asks for a new preview.
                 settings_.model().restore_font_profile_state(*read.value);
                 settings_.persistence().mark_settings_dialog_dirty();
                 update_font_previews();
                 redraw();
             });
}

void SettingsWindowController::reset_font_settings() {
    settings_.model().reset_font_settings();
    update_font_previews();
    redraw();
}

// The sample at position g shows the font group at position g, so build_font_settings_tab() must
// return its samples in the order of FONT_GROUPS. The shorter list ends the loop, and a null
// sample is skipped without shifting the ones after it.
void SettingsWindowController::update_font_previews() {
    for (size_t g = 0; g < font_samples_.size() && g < wb::FONT_GROUPS.size(); ++g) {
        QWidget* sample = font_samples_[g];
        if (!sample) continue;
        sample->setFont(settings_.model().chart_font(wb::FONT_GROUPS[g].key));
    }
}

void SettingsWindowController::choose_background_image() {
    // The first filter joins pictures and videos, so both show without switching; the later ones
    // narrow the list or open it to all files.
    const QString filters =
        QStringLiteral(
            "Bilder und Videos (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.mp4 *.mov *.mkv *.avi *.webm *.wmv "
            "*.m4v);;Videos (*.mp4 *.mov *.mkv *.avi *.webm *.wmv *.m4v);;Bilder (*.png *.jpg *.jpeg *.bmp "
            "*.gif *.webp);;Alle Dateien (") +
#ifdef _WIN32
        QStringLiteral("*.*)");
#else
        QStringLiteral("*)");
#endif
    ask_file(false, QStringLiteral("Hintergrunddatei wählen"), QString(), filters, [this](const QString& path) {
        if (path.isEmpty()) return;
        settings_.model().set(wb::keys::background_image, path.toStdString());
    });
}

// The empty path is written first, so that remember_settings_now() already finds it in the model.
void SettingsWindowController::clear_background_image() {
    settings_.model().set(wb::keys::background_image, std::string());
    settings_.remember_settings_now();
}

// The chooser starts in the folder set at the moment, and an empty answer keeps that folder.
void SettingsWindowController::choose_bar_images_folder() {
    const std::string current = settings_.model().values().bar_images_folder;
    ask_folder(QStringLiteral("Bilder-Ordner wählen"), QString::fromStdString(current), [this](const QString& path) {
        if (path.isEmpty()) return;
        settings_.model().set(wb::keys::bar_images_folder, path.toStdString());
    });
}

void SettingsWindowController::clear_bar_images_folder() {
    settings_.model().set(wb::keys::bar_images_folder, std::string());
    settings_.remember_settings_now();
}

}  // namespace brivano::gui
