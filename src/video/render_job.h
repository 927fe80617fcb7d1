#pragma once

#include "core/snapshot_data.h"
#include "video/part_files.h"
#include "video/plain/video_format.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A whole video: frames computed in order, drawn by several workers, written in order to the
// encoder (or the GIF writer). Runs on the caller's thread; progress and cancellation go through
// the arguments, so the command line and the workbench drive it the same way.
namespace brivano::video {

class Subprocess;

struct VideoJob {
    ChartKind kind = ChartKind::hist;
    std::vector<std::string> periods;
    std::shared_ptr<const core::SnapshotData> snapshots;
    std::string source_label;
    // Complete: the job's maximum and fixed labels are in it.
    VideoFormat format;
    // Where the video goes; fixed before the job starts. An existing file there is never
    // overwritten: the finished video then takes the next free "_2", "_3" ... name.
    std::filesystem::path output;
    // The encoder; nothing writes an animated GIF instead.
    std::optional<std::filesystem::path> ffmpeg;
    std::uint64_t seed = 1;  // the watermark's path
    int render_threads = 0;  // 0: one less than the cores, at least one
    // A background decoder that delivers no frame for this long is given up.
    std::chrono::milliseconds background_idle_limit{10000};
};

// Thread-safe: any thread may cancel; the job notices at the next frame, and a child process
// (encoder, background decoder) is stopped at once, so a blocked pipe write returns.
class VideoJobControl {
public:
    void cancel();
    bool cancelled() const { return cancelled_.load(); }
    // Raises VideoCancelled when cancel() was called.
    void check() const;

    // The job registers its running child processes here (null to forget one).
    void set_encoder(Subprocess* process);
    void set_decoder(Subprocess* process);
    // Stops a registered decoder without cancelling the job (the job is failing anyway).
    void interrupt_decoder();

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    Subprocess* encoder_ = nullptr;
    Subprocess* decoder_ = nullptr;
};

using VideoProgress = std::function<void(std::string_view action, std::int64_t done, std::int64_t total)>;

struct VideoJobResult {
    std::filesystem::path output;  // the file really written
    FrameCounts counts;
    std::int64_t frames_written = 0;  // GIF: fewer than the counted frames above 25 fps
    std::vector<std::string> notes;   // German status notes (frame limit, background video, music)
    bool music = false;               // the track's audio is in the video
};

// Makes the video. Failures raise core::Error with a German message ("FFmpeg konnte das Video
// nicht erzeugen." and the end of ffmpeg's own message); cancellation raises VideoCancelled. No
// partial file is left behind either way.
VideoJobResult run_video_job(const VideoJob& job, VideoJobControl& control, const VideoProgress& progress = {});

// Frame `frame` of the job exactly as the video shows it (bars and watermark walked up to it),
// at the output size; a background video is not decoded for it.
// `notes` (when given) takes what the video's notes would say about the background and the
// pictures beside the bars.
QImage render_video_frame_image(const VideoJob& job, std::int64_t frame, std::vector<std::string>* notes = nullptr);

}  // namespace brivano::video
