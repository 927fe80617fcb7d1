#include "video/render_job.h"

#include "charts/colors.h"
#include "core/error.h"
#include "core/readers/text_util.h"
#include "video/cancel.h"
#include "video/external_programs.h"
#include "video/frame_renderer.h"
#include "video/gif_writer.h"
#include "video/music_mix.h"
#include "video/plain/frame_layout.h"
#include "video/plain/gif_schedule.h"
#include "video/plain/video_messages.h"
#include "video/plain/watermark.h"
#include "video/subprocess.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace brivano::video {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- control

void VideoJobControl::cancel() {
    cancelled_.store(true);
    std::lock_guard lock(mutex_);
    if (encoder_) encoder_->cancel();
    if (decoder_) decoder_->cancel();
}

void VideoJobControl::check() const {
    if (cancelled_.load()) throw VideoCancelled();
}

void VideoJobControl::interrupt_decoder() {
    std::lock_guard lock(mutex_);
    if (decoder_) decoder_->cancel();
}

void VideoJobControl::set_encoder(Subprocess* process) {
    std::lock_guard lock(mutex_);
    encoder_ = process;
    if (process && cancelled_.load()) process->cancel();
}

void VideoJobControl::set_decoder(Subprocess* process) {
    std::lock_guard lock(mutex_);
    decoder_ = process;
    if (process && cancelled_.load()) process->cancel();
}

namespace {

// The encoder's failure in German for the file the user asked for; ffmpeg's last lines stay as
// detail, with the target's name where they name the part file.
core::Error encoder_failure(const SubprocessResult& result, const fs::path& part, const fs::path& target) {
    std::string tail = last_lines(result.stderr_tail, 6);
    // ffmpeg saw the part file as its absolute path.
    for (const std::string& seen : {output_path_argument(part), part.string()})
        for (std::size_t at; !seen.empty() && (at = tail.find(seen)) != std::string::npos;)
            tail.replace(at, seen.size(), target.string());
    const bool full = tail.find("No space left on device") != std::string::npos;
    std::string message = full ? messages::encoder_no_space(target.string()) : std::string(messages::ENCODER_FAILED);
    message += "\n\n" + (tail.empty() ? result.status_text() : tail);
    return core::Error(full ? core::ErrorKind::NoSpace : core::ErrorKind::Io, message);
}

int render_thread_count(int asked) {
    if (asked > 0) return asked;
    const unsigned cores = std::thread::hardware_concurrency();
    return std::max(1, static_cast<int>(cores) - 1);
}

// The job's shared parts: counts, colours, layers.
struct Prepared {
    FrameCounts counts;
    std::shared_ptr<const VideoFormat> format;
    std::shared_ptr<const JobLayers> layers;
    WatermarkProfile profile;
    std::int64_t smoothing = DEFAULT_SMOOTHING_FRAMES;
};

// `control` (when given) is asked between the steps, so that a cancel stops the preparation too.
Prepared prepare(const VideoJob& job, const VideoJobControl* control = nullptr) {
    if (!job.snapshots) throw core::Error(core::ErrorKind::Internal, std::string(messages::NO_VIDEO_DATA));
    // Larger frames drive the encoder past the standard's limits and into gigabytes.
    const long long pixels = static_cast<long long>(job.format.size.width) * job.format.size.height;
    if (job.ffmpeg && pixels > messages::H264_MAX_FRAME_PIXELS)
        throw core::Error(core::ErrorKind::Input,
                          messages::mp4_too_large(job.format.size.width, job.format.size.height));
    Prepared prepared;
    prepared.format = std::make_shared<const VideoFormat>(job.format);
    prepared.counts = video_frame_counts(job.kind, job.format);
    SeededRandom random(job.seed);
    prepared.profile = random_watermark_profile(random, job.format.watermark_site);
    prepared.smoothing = bar_smoothing_frames(job.format.fps);
    std::function<void()> checkpoint;
    if (control) checkpoint = [control] { control->check(); };
    prepared.layers = prepare_job_layers(job.kind, prepared.format, charts::color_map_for_video(*job.snapshots),
                                         prepared.profile, job.source_label, checkpoint);
    return prepared;
}

// What the preparation has to say: why the background picture is not used, which pictures beside
// the bars were skipped.
void append_layer_notes(const JobLayers& layers, std::vector<std::string>& notes) {
    if (!layers.background_note.empty()) notes.push_back(layers.background_note);
    if (layers.pictures) notes.insert(notes.end(), layers.pictures->notes().begin(), layers.pictures->notes().end());
}

// Walks the frames in order: the bar motion and the watermark path are running states.
class Sequencer {
public:
    Sequencer(const VideoJob& job, const Prepared& prepared)
        : job_(job), prepared_(prepared), path_(prepared.profile, prepared.counts.total) {}

    // Scene and watermark of the next output frame.
    std::pair<FrameScene, WatermarkState> next() {
        const FrameCounts& counts = prepared_.counts;
        const std::int64_t timeline_frame = frame_ % counts.per_playthrough;
        if (timeline_frame == 0) motion_ = new_histogram_motion();
        FrameScene scene =
            video_frame_scene(job_.kind, *prepared_.format, job_.periods, *job_.snapshots, timeline_frame,
                              counts.timeline, frame_, counts.total, &motion_, prepared_.smoothing);
        ++frame_;
        return {std::move(scene), path_.next()};
    }
    std::int64_t frame() const { return frame_; }

private:
    const VideoJob& job_;
    const Prepared& prepared_;
    WatermarkPath path_;
    HistogramMotion motion_;
    std::int64_t frame_ = 0;
};

// A ring of frame buffers allocated once: the sequencer fills inputs in order, the workers draw
// whichever frame is next, the writer takes them out in order. Memory stays the same for a
// 30-second and a 300-second video.
class FrameRing {
public:
    enum class State { free, pending, drawing, ready };
    struct Slot {
        State state = State::free;
        std::int64_t sequence = -1;
        FrameScene scene;
        WatermarkState watermark;
        std::vector<std::uint8_t> background;  // a background video's frame as the decoder wrote it
        // That frame's size: the area's, or a smaller source's own; empty without a frame.
        QSize background_picture;
        std::vector<std::uint8_t> pixels;  // the frame as the sink takes it (RGB24 or YUV 4:2:0)
    };

    FrameRing(std::size_t count, std::size_t frame_bytes, std::optional<QSize> background) {
        slots_.resize(count);
        for (Slot& slot : slots_) {
            slot.pixels.resize(frame_bytes);
            if (background) {
                slot.background.resize(yuv420_frame_bytes(background->width(), background->height()) + SWSCALE_PADDING);
            }
        }
    }

    // Sequencer: the slot for the next sequence number once it is free, or null when stopping.
    Slot* acquire(std::int64_t sequence) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[static_cast<std::size_t>(sequence) % slots_.size()];
        changed_.wait(lock, [&] { return stop_ || slot.state == State::free; });
        if (stop_) return nullptr;
        slot.sequence = sequence;
        return &slot;
    }
    void submit(Slot& slot) { set_state(slot, State::pending); }
    void finish_input(std::int64_t emitted) {
        {
            std::lock_guard lock(mutex_);
            emitted_ = emitted;
        }
        changed_.notify_all();
    }

    // Worker: the pending slot with the lowest sequence number, or null when stopping.
    Slot* take_pending() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stop_) return nullptr;
            Slot* best = nullptr;
            for (Slot& slot : slots_) {
                if (slot.state == State::pending && (!best || slot.sequence < best->sequence)) best = &slot;
            }
            if (best) {
                best->state = State::drawing;
                return best;
            }
            // Every emitted frame is submitted before the end of input is announced.
            if (emitted_ >= 0) return nullptr;
            changed_.wait(lock);
        }
    }
    void mark_ready(Slot& slot) { set_state(slot, State::ready); }

    // Writer: the slot of `sequence` once drawn; null when the input ended before it or on stop.
    Slot* wait_ready(std::int64_t sequence) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[static_cast<std::size_t>(sequence) % slots_.size()];
        changed_.wait(lock, [&] {
            return stop_ || (slot.state == State::ready && slot.sequence == sequence) ||
                   (emitted_ >= 0 && sequence >= emitted_);
        });
        if (stop_ || !(slot.state == State::ready && slot.sequence == sequence)) return nullptr;
        return &slot;
    }
    void release(Slot& slot) { set_state(slot, State::free); }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (!error_) error_ = std::move(error);
            stop_ = true;
        }
        changed_.notify_all();
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }
    std::exception_ptr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void set_state(Slot& slot, State state) {
        {
            std::lock_guard lock(mutex_);
            slot.state = state;
        }
        changed_.notify_all();
    }

    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::int64_t emitted_ = -1;
    std::exception_ptr error_;
};

// The frames of a background video, decoded by one ffmpeg into raw frames through a pipe and read
// in step with the frames. A decoder that delivers nothing for 10 s is stopped; the rest of the
// video is then drawn on white.
class BackgroundDecoder {
public:
    BackgroundDecoder(const VideoJob& job, QSize size, std::int64_t frames, VideoJobControl& control)
        : control_(control), size_(size), idle_limit_(job.background_idle_limit) {
        const CommandLine command = ffmpeg_background_stream_command(
            job.format.background_path, size.width(), size.height(), static_cast<int>(job.format.fps), frames);
        SubprocessOptions options;
        options.stdout_stream = true;
        options.input_close_grace = std::chrono::milliseconds(200);
        options.terminate_grace = std::chrono::milliseconds(500);
        try {
            process_ = std::make_unique<Subprocess>(*job.ffmpeg, command.args, options);
            control_.set_decoder(process_.get());
        } catch (const std::exception&) {
            note_ = messages::BACKGROUND_VIDEO_UNREADABLE;
        }
    }
    ~BackgroundDecoder() { close(); }

    // Reads the next frame into `frame` (room for yuv420_frame_bytes of the surface) and gives its
    // size; an empty size when there is none (white for this frame).
    QSize read(std::vector<std::uint8_t>& frame) {
        if (!process_) return {};
        using Result = Subprocess::ReadResult;
        Result result = picture_.isEmpty() ? read_header() : Result::complete;
        if (result == Result::complete) result = read_frame_line();
        if (result == Result::complete) {
            result = process_->read_stdout(reinterpret_cast<char*>(frame.data()),
                                           yuv420_frame_bytes(picture_.width(), picture_.height()), idle_limit_);
        }
        if (result == Result::complete) {
            ++delivered_;
            return picture_;
        }
        if (result == Result::timeout) {
            note_ = messages::background_video_idle(idle_limit_.count() / 1000);
        } else if (result == Result::end && !control_.cancelled()) {
            note_ = delivered_ == 0 ? messages::BACKGROUND_VIDEO_UNREADABLE : messages::BACKGROUND_VIDEO_ENDED;
        }
        close();
        return {};
    }

    const std::string& note() const { return note_; }

private:
    // The stream's header: the size of all its pictures, at most the surface's. Anything else
    // counts as a stream that ended before its first frame.
    Subprocess::ReadResult read_header() {
        std::string line;
        const Subprocess::ReadResult result = read_line(line);
        if (result != Subprocess::ReadResult::complete) return result;
        const auto size = yuv4mpeg_picture_size(line);
        if (!size || size->width > size_.width() || size->height > size_.height()) return Subprocess::ReadResult::end;
        picture_ = QSize(size->width, size->height);
        return result;
    }

    // "FRAME" and its parameters (ffmpeg writes none) before each picture.
    Subprocess::ReadResult read_frame_line() {
        constexpr std::string_view PLAIN = "FRAME\n";
        char start[PLAIN.size()];
        Subprocess::ReadResult result = process_->read_stdout(start, sizeof start, idle_limit_);
        if (result != Subprocess::ReadResult::complete) return result;
        const std::string_view read(start, sizeof start);
        if (read == PLAIN) return result;
        if (read.substr(0, 5) != PLAIN.substr(0, 5) || read.back() != ' ') return Subprocess::ReadResult::end;
        std::string rest;
        return read_line(rest);
    }

    // Up to and without the next line break; a line longer than any header ends the stream.
    Subprocess::ReadResult read_line(std::string& line) {
        constexpr std::size_t LONGEST = 1024;
        for (char c = 0; line.size() <= LONGEST;) {
            const Subprocess::ReadResult result = process_->read_stdout(&c, 1, idle_limit_);
            if (result != Subprocess::ReadResult::complete || c == '\n') return result;
            line.push_back(c);
        }
        return Subprocess::ReadResult::end;
    }

    void close() {
        if (!process_) return;
        control_.set_decoder(nullptr);
        process_->stop();
        process_.reset();
    }

    VideoJobControl& control_;
    QSize size_;
    QSize picture_;  // from the stream's header
    std::chrono::milliseconds idle_limit_;
    std::unique_ptr<Subprocess> process_;
    std::int64_t delivered_ = 0;
    std::string note_;
};

// What the writer does with the drawn frames in order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Whether output frame `frame` goes into the file at all.
    virtual bool wants(std::int64_t frame) const = 0;
    virtual void write(std::int64_t frame, const std::uint8_t* pixels, std::size_t bytes) = 0;
    // Whether frames come as YUV 4:2:0 (rgb_to_yuv420) instead of RGB24.
    virtual bool takes_yuv() const { return false; }
    virtual void finish() = 0;
    // How many bytes must follow a frame before its buffer may be drawn into again (0: at once).
    virtual std::size_t hold_bytes() const { return 0; }
};

class EncoderSink : public FrameSink {
public:
    EncoderSink(const VideoJob& job, const fs::path& part, VideoJobControl& control)
        : control_(control), part_(part), target_(job.output) {
        const VideoFormat& format = job.format;
        const CommandLine command =
            ffmpeg_encode_command(static_cast<int>(format.size.width), static_cast<int>(format.size.height),
                                  static_cast<int>(format.fps), format.crf, part);
        SubprocessOptions options;
        options.stdin_pipe = true;
        // Two frames, so that a whole frame is always waiting for ffmpeg's reading thread.
        options.stdin_pipe_bytes =
            2 * yuv420_frame_bytes(static_cast<int>(format.size.width), static_cast<int>(format.size.height));
        process_ = std::make_unique<Subprocess>(*job.ffmpeg, command.args, options);
        control_.set_encoder(process_.get());
    }
    ~EncoderSink() override {
        control_.set_encoder(nullptr);
        if (process_) process_->stop();
    }

    bool wants(std::int64_t) const override { return true; }
    // The workers convert in parallel with CPU to spare; ffmpeg's one reading thread would
    // otherwise convert every frame while x264 holds the cores, and half the bytes cross the pipe.
    bool takes_yuv() const override { return true; }

    // The pipe refers to the frame's pages rather than copying megabytes per frame; the buffer is
    // drawn into again only after a pipe's worth of later frames went in (hold_bytes).
    void write(std::int64_t, const std::uint8_t* pixels, std::size_t bytes) override {
        if (process_->write_pages(std::string_view(reinterpret_cast<const char*>(pixels), bytes))) return;
        control_.check();
        // The encoder stopped reading: its exit status and message say why, not the broken pipe.
        SubprocessResult result = process_->wait();
        if (control_.cancelled()) throw VideoCancelled();
        throw encoder_failure(result, part_, target_);
    }

    std::size_t hold_bytes() const override { return process_->pipe_capacity(); }

    void finish() override {
        process_->close_stdin();
        SubprocessResult result = process_->wait();
        control_.check();
        if (!result.finished()) throw encoder_failure(result, part_, target_);
    }

private:
    VideoJobControl& control_;
    fs::path part_;
    fs::path target_;
    std::unique_ptr<Subprocess> process_;
};

}  // namespace

// Without ffmpeg: an animated GIF, frames streamed into the writer as they come. GIF delays are
// whole centiseconds, so at most 25 frames per second are written, each as long as the video
// frames it stands for, and the GIF plays as long as the video.
class GifSink : public FrameSink {
public:
    GifSink(const VideoJob& job, const fs::path& part, std::int64_t total_frames)
        : schedule_(total_frames, job.format.fps),
          writer_(part, static_cast<int>(job.format.size.width), static_cast<int>(job.format.size.height)),
          stride_(static_cast<std::size_t>(job.format.size.width) * 3) {}

    bool wants(std::int64_t frame) const override { return schedule_.delay_cs(frame).has_value(); }
    void write(std::int64_t frame, const std::uint8_t* rgb, std::size_t) override {
        writer_.add_frame(rgb, stride_, schedule_.delay_cs(frame).value_or(GIF_MIN_DELAY_CS));
    }
    void finish() override { writer_.finish(); }

private:
    GifSchedule schedule_;
    GifWriter writer_;
    std::size_t stride_;
};

VideoJobResult run_video_job(const VideoJob& job, VideoJobControl& control, const VideoProgress& progress) {
    control.check();
    if (job.format.music_track) {
        // Music that cannot be mixed in is known before the first frame: the video is made silent
        // and without a credit for music it does not have.
        std::optional<std::string> problem =
            job.ffmpeg ? music_audio_problem(*job.format.music_track, find_ffprobe(*job.ffmpeg),
                                             [&control] { return control.cancelled(); })
                       : std::optional<std::string>(messages::GIF_HAS_NO_SOUND);
        control.check();
        if (problem) {
            VideoJob silent = job;
            silent.format.music_track.reset();
            VideoJobResult result = run_video_job(silent, control, progress);
            result.notes.insert(result.notes.begin(), messages::join(messages::VIDEO_WITHOUT_MUSIC, *problem));
            return result;
        }
    }
    // ffmpeg picks its container by the extension; the GIF writer writes GIF whatever the name.
    // Refused before any frame or layer is made.
    const std::string extension = core::ascii_lower(job.output.extension().string());
    const bool known = job.ffmpeg
                           ? (extension == ".mp4" || extension == ".mov" || extension == ".mkv" || extension == ".m4v")
                           : extension == ".gif";
    if (!job.output.empty() && !known)
        throw core::Error(core::ErrorKind::Input, messages::unknown_video_extension(job.output.extension().string()));
    Prepared prepared = prepare(job, &control);
    control.check();
    const FrameCounts& counts = prepared.counts;
    VideoJobResult result;
    result.counts = counts;
    if (std::string limit = frame_limit_message(counts); !limit.empty()) result.notes.push_back(std::move(limit));
    append_layer_notes(*prepared.layers, result.notes);

    std::error_code folder_error;
    if (!job.output.parent_path().empty()) fs::create_directories(job.output.parent_path(), folder_error);
    // Before the first frame: a folder that cannot take the video is said as such, not as ffmpeg's
    // complaint about a hidden part file.
    const fs::path folder = job.output.parent_path().empty() ? fs::path(".") : job.output.parent_path();
    if (::access(folder.c_str(), W_OK) != 0)
        throw core::Error(errno == ENOENT ? core::ErrorKind::NotFound : core::ErrorKind::Permission,
                          messages::folder_not_writable(folder.string()));
    remove_orphaned_part_files(job.output.parent_path().empty() ? fs::path(".") : job.output.parent_path());
    control.check();
    PartialFile part(partial_video_path(job.output));

    std::unique_ptr<FrameSink> sink;
    if (job.ffmpeg)
        sink = std::make_unique<EncoderSink>(job, part.path(), control);
    else
        sink = std::make_unique<GifSink>(job, part.path(), counts.total);
    const std::string_view action = job.ffmpeg ? messages::DRAW_VIDEO_FRAMES : messages::DRAW_GIF_FRAMES;

    const int workers = render_thread_count(job.render_threads);
    const std::size_t rgb_bytes =
        static_cast<std::size_t>(job.format.size.width) * static_cast<std::size_t>(job.format.size.height) * 3;
    const bool yuv = sink->takes_yuv();
    const std::size_t frame_bytes =
        yuv ? yuv420_frame_bytes(static_cast<int>(job.format.size.width), static_cast<int>(job.format.size.height))
            : rgb_bytes;
    std::optional<QSize> background_size;
    if (job.ffmpeg && prepared.layers->background_frame_size) {
        background_size = decoded_background_size(*prepared.layers->background_frame_size);
    }
    // Buffers the writer still holds for the pipe, then two per worker.
    const std::size_t held = frame_bytes == 0 ? 0 : sink->hold_bytes() / frame_bytes + 2;
    FrameRing ring(static_cast<std::size_t>(2 * workers + 2) + held, frame_bytes, background_size);

    std::unique_ptr<BackgroundDecoder> decoder;
    if (background_size) decoder = std::make_unique<BackgroundDecoder>(job, *background_size, counts.total, control);

    std::thread sequencer([&] {
        try {
            Sequencer frames(job, prepared);
            std::int64_t sequence = 0;
            for (std::int64_t frame = 0; frame < counts.total; ++frame) {
                if (control.cancelled()) break;
                auto [scene, watermark] = frames.next();
                if (!sink->wants(frame)) continue;
                FrameRing::Slot* slot = ring.acquire(sequence);
                if (!slot) return;
                slot->scene = std::move(scene);
                slot->watermark = watermark;
                slot->background_picture = decoder ? decoder->read(slot->background) : QSize();
                ring.submit(*slot);
                ++sequence;
            }
            ring.finish_input(sequence);
        } catch (...) {
            ring.fail(std::current_exception());
        }
    });
    std::vector<std::thread> painters;
    for (int i = 0; i < workers; ++i) {
        painters.emplace_back([&] {
            try {
                FrameRenderer renderer(prepared.layers);
                while (FrameRing::Slot* slot = ring.take_pending()) {
                    if (!slot->background_picture.isEmpty())
                        renderer.draw_over_yuv420(slot->scene, slot->watermark, slot->background.data(),
                                                  slot->background_picture);
                    else
                        renderer.draw(slot->scene, slot->watermark, nullptr);
                    if (yuv)
                        renderer.write_yuv420(slot->pixels.data());
                    else
                        renderer.write_rgb(slot->pixels.data());
                    ring.mark_ready(*slot);
                }
            } catch (...) {
                ring.fail(std::current_exception());
            }
        });
    }
    auto join_all = [&] {
        ring.stop();
        if (sequencer.joinable()) sequencer.join();
        for (std::thread& painter : painters) {
            if (painter.joinable()) painter.join();
        }
    };

    try {
        std::int64_t sequence = 0;
        std::int64_t reported = -1;
        // Written frames whose buffers the pipe may still refer to, with the bytes written since.
        std::deque<std::pair<FrameRing::Slot*, std::size_t>> written;
        const std::size_t hold = sink->hold_bytes();
        while (FrameRing::Slot* slot = ring.wait_ready(sequence)) {
            control.check();
            const std::int64_t frame = slot->scene.frame;
            sink->write(frame, slot->pixels.data(), slot->pixels.size());
            for (auto& [earlier, after] : written) after += slot->pixels.size();
            written.emplace_back(slot, 0);
            while (!written.empty() && written.front().second >= hold) {
                ring.release(*written.front().first);
                written.pop_front();
            }
            ++sequence;
            if (progress && (reported < 0 || frame / 20 != reported / 20)) {
                progress(action, frame + 1, counts.total);
                reported = frame;
            }
        }
        if (auto error = ring.error()) std::rethrow_exception(error);
        control.check();
        result.frames_written = sequence;
        join_all();
        if (decoder && !decoder->note().empty()) result.notes.push_back(decoder->note());
        decoder.reset();
        sink->finish();
        sink.reset();
    } catch (...) {
        // A sequencer waiting for the background decoder must not wait out its idle limit.
        control.interrupt_decoder();
        join_all();
        throw;
    }
    if (progress) progress(action, counts.total, counts.total);
    if (job.ffmpeg && !looks_like_mp4(part.path())) {
        throw core::Error(core::ErrorKind::Io, std::string(messages::ENCODER_NO_MP4));
    }
    if (job.ffmpeg && job.format.music_track) {
        if (progress) progress(messages::MIX_MUSIC, counts.total, counts.total);
        // The silent video stays until the mix is proven, and becomes the result when it fails.
        PartialFile mixed(partial_video_path(job.output));
        try {
            mux_music_into_video(
                *job.ffmpeg, part.path(), mixed.path(), *job.format.music_track,
                static_cast<double>(counts.total) / static_cast<double>(std::max<std::int64_t>(1, job.format.fps)));
            result.output = mixed.publish(job.output);
            result.music = true;
            return result;
        } catch (const core::Error& error) {
            result.notes.push_back(messages::join(messages::VIDEO_WITHOUT_MUSIC, error.what()));
            if (job.format.music_track->credit_mode != MUSIC_CREDIT_OPTIONS[0])
                result.notes.back() += messages::CREDIT_WITHOUT_MUSIC;
        } catch (const std::exception&) {
            // A file system error of the mix (its reason is English): the silent video is still good.
            result.notes.push_back(messages::join(messages::VIDEO_WITHOUT_MUSIC, messages::MUSIC_FILE_NOT_PUBLISHED));
        }
    }
    result.output = part.publish(job.output);
    return result;
}

QImage render_video_frame_image(const VideoJob& job, std::int64_t frame, std::vector<std::string>* notes) {
    Prepared prepared = prepare(job);
    if (notes) append_layer_notes(*prepared.layers, *notes);
    frame = std::clamp<std::int64_t>(frame, 0, prepared.counts.total - 1);
    Sequencer frames(job, prepared);
    std::pair<FrameScene, WatermarkState> current = frames.next();
    while (frames.frame() <= frame) current = frames.next();
    FrameRenderer renderer(prepared.layers);
    renderer.draw(current.first, current.second, nullptr);
    QImage image(renderer.output_width(), renderer.output_height(), QImage::Format_RGB888);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) *
                                  3);
    renderer.write_rgb(rgb.data());
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y),
                    rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) * 3,
                    static_cast<std::size_t>(image.width()) * 3);
    }
    return image;
}

}  // namespace brivano::video
