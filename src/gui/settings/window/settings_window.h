#pragma once

#include "core/settings_file.h"
#include "gui/settings/window/settings_form.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringListModel>

#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QWidget;

namespace brivano::gui {

class Messages;
class ProgressStatus;
class SettingsController;
class SourceController;
class TextVar;

inline constexpr int SETTINGS_WINDOW_WIDTH = 820;
inline constexpr int SETTINGS_WINDOW_HEIGHT = 640;

// What the sections' buttons and fields start in other parts of the workbench. The application
// sets every one of them from its action table; one left empty is a wiring fault it reports.
struct SettingsWindowActions {
    SettingsAction refresh_preview;  // fields that change what the preview computes
    // The same, leaving a text on the status line once the preview is there.
    std::function<void(const QString& done)> refresh_preview_saying;
    SettingsAction redraw;  // fields that only change how it is drawn
    SettingsAction on_category_field_changed;
    SettingsAction on_filter_field_changed;
    // The value drop-down stands for the chosen filter values: a picked row goes to the filter,
    // and the shown row is the filter's.
    std::function<void(int row)> on_filter_value_row;
    std::function<int()> shown_filter_value_row;
    // A profile's chosen filter values, normalised against the filter's values (no refresh, no save).
    std::function<void(const std::vector<std::string>& values)> set_filter_values;
    SettingsAction open_filter_value_window;
    SettingsAction open_exclusion_window;
    SettingsAction open_period_exclusion_window;
    SettingsAction export_current;
    SettingsAction apply_conversion_formula;
    SettingsAction on_video_size_preset_changed;
    SettingsAction on_render_mode_changed;
    SettingsAction autodetect_music_library_path;
    SettingsAction choose_music_library_path;
    SettingsAction show_music_suggestion;
    SettingsAction open_music_player_window;
    SettingsAction open_filtered_table;
    SettingsAction open_full_table;
    SettingsAction open_filtered_table_external;
    // The filter's column and value choices, shared with the filter's own windows.
    QAbstractItemModel* filter_fields = nullptr;
    QAbstractItemModel* filter_values = nullptr;
    TextVar* music_status = nullptr;

    // The names of the members still empty, for the application's wiring check.
    std::vector<std::string> missing() const;
};

// The settings window: one section at a time, not modal; while it is open every change marks it
// changed and nothing reaches the settings file until "Speichern". Also the settings and font
// profiles and the background file choice, which the menu reaches too.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    SettingsWindowController(SettingsController& settings, SourceController& sources, ProgressStatus& status,
                             Messages& messages, QWidget* main_window, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    SettingsWindowActions& actions() { return actions_; }

    static const QStringList& sections();
    void open_settings_window(const QString& section = {});
    // The "Schließen" button and the close box; `closed` runs once the window is gone (not after
    // "Abbrechen" or a failed save).
    void close_settings_window(std::function<void()> closed = {});
    // Returns whether the save went through.
    bool save_settings_dialog();
    core::Json settings_dialog_state() const;
    void restore_settings_dialog_state(const core::Json& state);
    void save_settings_profile();
    void load_settings_profile();
    void apply_settings_suggestion();
    // Leaving "Formel:": the factor and unit of a formula that parses become the stored ones
    // (saved at once, the preview refreshed); one that fails is said and changes nothing.
    void apply_conversion_formula();
    // A preset with a size writes it into "Breite"/"Höhe"; "Custom" leaves them as they are.
    void on_video_size_preset_changed();

    // Fonts section.
    void save_font_profile();
    void load_font_profile();
    void reset_font_settings();
    void update_font_previews();
    QStringListModel& font_families() { return font_families_; }

    void choose_background_image();
    void clear_background_image();
    // The folder of the pictures beside the bars.
    void choose_bar_images_folder();
    void clear_bar_images_folder();

    // Whether closing the main window may go on; with unsaved changes in the settings window it
    // asks first and closes `main_window` itself after "Ja" or "Nein".
    bool allow_main_window_close();

    QWidget* window() const { return window_; }
    const QString& section() const { return section_; }
    bool dirty() const;

    // For tests: answer file choosers without dialogs (an empty text is a cancel).
    using FileChooser = std::function<void(const QString& title, std::function<void(const QString& path)> chosen)>;
    void set_file_chooser(FileChooser chooser) { chooser_ = std::move(chooser); }

signals:
    void window_opened(QWidget* window);

private:
    friend struct SectionBuilder;
    void destroy_window();
    void ask_file(bool save, const QString& title, const QString& folder, const QString& filters,
                  std::function<void(const QString&)> chosen);
    void ask_folder(const QString& title, const QString& folder, std::function<void(const QString&)> chosen);
    void refresh_preview();
    void redraw();

    SettingsController& settings_;
    SourceController& sources_;
    ProgressStatus& status_;
    Messages& messages_;
    QPointer<QWidget> main_window_;
    SettingsWindowActions actions_;
    QPointer<QWidget> window_;
    QString section_;
    QStringListModel font_families_;
    std::vector<QPointer<QWidget>> font_samples_;
    FileChooser chooser_;
};

}  // namespace brivano::gui
