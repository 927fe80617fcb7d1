#pragma once

#include "gui/common/text_var.h"
#include "video/external_programs.h"
#include "video/plain/music.h"
#include "video/plain/video_format.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace brivano::core {
class DataSource;
}

namespace brivano::gui {

class Messages;
class ProgressStatus;
class SettingsController;

// Music for videos on the workbench: the question before a render, the suggestion and the finding
// of the library from the settings page, and the player window that previews candidates. At most
// one preview plays at a time; it never outlives its window or the program.
class MusicController : public QObject {
    Q_OBJECT
public:
    MusicController(SettingsController& settings, ProgressStatus& status, Messages& messages,
                    std::function<const core::DataSource*()> source, QWidget* main_window, QObject* parent = nullptr);
    ~MusicController() override;

    // What the user decided before a render: stop the job, or go on with or without a track.
    struct Answer {
        bool cancel = false;
        std::optional<video::MusicTrack> track;
    };
    // Asks without blocking when there is a suggestion; `answer` runs once, maybe later.
    void confirm_music_for_video(double duration, const video::VideoFormat& format, bool has_ffmpeg,
                                 std::function<void(Answer)> answer);
    void show_music_suggestion();
    void choose_music_library_path();
    std::optional<std::filesystem::path> autodetect_music_library_path();
    void open_music_player_window();

    // The player window's actions (also reached by its buttons and keys).
    void select_track(int index);
    void play_selected_track();
    void stop_preview();
    bool preview_running() const { return static_cast<bool>(stop_preview_); }
    QDialog* player_window() const { return player_window_; }
    int selected_index() const { return current_index_; }
    QString detail_text() const;
    const std::vector<video::MusicTrack>& player_tracks() const { return player_tracks_; }

    // The line under the music settings (the settings page shows it).
    TextVar& music_status() { return music_status_; }

    // Tests replace the outside world: the non-modal file chooser (it calls back with the chosen
    // path, or never), the preview start (it returns how to stop that preview; throws when the
    // program cannot start), the search for ffplay and the desktop's opening of a file.
    using FileChooser = std::function<void(const QString& title, const QString& filters,
                                           std::function<void(const QString& path)> chosen)>;
    using PlayerStarter = std::function<std::function<void()>(const video::CommandLine& command)>;
    void set_file_chooser(FileChooser chooser) { file_chooser_ = std::move(chooser); }
    // An empty starter means the real one.
    void set_player_starter(PlayerStarter starter);
    void set_ffplay_finder(std::function<std::optional<std::filesystem::path>()> finder) {
        ffplay_finder_ = std::move(finder);
    }
    void set_opener(std::function<void(const std::filesystem::path&)> opener) { opener_ = std::move(opener); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_status(const QString& text);
    video::VideoFormat current_format() const;
    std::optional<std::filesystem::path> resolve_library(bool update);
    void close_player_window();

    SettingsController& settings_;
    ProgressStatus& status_;
    Messages& messages_;
    QPointer<QWidget> main_window_;
    std::function<const core::DataSource*()> source_;
    TextVar music_status_;

    FileChooser file_chooser_;
    PlayerStarter player_starter_;
    std::function<std::optional<std::filesystem::path>()> ffplay_finder_;
    std::function<void(const std::filesystem::path&)> opener_;

    std::function<void()> stop_preview_;
    QPointer<QDialog> player_window_;
    int player_generation_ = 0;  // of the newest player window
    QPointer<QListWidget> player_list_;
    QPointer<QLabel> player_detail_;
    std::vector<video::MusicTrack> player_tracks_;
    int current_index_ = 0;
    double player_volume_percent_ = 0;
};

}  // namespace brivano::gui
