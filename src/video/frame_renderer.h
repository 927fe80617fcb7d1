#pragma once

#include "charts/colors.h"
#include "video/draw_painter.h"
#include "video/plain/frame_layout.h"
#include "video/plain/pixels.h"
#include "video/plain/video_format.h"
#include "video/plain/watermark.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SwsContext;

namespace brivano::video {

// The video's extensions, in lower case: a background with one of them is a video, not a picture.
bool is_video_file(const std::filesystem::path& path);

// The fonts of a job's frames from its record: sizes in pixels, families that are not installed
// replaced by the bundled default.
ChartFontSource video_fonts(const VideoFormat& format);

// What every frame of a job shares, made once before the first frame and then only read (by
// several render workers at once).
struct JobLayers {
    ChartKind kind = ChartKind::hist;
    std::shared_ptr<const VideoFormat> format;
    charts::ColorMap colours;
    // The white surface with the background picture scaled and blended in; white for none.
    QImage background;
    // The footer lines on the transparent part of the surface around them (from footer_origin),
    // laid over each frame right after its chart; null without footer lines.
    QImage footer;
    QPoint footer_origin;
    // The watermark block with each of its five messages, unrotated, as the part around its text
    // (null without text) and that part's place in the whole block; empty for small videos.
    std::array<QImage, WATERMARK_MESSAGE_COUNT> watermark_blocks;
    std::array<QPoint, WATERMARK_MESSAGE_COUNT> watermark_offsets;
    bool watermark = false;
    // A background video's frames are this size and go to this place (the inset box or the whole
    // surface); nothing when there is no background video.
    std::optional<QSize> background_frame_size;
    // Why the background picture could not be used; empty when it was (or there is none).
    std::string background_note;
    // The pictures beside the bars, read once for all frames; null without a picture folder.
    std::shared_ptr<const BarPictures> pictures;
};

// The background of a job without a background video: white, or the picture cover-scaled
// (Lanczos) and cropped to the surface and blended with white at the record's strength, or
// pasted opaque into the inset box. Anything unusable (missing, a folder, no picture, truncated,
// larger than BACKGROUND_MAX_PIXELS or with a side over BACKGROUND_MAX_SIDE) gives white, and
// `note` (when given) says why.
inline constexpr long long BACKGROUND_MAX_PIXELS = 50'000'000;
inline constexpr int BACKGROUND_MAX_SIDE = 30'000;
QImage video_background_image(const VideoFormat& format, std::string* note = nullptr);

// `checkpoint` runs between the steps (the background picture is the long one) and may throw to
// stop a cancelled job.
std::shared_ptr<const JobLayers> prepare_job_layers(ChartKind kind, std::shared_ptr<const VideoFormat> format,
                                                    charts::ColorMap colours, const WatermarkProfile& profile,
                                                    const std::string& source_label,
                                                    const std::function<void()>& checkpoint = {});

// The picture of one frame, after the layers and before the output size: a 1280×720 image.
// Then scaled (Lanczos) to the output size: as YUV 4:2:0 for the encoder, as RGB24 for GIFs and
// single pictures. One renderer per worker thread: it owns its canvas, painter fonts and scalers.
class FrameRenderer {
public:
    explicit FrameRenderer(std::shared_ptr<const JobLayers> layers);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Draws the frame on the canvas. `background_frame` is a background video's frame (RGB32, of
    // background_frame_size or larger: its top-left part is shown) or null.
    const QImage& draw(const FrameScene& scene, const WatermarkState& watermark, const QImage* background_frame);
    // The same over a background video's frame as the decoder wrote it: YUV 4:2:0 of
    // decoded_background_size, or of `picture` when that is smaller (a smaller source at its own
    // size, scaled up here), in a buffer with SWSCALE_PADDING bytes after it.
    const QImage& draw_over_yuv420(const FrameScene& scene, const WatermarkState& watermark, const std::uint8_t* frame,
                                   QSize picture);
    // A background video's frame from the decoder's YUV 4:2:0 bytes (of decoded_background_size),
    // as the RGB32 picture `draw` takes; valid until the next call.
    const QImage& background_from_yuv420(const std::uint8_t* frame);
    // The canvas at the output size as rows of RGB bytes (width·3 each, no padding).
    void write_rgb(std::uint8_t* destination);
    // The frame as the encoder takes it: YUV 4:2:0 (yuv420_frame_bytes of the output size), made
    // straight from the canvas where no scaling is needed.
    void write_yuv420(std::uint8_t* destination);

    int output_width() const { return width_; }
    int output_height() const { return height_; }
    const QImage& canvas() const { return canvas_; }

private:
    // The size a background video's frames are drawn from (decoded_background_size of its area).
    QSize background_video_size() const;
    // A background video's frame of `picture` at background_video_size (itself when it is).
    const std::uint8_t* background_at_full_size(const std::uint8_t* frame, QSize picture);
    // Everything over the background: chart, footer, music credit, watermark.
    const QImage& paint_layers(const FrameScene& scene, const WatermarkState& watermark);

    std::shared_ptr<const JobLayers> layers_;
    DrawPainter painter_;
    QImage canvas_;
    int width_;
    int height_;
    std::optional<LanczosRgbScaler> lanczos_;  // the output sizes with a small width ratio
    // The encoder's frames of those sizes, scaled in YUV (built at the first such frame: GIFs and
    // single pictures never need it).
    std::optional<LanczosYuvScaler> lanczos_yuv_;
    SwsContext* scaler_ = nullptr;      // any other output size
    SwsContext* packer_ = nullptr;      // planes to packed RGB after scaler_
    std::vector<std::uint8_t> planes_;  // the scaled frame as G, B and R planes
    std::vector<std::uint8_t> rgb_;     // the scaled frame before its conversion to YUV
    SwsContext* background_converter_ = nullptr;
    std::vector<std::uint8_t> background_pixels_;  // with libswscale's padding after the picture
    QImage background_;                            // on background_pixels_
    SwsContext* background_scaler_ = nullptr;      // a smaller background frame to decoded_background_size
    std::vector<std::uint8_t> background_yuv_;     // its result
};

// Bytes of one raw YUV 4:2:0 frame: full-size luma, two chroma planes of half the size rounded up.
std::size_t yuv420_frame_bytes(int width, int height);
// Room after a picture in buffers libswscale reads or writes: its vector loops work on whole
// registers, so its YUV to RGB conversion reads past the end of the planes and writes two pixels
// past the last row when the width is not a multiple of four.
inline constexpr std::size_t SWSCALE_PADDING = 64;
// The size a background video is decoded at for frames of `size`: rounded up to even numbers,
// because ffmpeg crops 4:2:0 pictures only to even sizes; the extra row and column are not shown.
QSize decoded_background_size(QSize size);

// The block of one watermark message: four lines on a transparent 760×180 surface.
QImage watermark_block(const std::string& text, const DrawPainter& fonts);

// Scales an RGB32 image with Lanczos to the given size (the background's cover-scaling).
QImage lanczos_scaled(const QImage& image, int width, int height);

}  // namespace brivano::video
