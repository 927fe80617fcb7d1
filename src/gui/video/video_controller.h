#pragma once

#include "video/plain/video_format.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace brivano::video {
class VideoJobControl;
struct VideoJob;
struct VideoJobResult;
}  // namespace brivano::video

namespace brivano::gui {

class ChartSurface;
class InputLock;
class Messages;
class MusicController;
class PreviewController;
class ProgressStatus;
class SettingsController;
class TaskRunner;

// The video job on the event loop: it checks the preconditions, freezes the preview and the
// settings into one record, starts the render on a worker and shows progress, remaining time and
// the blinking video status until the job is done, cancelled or failed.
class VideoController : public QObject {
    Q_OBJECT
public:
    // What the job needs: the window's video controls, the preview's data, the settings and their
    // file, the task runner, the message boxes, the loaded source and the music question.
    VideoController(ChartSurface& charts, ProgressStatus& status, InputLock& inputs, PreviewController& preview,
                    SettingsController& settings, TaskRunner& tasks, Messages& messages,
                    std::function<const core::DataSource*()> source, MusicController& music, QObject* parent = nullptr);

    bool running() const;
    // The kind of its task in the task runner.
    static constexpr const char* TASK_KIND = "video";
    // "Video Torte" ("pie") and "Video Histogramm" ("hist").
    void generate_video(video::ChartKind kind);
    // "Video abbrechen": the worker stops at the next frame, the encoder at once.
    void cancel_video();
    // A preview appeared or went: the video buttons follow it (unless a render runs).
    void on_preview_changed();
    // Another source: the videos of the previous one are no longer offered.
    void on_source_changed();
    void view_video(video::ChartKind kind);
    void update_video_view_buttons();

    // The render was cancelled by the user: inputs back, "Videoerzeugung abgebrochen.".
    void video_cancelled();
    // Any failure ends the job without a word of its own (the error handler speaks).
    void on_failure();
    // Whether an exception from a render worker means the user cancelled it.
    static bool is_cancellation(const std::exception& failure);

    // Where finished videos go; the videos folder of the working folder unless a test says otherwise.
    void set_video_folder(std::filesystem::path folder) { video_folder_ = std::move(folder); }
    // Replaces the search for ffmpeg (tests: a missing or a fake one).
    void set_ffmpeg_finder(std::function<std::optional<std::filesystem::path>()> finder) {
        ffmpeg_finder_ = std::move(finder);
    }
    // Replaces the desktop's opening of a video (tests record it).
    void set_opener(std::function<void(const std::filesystem::path&)> opener) { opener_ = std::move(opener); }
    // Replaces starting the ffmpeg installation (tests record it): false when the package manager
    // is missing; throws when it cannot be started.
    void set_installer(std::function<bool()> installer) { installer_ = std::move(installer); }
    // Frames drawn at once (tests: 1).
    void set_render_threads(int threads) { render_threads_ = threads; }

    std::optional<std::filesystem::path> last_video(video::ChartKind kind) const;
    // The record of the job started last (its frozen data and settings), or none.
    std::shared_ptr<const video::VideoJob> last_job() const { return last_job_; }
    // The output path of the running job (fixed before it starts).
    const std::filesystem::path& output_path() const { return output_path_; }
    double estimate_seconds() const { return estimate_seconds_; }
    bool blink_on() const { return blink_on_; }

signals:
    // A job finished; its file is in place.
    void video_done(const QString& path);

private:
    void start_job(video::ChartKind kind, std::optional<std::filesystem::path> ffmpeg);
    void run_job(std::shared_ptr<video::VideoJob> job);
    void finish_job(video::ChartKind kind, const video::VideoJobResult& result);
    // False when the installation was started instead (the job then does not start); `go_on` runs
    // with the decision, maybe later (the question is asked without blocking).
    void offer_ffmpeg_install_once_per_day(std::function<void()> go_on);
    void set_video_buttons_enabled(bool enabled);
    bool has_preview() const;
    void reset_job_state();
    void start_blink();
    void blink();
    void stop_blink(bool reset = true);
    void set_status(const QString& text);

    ChartSurface& charts_;
    ProgressStatus& status_;
    InputLock& inputs_;
    PreviewController* preview_;
    SettingsController* settings_;
    TaskRunner* tasks_;
    Messages* messages_;
    std::function<const core::DataSource*()> source_;

    std::filesystem::path video_folder_;
    std::function<std::optional<std::filesystem::path>()> ffmpeg_finder_;
    std::function<void(const std::filesystem::path&)> opener_;
    std::function<bool()> installer_;
    int render_threads_ = 0;
    MusicController* music_;
    // The music question is open: the job is not running yet, but no second one may start.
    bool asking_music_ = false;

    std::shared_ptr<video::VideoJobControl> control_;
    std::shared_ptr<const video::VideoJob> last_job_;
    std::filesystem::path output_path_;
    std::string benchmark_key_;
    std::int64_t benchmark_frames_ = 0;
    double estimate_seconds_ = 0;
    double started_at_ = 0;
    std::map<video::ChartKind, std::filesystem::path> last_video_paths_;
    QTimer blink_timer_;
    bool blink_on_ = false;
};

}  // namespace brivano::gui
