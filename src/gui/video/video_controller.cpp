/*
 * Takes a chart preview to a finished video file: it looks for FFmpeg, asks about music, renders
 * in a background task and puts the window back in order. generate_video leads to start_job, which
 * gathers what the render needs, and from there to run_job, which locks the inputs and hands the
 * job to the task runner. A job is wound up by finish_job, video_cancelled or on_failure, which
 * all stop the blinking and clear the job state. The shared ProgressStatus holds the running flag,
 * start time and estimate. The questions on the way are answered by callback, so state is checked
 * again or flagged while they are open.
 */
#include "gui/video/video_controller.h"

#include "charts/titles.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/paths.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/input_states.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "gui/video/music_controller.h"
#include "runtime/local_time.h"
#include "video/cancel.h"
#include "video/external_programs.h"
#include "video/plain/estimates.h"
#include "video/plain/watermark.h"
#include "video/render_job.h"
#include "workbench/duration_text.h"

#include <QLabel>

#include <stop_token>

namespace brivano::gui {

namespace {

// Time for one colour; a full change there and back takes 840 ms.
constexpr int BLINK_INTERVAL_MS = 420;
// Key in the settings document under which the day of the last install question is stored.
constexpr const char* FFMPEG_PROMPT_DATE = "ffmpeg_prompt_date";
constexpr const char* FFMPEG_MISSING_STATUS = "FFmpeg fehlt; Video-Fallback wird genutzt und dauert deutlich länger.";

QString engine_text(bool with_ffmpeg) {
    return QString::fromUtf8(with_ffmpeg ? texts::ENGINE_FFMPEG : texts::ENGINE_FALLBACK);
}

// The ISO form starts with YYYY-MM-DD, which is ten characters. Local time is used, so a new day
// begins at the user's midnight.
std::string today_text() {
    const runtime::LocalDateTime now = runtime::local_now();
    return runtime::iso_date_time(now).substr(0, 10);
}

std::string install_program_name() { return video::ffmpeg_install_command().program; }

}  // namespace

// Installs the real FFmpeg search, opener and installer, then gives the buttons their first state.
// The partners are passed by reference and not owned; `source` may be empty.
VideoController::VideoController(ChartSurface& charts, ProgressStatus& status, InputLock& inputs,
                                 PreviewController& preview, SettingsController& settings, TaskRunner& tasks,
                                 Messages& messages, std::function<const core::DataSource*()> source,
                                 MusicController& music, QObject* parent)
    : QObject(parent),
      charts_(charts),
      status_(status),
      inputs_(inputs),
      preview_(&preview),
      settings_(&settings),
      tasks_(&tasks),
      messages_(&messages),
      source_(std::move(source)),
      music_(&music) {
    // Single shot, because blink() starts the timer again itself; stopping it once therefore ends
    // the blinking.
    blink_timer_.setSingleShot(true);
    connect(&blink_timer_, &QTimer::timeout, this, &VideoController::blink);
    ffmpeg_finder_ = [] { return video::find_program("ffmpeg"); };
    opener_ = [](const std::filesystem::path& path) { video::open_with_associated_application(path); };
    // False means that the installing program was not found. True means that the installation was
    // started, not that FFmpeg is there already. An exception from the start goes to the caller,
    // which shows it.
    installer_ = [] {
        const video::CommandLine command = video::ffmpeg_install_command();
        if (!video::find_program(command.program)) return false;
        video::start_detached(command);
        return true;
    };
    set_video_buttons_enabled(true);
    update_video_view_buttons();
}

// The flag lives in the shared status, so others that hold the ProgressStatus see the same answer.
bool VideoController::running() const { return status_.video_running; }

// Returns the path as recorded, without checking the disk; callers test whether the file still
// exists.
std::optional<std::filesystem::path> VideoController::last_video(video::ChartKind kind) const {
    auto found = last_video_paths_.find(kind);
    if (found == last_video_paths_.end()) return std::nullopt;
    return found->second;
}

void VideoController::set_status(const QString& text) { status_.video_status_var.set(text); }

void VideoController::generate_video(video::ChartKind kind) {
    if (!preview_ || !settings_ || !tasks_ || !messages_) return;
    if (preview_->preview_periods().empty() || !preview_->preview_data()) {
        messages_->show(Messages::Kind::Information, QString::fromUtf8(texts::MAKE_PREVIEW_FIRST));
        return;
    }
    // asking_music_ covers the time between start_job and the reply to the music question, when
    // video_running is still false. Without it a second click could open a second question and
    // start a second job.
    if (running() || asking_music_) return;
    std::optional<std::filesystem::path> ffmpeg = ffmpeg_finder_();
    if (ffmpeg) {
        start_job(kind, ffmpeg);
        return;
    }
    // The callback may run long after this method has returned, when the user has answered the
    // install question. Another job may have begun by then, so both conditions are checked again.
    offer_ffmpeg_install_once_per_day([this, kind] {
        if (!running() && !asking_music_) start_job(kind, std::nullopt);
    });
}

// Calls `go_on` on each path but one: once an installation has started, the user is asked to start
// the video again. If the question was already put today, refused, or the installer is missing or
// fails, the video goes on with the slow fallback.
void VideoController::offer_ffmpeg_install_once_per_day(std::function<void()> go_on) {
    core::Json& document = settings_->document();
    const std::string today = today_text();
    auto stored = document.find(FFMPEG_PROMPT_DATE);
    // A stored value that is no string would make get<std::string> throw; here it counts as not
    // asked yet.
    if (stored != document.end() && stored->is_string() && stored->get<std::string>() == today) {
        set_status(QString::fromUtf8(FFMPEG_MISSING_STATUS));
        go_on();
        return;
    }
    // Stored before asking: the question comes at most once a day, whatever the answer.
    document[FFMPEG_PROMPT_DATE] = today;
    // The date is already in the document in memory, so a failed write still prevents a second
    // question today while the program runs.
    try {
        settings_->persistence().write_document_as_is();
    } catch (const std::exception&) {
        // Asked again tomorrow at the latest; the video does not depend on it.
    }
    messages_->ask(
        QStringLiteral("FFmpeg ist nicht installiert.\n\nOhne FFmpeg bleibt die Videoerzeugung als Fallback möglich, "
                       "dauert aber deutlich länger.\n\nSoll FFmpeg jetzt installiert werden?"),
        [this, go_on](bool yes) {
            if (!yes) {
                set_status(QString::fromUtf8(FFMPEG_MISSING_STATUS));
                go_on();
                return;
            }
            bool started = false;
            try {
                started = installer_();
            } catch (const std::exception& error) {
                messages_->show(Messages::Kind::Error,
                                QString::fromUtf8(texts::FFMPEG_INSTALL_FAILED) + qs(core::describe_exception(error)));
                go_on();
                return;
            }
            if (!started) {
#ifdef _WIN32
                messages_->show(
                    Messages::Kind::Information,
                    QStringLiteral("Chocolatey wurde nicht gefunden. Bitte FFmpeg manuell installieren; der "
                                   "langsame Fallback bleibt nutzbar."));
#else
                messages_->show(Messages::Kind::Information,
                                qs(install_program_name()) +
                                    QStringLiteral(" wurde nicht gefunden. Bitte FFmpeg manuell installieren "
                                                   "(Paket ffmpeg); der langsame Fallback bleibt nutzbar."));
#endif
                go_on();
                return;
            }
            messages_->show(
                Messages::Kind::Information,
                QStringLiteral("FFmpeg-Installation wurde gestartet. Bitte danach die Videoerzeugung erneut "
                               "starten."));
        });
}

// Gathers the render's input in one VideoJob, so that later changes to the settings model do not
// alter its format. Nothing is locked yet: inputs and buttons are switched off in run_job, after
// the music question.
void VideoController::start_job(video::ChartKind kind, std::optional<std::filesystem::path> ffmpeg) {
    preview_->stop_animation();
    const workbench::Settings& settings = settings_->model().values();
    const core::DataSource* source = source_ ? source_() : nullptr;

    auto job = std::make_shared<video::VideoJob>();
    job->kind = kind;
    // Must not be null, as it is dereferenced below; generate_video checks for preview data before
    // it goes on.
    job->snapshots = preview_->preview_data();
    job->periods = preview_->preview_periods();
    job->source_label = charts::chart_source_text(source);
    job->format = video::capture_video_format(settings, source);
    // Needs the snapshots, periods and captured format, so it follows their assignment. The output
    // name further down is built from the completed format.
    video::complete_video_format(job->format, *job->snapshots,
                                 workbench::chart_spec(settings, *job->snapshots, job->periods));
    // An empty value stands for the fallback without FFmpeg and also enters the output name, the
    // estimate and the benchmark key.
    job->ffmpeg = ffmpeg;
    job->seed = video::clock_seed();
    job->render_threads = render_threads_;
    // An empty video_folder_ means the program's usual video folder.
    const std::filesystem::path folder = video_folder_.empty() ? core::paths().VIDEO_DIR : video_folder_;
    job->output = video::unused_video_path(
        folder, video::video_output_file_name(kind, job->format, runtime::local_now(), ffmpeg.has_value()));

    // Set before the call because the answer can come inside it: with suggestions switched off,
    // the callback clears the flag and run_job starts before confirm_music_for_video returns. Set
    // afterwards, the flag would stay true and block further videos.
    asking_music_ = true;
    music_->confirm_music_for_video(static_cast<double>(job->format.duration_seconds), job->format, ffmpeg.has_value(),
                                    [this, job](MusicController::Answer answer) {
                                        asking_music_ = false;
                                        // Nothing has been locked or started at this point, so a
                                        // cancel needs no tidying up. The job goes away with the
                                        // callback.
                                        if (answer.cancel) return;
                                        job->format.music_track = std::move(answer.track);
                                        run_job(job);
                                    });
}

// From here on the window is in its rendering state. What is switched here has to be undone by
// whichever method winds the job up.
void VideoController::run_job(std::shared_ptr<video::VideoJob> job) {
    last_job_ = job;
    const video::ChartKind kind = job->kind;
    const std::optional<std::filesystem::path>& ffmpeg = job->ffmpeg;

    // Unless the settings window holds its changes back, the settings the video is made with are
    // the saved ones.
    if (!settings_->window_session().is_open()) settings_->remember_settings_now();

    inputs_.set_inputs_enabled(false);
    set_video_buttons_enabled(false);

    const bool with_ffmpeg = ffmpeg.has_value();
    // Receives the same document to which finish_job adds its measured times, so earlier renders
    // can inform the estimate.
    estimate_seconds_ =
        static_cast<double>(video::estimate_video_seconds(kind, job->format, with_ffmpeg, settings_->document()));
    const QString estimate = qs(workbench::format_duration_estimate(estimate_seconds_));
    set_status(QString::fromUtf8(texts::VIDEO_RUNNING).arg(engine_text(with_ffmpeg), estimate));
    // finish_job subtracts this from a later reading, so both must come from status_.clock.
    started_at_ = status_.clock();
    // Key and frame count are kept as members because finish_job is given just the chart kind and
    // the result.
    benchmark_key_ = video::video_benchmark_key(job->format, with_ffmpeg);
    benchmark_frames_ = video::video_benchmark_frames(kind, job->format);
    // running() is true from this line on: generate_video turns further requests away, and
    // on_source_changed leaves the recorded videos alone.
    status_.video_running = true;
    status_.video_started_at = started_at_;
    status_.video_first_report.reset();
    status_.video_estimate_seconds = estimate_seconds_;
    output_path_ = job->output;
    // Made new for each job, so an earlier cancel does not carry over to the next render.
    control_ = std::make_shared<video::VideoJobControl>();

    start_blink();
    status_.start_progress(QString::fromUtf8(texts::VIDEO_PROGRESS).arg(engine_text(with_ffmpeg)));
    status_.progress_eta_var.set(QString::fromUtf8(texts::ABOUT) + estimate);

    TaskRunner::Options options;
    options.supersede = false;
    // Tells a VideoCancelled that leaves the task from a real failure, so that cancelling leads to
    // video_cancelled.
    options.is_cancellation = &VideoController::is_cancellation;
    options.on_cancelled = [this] { video_cancelled(); };
    // The task gets its own reference. It then neither reads the member from another thread nor
    // depends on when reset_job_state drops it.
    auto control = control_;
    tasks_->run(
        TASK_KIND,
        [job, control, kind, this](const TaskContext& context) -> std::function<void()> {
            // Stopping the runner (the window closes) cancels the render: the encoder is stopped
            // and no part file stays behind.
            std::stop_callback on_stop(context.stop_token(), [control] { control->cancel(); });
            // on_stop stays registered until the task returns. If the stop was requested before it
            // was built, it cancels at once and the render begins with a cancelled control. The
            // progress callback may hold `context` by reference because it is used during this
            // call.
            video::VideoJobResult result = video::run_video_job(
                *job, *control, [&context](std::string_view action, std::int64_t done, std::int64_t total) {
                    context.progress(std::string(action), done, total);
                });
            // Handed back as a function instead of being called here: finish_job changes widgets,
            // which Qt allows in the GUI thread alone.
            return [this, kind, result] { finish_job(kind, result); };
        },
        std::move(options));
}

// Elapsed time, benchmark key and frame count are used first, because reset_job_state clears the
// key and the count. The path is recorded before the view buttons are refreshed, as they look it
// up.
void VideoController::finish_job(video::ChartKind kind, const video::VideoJobResult& result) {
    const double elapsed = status_.clock() - started_at_;
    // True when the document has changed and is worth writing.
    if (video::remember_video_benchmark(settings_->document(), benchmark_key_, elapsed, benchmark_frames_,
                                        runtime::iso_date_time(runtime::local_now()))) {
        try {
            // Only the benchmarks are added to the document as last saved: changes the settings
            // window holds back stay held back.
            settings_->persistence().write_document_as_is();
        } catch (const std::exception&) {
            // The estimate is only a help; the video is made.
        }
    }
    reset_job_state();
    stop_blink(true);
    inputs_.set_inputs_enabled(true);
    last_video_paths_[kind] = result.output;
    set_video_buttons_enabled(true);
    update_video_view_buttons();
    status_.finish_progress(QString::fromUtf8(texts::VIDEO_DONE_PROGRESS));
    QString done = QString::fromUtf8(texts::VIDEO_DONE_STATUS) + qs(result.output.string());
    for (const std::string& note : result.notes) done += QStringLiteral(" ") + qs(note);
    set_status(done);
    emit video_done(qs(result.output.string()));
    // Shown last, when inputs, buttons and status are already back to normal behind the box.
    messages_->show(Messages::Kind::Information, QString::fromUtf8(texts::VIDEO_DONE_BOX) + qs(result.output.string()));
}

// Clears the job's values and touches no widgets; the callers see to those. Without control_,
// cancel_video has nothing to act on. The paths of finished videos stay.
void VideoController::reset_job_state() {
    status_.video_running = false;
    status_.video_started_at.reset();
    status_.video_first_report.reset();
    status_.video_estimate_seconds = 0;
    control_.reset();
    output_path_.clear();
    benchmark_key_.clear();
    benchmark_frames_ = 0;
    estimate_seconds_ = 0;
}

// Only asks the render to stop. running() stays true and the inputs stay locked until the task has
// ended and video_cancelled tidies up, so the status says that cancelling is under way.
void VideoController::cancel_video() {
    if (!running() || !control_) return;
    control_->cancel();
    const QString text = QString::fromUtf8(texts::VIDEO_CANCELLING);
    set_status(text);
    status_.status_var.set(text);
}

void VideoController::video_cancelled() {
    // The job removed its part file and stopped the encoder on its way out.
    stop_blink(true);
    // Inputs first: enabling gives the cancel button its state from before the render back, and
    // the job's end then has the last word on it.
    inputs_.set_inputs_enabled(true);
    reset_job_state();
    set_video_buttons_enabled(true);
    // A cancelled render leaves last_video_paths_ alone, so a video finished earlier can still be
    // viewed.
    update_video_view_buttons();
    status_.finish_progress(QString::fromUtf8(texts::VIDEO_CANCELLED_PROGRESS));
    set_status(QString::fromUtf8(texts::VIDEO_CANCELLED_STATUS));
}

// Does nothing unless a video is running, so it may be called for failures of other tasks too.
// Unlike video_cancelled it does not touch the inputs, the progress or the status text.
void VideoController::on_failure() {
    if (!running()) return;
    stop_blink(true);
    reset_job_state();
    set_video_buttons_enabled(true);
    update_video_view_buttons();
}

// The pointer form of dynamic_cast gives null for other exceptions instead of throwing.
bool VideoController::is_cancellation(const std::exception& failure) {
    return dynamic_cast<const video::VideoCancelled*>(&failure) != nullptr;
}

// Whether there is a preview is passed along separately, so "enabled" without a preview remains
// distinguishable for the charts.
void VideoController::set_video_buttons_enabled(bool enabled) {
    charts_.set_video_buttons_enabled(enabled, has_preview());
}

// The same condition generate_video checks, so the buttons and the check agree.
bool VideoController::has_preview() const {
    return preview_ && preview_->preview_data() && !preview_->preview_periods().empty();
}

// Skipped during a render, which keeps the buttons off; the end of the job reads the preview state
// afresh.
void VideoController::on_preview_changed() {
    if (!running()) set_video_buttons_enabled(true);
}

// Forgets the videos made from the previous source, so they can no longer be opened from here; the
// files stay on disk. During a render nothing changes.
void VideoController::on_source_changed() {
    if (running()) return;
    last_video_paths_.clear();
    update_video_view_buttons();
    set_status(QString());
}

// A video counts when it is recorded and its file still exists. The error_code overload makes a
// path that cannot be examined count as missing instead of throwing.
void VideoController::update_video_view_buttons() {
    auto usable = [this](video::ChartKind kind) {
        auto path = last_video(kind);
        std::error_code error;
        return path && std::filesystem::is_regular_file(*path, error);
    };
    charts_.set_view_video_enabled(usable(video::ChartKind::pie), usable(video::ChartKind::hist));
}

void VideoController::view_video(video::ChartKind kind) {
    auto path = last_video(kind);
    std::error_code error;
    // Checked again because the file may have gone since the buttons were last refreshed. The
    // refresh below then switches its button off.
    if (!path || !std::filesystem::is_regular_file(*path, error)) {
        if (messages_) messages_->show(Messages::Kind::Information, QString::fromUtf8(texts::NO_VIDEO_YET));
        update_video_view_buttons();
        return;
    }
    try {
        opener_(*path);
    } catch (const std::exception& failure) {
        if (messages_)
            messages_->show(Messages::Kind::Error, QString::fromUtf8(texts::VIDEO_NOT_OPENED) + qs(path->string()) +
                                                       QStringLiteral("\n\n") + qs(core::describe_exception(failure)));
    }
}

// blink() flips the flag before it paints, so starting from false shows #b91c1c at once rather
// than after the first 420 ms.
void VideoController::start_blink() {
    stop_blink(false);
    blink_on_ = false;
    blink();
}

void VideoController::blink() {
    blink_on_ = !blink_on_;
    if (QLabel* label = charts_.video_status_label()) {
        label->setStyleSheet(QStringLiteral("color: ") + QString::fromLatin1(blink_on_ ? "#b91c1c" : "#ff0000") +
                             QStringLiteral(";"));
    }
    // Started even when there is no label, so the rhythm goes on and a label that appears later is
    // coloured at the next turn.
    blink_timer_.start(BLINK_INTERVAL_MS);
}

// With `reset` false the colour stays, which is enough for start_blink as it repaints at once. The
// methods that end a job pass true to give the label its normal look back.
void VideoController::stop_blink(bool reset) {
    blink_timer_.stop();
    if (!reset) return;
    blink_on_ = false;
    // The label's own colour again: the window text of the desktop's palette.
    if (QLabel* label = charts_.video_status_label()) label->setStyleSheet(QString());
}

}  // namespace brivano::gui
