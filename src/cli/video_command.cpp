/*
 * Renders a chart video, or one frame of it as PNG, from the data the options select. The options
 * are laid over the settings, the snapshots are built from both, and a VideoJob collects data,
 * format and music. A PNG request ends there with one picture; otherwise the encoder decides
 * between MP4 and GIF, the output path is chosen and the job runs while SIGINT and SIGTERM are
 * watched. Results go to `out`, as text or JSON, while notes go to `err`.
 */
#include "cli/command_support.h"
#include "cli/commands.h"

#include "charts/items.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/paths.h"
#include "runtime/folders.h"
#include "runtime/local_time.h"
#include "video/cancel.h"
#include "video/external_programs.h"
#include "video/plain/music.h"
#include "video/plain/video_format.h"
#include "video/plain/watermark.h"
#include "video/render_job.h"
#include "workbench/export_csv.h"
#include "workbench/snapshot_post.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace brivano::cli {

namespace {

namespace fs = std::filesystem;
using core::Json;

// A volatile sig_atomic_t is a type that a signal handler may portably write, so the handler does
// nothing beyond setting it.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void on_interrupt(int) { interrupted = 1; }

// Qt draws text only with a GUI application object; the frames are drawn off screen, so the
// command needs no display.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Qt's own chatter (a missing runtime folder, font fallbacks) is not for the command's user.
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

void ensure_gui_application() {
    // An application object that already exists is reused, as Qt allows only one per process.
    if (QGuiApplication::instance()) return;
    qInstallMessageHandler(quiet_qt_messages);
    // Must be set before the application is constructed, because Qt picks its platform plugin at
    // that moment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps a reference to argc and the argv pointer, which must
    // stay valid for as long as it lives.
    static int argc = 1;
    static char name[] = "brivano_export";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it must outlive every font and image of the process.
    new QGuiApplication(argc, argv);
}

// Ctrl-C and SIGTERM cancel the job cleanly (the encoder is stopped, no partial file is left);
// the handler only sets a flag, a watcher turns it into a cancel.
class InterruptWatch {
public:
    // The control is held by reference and must outlive this object. The thread starts last, when
    // all members are initialised and both handlers are in place.
    explicit InterruptWatch(video::VideoJobControl& control) : control_(control) {
        // Cleared before the handlers are installed: a leftover flag would cancel the new job at
        // once, and clearing it later could lose a signal that has just arrived.
        interrupted = 0;
        previous_int_ = std::signal(SIGINT, on_interrupt);
        previous_term_ = std::signal(SIGTERM, on_interrupt);
        watcher_ = std::thread([this] {
            while (!done_.load()) {
                if (interrupted) {
                    control_.cancel();
                    return;
                }
                // A signal is noticed after about 50 ms at the latest, plus scheduling delay.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    // The flag has to be set before the join, or the join would wait forever when no signal came.
    // The earlier handlers return only after the watcher has ended.
    ~InterruptWatch() {
        done_.store(true);
        watcher_.join();
        std::signal(SIGINT, previous_int_);
        std::signal(SIGTERM, previous_term_);
    }

private:
    video::VideoJobControl& control_;
    std::atomic<bool> done_{false};
    std::thread watcher_;
    void (*previous_int_)(int) = SIG_DFL;
    void (*previous_term_)(int) = SIG_DFL;
};

// Overrides only the settings whose option was given; the others keep their values. A size of
// 1280x720 sets the preset to "Custom" and stores "1280" and "720" as text. Paths are made
// absolute against the current working directory.
void apply_video_options(workbench::Settings& settings, const CliOptions& options) {
    if (options.size) {
        settings.video_size_preset = "Custom";
        settings.video_width = std::to_string(options.size->first);
        settings.video_height = std::to_string(options.size->second);
    }
    if (options.fps) settings.video_fps = std::to_string(*options.fps);
    if (options.duration) settings.video_duration_seconds = std::to_string(*options.duration);
    if (options.end_pause) settings.video_end_pause_seconds = std::to_string(*options.end_pause);
    if (options.scale) settings.histogram_scale = *options.scale;
    if (options.mode) settings.render_mode = *options.mode;
    if (options.background) settings.background_image = fs::absolute(*options.background).string();
    if (options.images) settings.bar_images_folder = fs::absolute(*options.images).string();
    if (options.image_shape) settings.bar_image_shape = *options.image_shape;
}

// The music of the job, chosen without a question: the given audio file, or the library's best
// track. A library that cannot be read or has nothing usable leaves the video silent, with a note.
void choose_music(video::VideoFormat& format, const CliOptions& options, std::ostream& err) {
    // A given audio file wins: the music library is then not consulted, even if one was named too.
    if (options.audio) {
        video::MusicTrack track;
        track.audio_path = fs::absolute(*options.audio);
        track.title = track.audio_path.stem().string();
        track = video::accept_music_for_video(std::move(track), format);
        // A licence text given for this very run is shown, whatever the settings say.
        track.license_text = options.licence.value_or("");
        format.music_track = std::move(track);
        return;
    }
    // With neither option, the format keeps whatever track it already had.
    if (!options.music_db) return;
    fs::path database = fs::absolute(*options.music_db);
    std::error_code error;
    // The library may be named by its folder. If no database is found inside, the folder path
    // itself is passed on. The error_code overload makes an unreadable path count as "not a
    // folder" instead of throwing.
    if (fs::is_directory(database, error)) {
        if (auto found = video::find_music_db_in_root(database)) database = *found;
    }
    video::MusicChoice choice = video::suggest_music_track(database, static_cast<double>(format.duration_seconds),
                                                           format.title, runtime::executable_root());
    // The status is reported whether or not a track was found.
    if (!choice.status.empty()) err << "brivano_export: Hinweis: " << choice.status << "\n";
    if (choice.track) format.music_track = video::accept_music_for_video(std::move(*choice.track), format);
}

// An empty result means GIF. "gif" does not even look for FFmpeg, "mp4" fails without it, and any
// other format value falls back to GIF with a note.
std::optional<fs::path> choose_encoder(const CliOptions& options, std::ostream& err) {
    if (options.format == "gif") return std::nullopt;
    std::optional<fs::path> ffmpeg = video::find_program("ffmpeg");
    if (ffmpeg) return ffmpeg;
    if (options.format == "mp4")
        throw core::Error(core::ErrorKind::NotFound,
                          "FFmpeg wurde nicht gefunden. Ohne FFmpeg entsteht ein animiertes GIF (--format gif).");
    err << "brivano_export: Hinweis: FFmpeg fehlt; es entsteht ein animiertes GIF.\n";
    return std::nullopt;
}

// Does the whole command and returns 0 on success; failures and cancellation leave as exceptions.
int run_video_job_command(const CliOptions& given, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    Selection selection = choose_selection(given, err, progress);
    // From here on the options come from the selection, not from the ones passed in.
    const CliOptions& options = selection.options;
    workbench::ColumnIndexCache columns;
    workbench::Settings settings = selection_settings(
        selection.source, selection.remembered ? &*selection.remembered : nullptr, selection, columns);
    apply_video_options(settings, options);

    const workbench::ExportRequest request = workbench::export_request(selection.source, settings);
    workbench::PreviewBuild build = workbench::selection_snapshots(request, columns, progress_of(progress));
    // Ends the bar line first, so that the notice below does not run into it on a terminal.
    progress.finish();
    if (const std::string notice =
            workbench::data_notices(build.overwritten_rows, build.sum_categories, build.interpolation);
        !notice.empty())
        err << "brivano_export: " << notice << "\n";

    video::VideoJob job;
    job.kind = options.chart == "pie" ? video::ChartKind::pie : video::ChartKind::hist;
    job.snapshots = build.data;
    job.periods = build.data->periods();
    job.source_label = charts::chart_source_text(selection.source.get());
    // The order matters: the format is captured from the settings, completed with the data, and
    // only then used for the music, whose choice reads its duration and title.
    job.format = video::capture_video_format(settings, selection.source.get());
    video::complete_video_format(job.format, *build.data, workbench::chart_spec(settings, *build.data, job.periods));
    job.seed = video::clock_seed();
    choose_music(job.format, options, err);

    // Needed before either path below draws a frame.
    ensure_gui_application();
    // The single picture needs no encoder, so FFmpeg is not looked for here. It relies on
    // options.frame being set whenever options.png is.
    if (options.png) {
        // Never over an existing file; a folder takes the picture under a name of its own.
        fs::path png = fs::absolute(*options.png);
        std::error_code error;
        if (fs::is_directory(png, error))
            png = video::unused_video_path(png, "bild_" + std::to_string(*options.frame) + ".png");
        else
            png = video::unused_video_path(png.parent_path(), png.filename().string());
        std::vector<std::string> notes;
        QImage image = video::render_video_frame_image(job, *options.frame, &notes);
        for (const std::string& note : notes) err << "brivano_export: Hinweis: " << note << "\n";
        if (!image.save(QString::fromStdString(png.string()), "PNG"))
            throw core::Error(core::ErrorKind::Io, "PNG konnte nicht geschrieben werden: " + png.string());
        if (options.json) {
            out << core::dump_json(Json{{"png_path", png.string()},
                                        {"frame", *options.frame},
                                        {"width", image.width()},
                                        {"height", image.height()}})
                << "\n";
        } else {
            out << "Bild: " << png.string() << "\n";
        }
        return 0;
    }

    // Decided before the file name, because the default name depends on whether there is an
    // encoder.
    job.ffmpeg = choose_encoder(options, err);
    const std::string name =
        video::video_output_file_name(job.kind, job.format, runtime::local_now(), job.ffmpeg.has_value());
    std::error_code folder_error;
    if (options.out_file && fs::is_directory(fs::absolute(*options.out_file), folder_error)) {
        // A folder takes the video under its default name.
        job.output = video::unused_video_path(fs::absolute(*options.out_file), name);
    } else if (options.out_file) {
        // An explicit file path is taken as it stands, without the search for an unused name that
        // the other two branches make.
        job.output = fs::absolute(*options.out_file);
        // A GIF is written as one: "x.mp4" becomes "x.gif", never GIF data behind an .mp4 name.
        if (!job.ffmpeg && job.output.extension() != ".gif") {
            // A name without an extension gains one too: "clip" becomes "clip.gif". The note tells
            // the user, since the file is not where they asked for it.
            job.output.replace_extension(".gif");
            err << "brivano_export: Hinweis: Ein GIF wird als " << job.output.filename().string() << " geschrieben.\n";
        }
    } else {
        job.output = video::unused_video_path(core::paths().VIDEO_DIR, name);
    }

    video::VideoJobControl control;
    video::VideoJobResult result;
    {
        // The block limits the watch to the job itself. On leaving it, also through an exception,
        // the thread is joined and the previous signal handlers are back before any result is
        // printed.
        InterruptWatch watch(control);
        result =
            video::run_video_job(job, control, [&](std::string_view action, std::int64_t done, std::int64_t total) {
                progress.report(std::string(action), done, total);
            });
    }
    progress.finish();
    for (const std::string& note : result.notes) err << "brivano_export: Hinweis: " << note << "\n";
    // The JSON goes out as one object and replaces the text lines below. Its notes repeat those
    // already written to `err`, and its format follows the encoder actually used, not the option.
    if (options.json) {
        Json notes = Json::array();
        for (const std::string& note : result.notes) notes.push_back(note);
        out << core::dump_json(Json{{"path", result.output.string()},
                                    {"chart", std::string(video::chart_kind_token(job.kind))},
                                    {"format", job.ffmpeg ? "mp4" : "gif"},
                                    {"frames", result.counts.total},
                                    {"frames_written", result.frames_written},
                                    {"fps", job.format.fps},
                                    {"width", job.format.size.width},
                                    {"height", job.format.size.height},
                                    {"music", result.music},
                                    {"notes", std::move(notes)}})
            << "\n";
        return 0;
    }
    out << "Video: " << result.output.string() << "\n"
        << "Bilder: " << result.counts.total << " (" << job.format.fps << " fps, " << job.format.size.width << "x"
        << job.format.size.height << ")\n";
    // Reads the track only when the job reports music, so a silent video prints no such line.
    if (result.music) out << "Musik: " << job.format.music_track->audio_path.string() << "\n";
    return 0;
}

}  // namespace

// Turns a cancelled job into an exit status; other exceptions pass through to the caller.
int run_video(const CliOptions& options, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    try {
        return run_video_job_command(options, out, err, progress);
    } catch (const video::VideoCancelled& cancelled) {
        // The exception skipped the finish() after the job, so the bar line may still be open.
        progress.finish();
        err << "brivano_export: " << cancelled.what() << "\n";
        // By shell convention this is 128 plus 2, the number of SIGINT. SIGTERM sets the same
        // flag, so a job it cancels also returns 130.
        return 130;
    }
}

}  // namespace brivano::cli
