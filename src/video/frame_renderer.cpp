/*
 * Draws the frames of a chart video on a surface of VIDEO_WIDTH×VIDEO_HEIGHT and converts them to
 * the output size. prepare_job_layers makes once per job what the frames share: still background,
 * bar pictures, footer and watermark blocks. A FrameRenderer reads those layers and owns its
 * canvas, painter and scalers. draw or draw_over_yuv420 lays the background, paint_layers puts
 * chart, footer, music credit and watermark on it, and write_yuv420 or write_rgb then exports the
 * canvas. A draw must therefore come before a write, and the next draw overwrites the image
 * returned by the last.
 */
#include "video/frame_renderer.h"

#include "core/readers/file_io.h"

#include "video/fonts.h"
#include "video/plain/music_credit.h"
#include "video/plain/video_messages.h"

#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QTransform>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace brivano::video {

namespace {

// QImage's RGB32 and premultiplied ARGB32 hold B, G, R, A bytes on a little-endian machine.
constexpr AVPixelFormat QT_RGB32_FORMAT = AV_PIX_FMT_BGRA;

// The caller owns the context and frees it with sws_freeContext. A failure throws, so the result
// is not null.
SwsContext* make_scaler(int source_width, int source_height, AVPixelFormat source_format, int width, int height,
                        AVPixelFormat format) {
    // The scaler's own English complaints ("sws: initFilter failed") never reach our standard error;
    // a failure is reported in German by the caller.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    SwsContext* context = sws_getContext(source_width, source_height, source_format, width, height, format,
                                         SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!context) throw std::runtime_error(std::string(messages::SCALER_FAILED));
    return context;
}

QImage white_surface() {
    QImage image(VIDEO_WIDTH, VIDEO_HEIGHT, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Cover-scales the picture to w×h and crops the centred part.
QImage cover(const QImage& picture, int w, int h) {
    // The centred part of the picture with the box's shape is cut out first and only that part is
    // scaled: a picture of 30000×1 must not become 21,600,000×720 on its way.
    const double box_ratio = static_cast<double>(w) / std::max(1, h);
    int crop_width = picture.width();
    int crop_height = picture.height();
    // For a 1280×720 box a 1600×1600 picture is too tall and is cut to 1600×900, while 30000×1 is
    // too wide and is cut to 2×1. The lower bound of 1 keeps a very thin picture from being
    // rounded away to nothing.
    if (static_cast<double>(crop_width) > crop_height * box_ratio)
        crop_width = std::clamp(static_cast<int>(std::lround(crop_height * box_ratio)), 1, picture.width());
    else
        crop_height = std::clamp(static_cast<int>(std::lround(crop_width / box_ratio)), 1, picture.height());
    const QImage part =
        picture.copy((picture.width() - crop_width) / 2, (picture.height() - crop_height) / 2, crop_width, crop_height);
    return lanczos_scaled(part, w, h);
}

// The smallest rectangle holding every pixel that is not fully transparent (empty when none is).
QRect opaque_bounds(const QImage& image) {
    // The start values lie outside the image on the opposite sides, so the first opaque pixel
    // replaces them all; a bottom still at -1 means that none was found.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the row as QRgb needs a format of 32 bits per pixel with alpha; the callers pass
        // premultiplied ARGB32.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto opaque = [](QRgb pixel) { return qAlpha(pixel) != 0; };
        const auto* first = std::find_if(row, row + image.width(), opaque);
        if (first == row + image.width()) continue;
        // Searches from the right end of the row. The row is known to hold an opaque pixel, so the
        // result can be dereferenced.
        const auto last =
            std::find_if(std::make_reverse_iterator(row + image.width()), std::make_reverse_iterator(row), opaque);
        top = std::min(top, y);
        // Rows are visited downwards, so the latest one with a hit is the lowest.
        bottom = y;
        left = std::min(left, static_cast<int>(first - row));
        right = std::max(right, static_cast<int>(&*last - row));
    }
    if (bottom < 0) return {};
    // A QRect made from two points includes both: left 3 and right 5 is a width of 3.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

bool is_video_file(const std::filesystem::path& path) {
    // Judged by the name alone, without opening the file. Only ASCII letters are lowered, whatever
    // the locale: ".MP4" counts as ".mp4".
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (std::string_view known : {".avi", ".m4v", ".mkv", ".mov", ".mp4", ".wmv", ".webm"}) {
        if (extension == known) return true;
    }
    return false;
}

ChartFontSource video_fonts(const VideoFormat& format) {
    // Copied into the returned function, which may outlive the format it was made from.
    auto fonts = format.fonts;
    return [fonts](charts::FontRole role, int offset) {
        const auto index = workbench::font_group_index(font_group_key(role));
        // A group without an index falls back to the first font.
        const VideoFont& font = fonts[index ? *index : 0];
        workbench::ChartFont result;
        result.family = font.family.empty() ? std::string(workbench::DEFAULT_FONT_FAMILY) : font.family;
        // Size and offset are added before the limits apply: 14 with offset -10 gives 4 and is
        // raised to 6.
        result.size = std::clamp(font.size + offset, 6, 120);
        if (font.style.find("Fett") != std::string::npos) result.styles.emplace_back("bold");
        // The style words are German. The lower-case form catches compounds, so "Fettkursiv" is
        // both bold and italic.
        if (font.style.find("Kursiv") != std::string::npos || font.style.find("kursiv") != std::string::npos) {
            result.styles.emplace_back("italic");
        }
        return result;
    };
}

QImage lanczos_scaled(const QImage& image, int width, int height) {
    // The scaler is told to expect four bytes per pixel in Qt's order, so other formats are
    // converted first; RGB32 carries no transparency.
    QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage result(width, height, QImage::Format_RGB32);
    // At equal size the converted picture is returned as it is, without a filter pass.
    if (source.size() == result.size()) return source;
    SwsContext* scaler = make_scaler(source.width(), source.height(), QT_RGB32_FORMAT, width, height, QT_RGB32_FORMAT);
    const std::uint8_t* source_planes[1] = {source.constBits()};
    // The stride is asked of the image rather than computed from its width, since Qt decides how
    // its rows are aligned.
    const int source_strides[1] = {static_cast<int>(source.bytesPerLine())};
    std::uint8_t* planes[1] = {result.bits()};
    const int strides[1] = {static_cast<int>(result.bytesPerLine())};
    sws_scale(scaler, source_planes, source_strides, 0, source.height(), planes, strides);
    sws_freeContext(scaler);
    return result;
}

QImage video_background_image(const VideoFormat& format, std::string* note) {
    QImage surface = white_surface();
    const std::filesystem::path path = format.background_path;
    // A video leaves the surface white here; its frames come in later, one per draw call.
    if (format.background_path.empty() || is_video_file(path)) return surface;
    auto unusable = [&](std::string text) {
        // The note is written only when a picture was named and could not be used; otherwise the
        // caller's text stays untouched.
        if (note) *note = std::move(text);
        return surface;
    };
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return unusable(messages::background_missing(path.string()));
    if (!std::filesystem::is_regular_file(path, error)) return unusable(messages::background_no_file(path.string()));
    // The header's size first: a picture that claims more than is sensible is not decoded at all.
    QImageReader reader(QString::fromStdString(format.background_path));
    const QSize claimed = reader.size();
    // Some formats do not tell their size in advance; the size is then invalid and the picture
    // goes on to be read without this test.
    if (claimed.isValid() && (claimed.width() > BACKGROUND_MAX_SIDE || claimed.height() > BACKGROUND_MAX_SIDE ||
                              static_cast<long long>(claimed.width()) * claimed.height() > BACKGROUND_MAX_PIXELS))
        return unusable(messages::background_too_large(path.string(), claimed.width(), claimed.height()));
    QImage picture = reader.read();
    if (picture.isNull()) return unusable(messages::background_unreadable(path.string()));
    try {
        QPainter painter(&surface);
        // An inset picture covers its box at full strength and leaves white around it; in the
        // other modes the picture fills the surface and is faded towards white.
        if (format.background_mode == "Inset") {
            const InsetBox& box = format.background_inset;
            const int w = static_cast<int>(std::max<std::int64_t>(1, box.width));
            // At least one pixel, since cover divides by the box's shape and the scaler needs a
            // real size. The still picture and the video frame size in prepare_job_layers use the
            // same limit.
            const int h = static_cast<int>(std::max<std::int64_t>(1, box.height));
            painter.drawImage(QPoint(static_cast<int>(box.x), static_cast<int>(box.y)), cover(picture, w, h));
        } else {
            // The strength is the picture's share over white: at 0.3 a black pixel ends near 178
            // of 255.
            painter.setOpacity(std::clamp(format.background_strength, 0.0, 1.0));
            painter.drawImage(QPoint(0, 0), cover(picture, VIDEO_WIDTH, VIDEO_HEIGHT));
        }
    } catch (const std::exception&) {
        // A scaler that cannot be set up throws through cover. A fresh surface is returned, so
        // nothing half drawn can remain.
        return white_surface();
    }
    return surface;
}

QImage watermark_block(const std::string& text, const DrawPainter& fonts) {
    QImage block(WATERMARK_BLOCK.width, WATERMARK_BLOCK.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary bytes; cleared, the block is transparent wherever no text is
    // drawn.
    block.fill(Qt::transparent);
    QPainter painter(&block);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const charts::FontRef font{charts::FontRole::watermark, 0};
    painter.setFont(fonts.font(font));
    // An alpha of 76 of 255 lets about 70 % of the chart show through.
    painter.setPen(QColor(20, 40, 70, 76));
    const QFontMetricsF metrics(fonts.font(font));
    // The text keeps 16 pixels from the top and left edges of the block.
    double y = 16;
    std::size_t start = 0;
    // The comparison includes the end, so that a text without line break is drawn as one line and
    // a trailing break gives an empty last one. For "a\nb" the start goes 0, 2, 4 and the loop
    // ends, as 4 is past the length of 3.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        painter.drawText(QPointF(16, y + metrics.ascent()),
                         QString::fromUtf8(text.data() + start, static_cast<qsizetype>(end - start)));
        // Advances by the line's height plus a gap of 8 pixels; the baseline is found by adding
        // the ascent to y.
        y += metrics.ascent() + metrics.descent() + 8;
        start = end + 1;
    }
    return block;
}

std::shared_ptr<const JobLayers> prepare_job_layers(ChartKind kind, std::shared_ptr<const VideoFormat> format,
                                                    charts::ColorMap colours, const WatermarkProfile& profile,
                                                    const std::string& source_label,
                                                    const std::function<void()>& checkpoint) {
    auto layers = std::make_shared<JobLayers>();
    layers->kind = kind;
    layers->format = format;
    layers->colours = std::move(colours);
    // The checkpoint may be empty. One that throws ends the preparation here; it is asked again
    // between the slow steps.
    if (checkpoint) checkpoint();
    layers->background = video_background_image(*format, &layers->background_note);
    if (checkpoint) checkpoint();
    if (!format->bar_images_folder.empty()) {
        // The keys of the colour map serve as the bar labels, so only pictures for labels with a
        // colour are looked for.
        std::vector<std::string> labels;
        labels.reserve(layers->colours.size());
        for (const auto& entry : layers->colours) labels.push_back(entry.first);
        layers->pictures = BarPictures::load(core::path_from_utf8(format->bar_images_folder), labels);
        if (checkpoint) checkpoint();
    }
    // Same fonts and pixel units as the painter in FrameRenderer, so the text of the shared layers
    // matches that of the frames.
    DrawPainter painter(video_fonts(*format), FontUnits::pixels);

    layers->footer = QImage(VIDEO_WIDTH, VIDEO_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    layers->footer.fill(Qt::transparent);
    {
        QPainter canvas(&layers->footer);
        painter.paint(canvas, layout_video_footer(kind, *format));
    }
    // Only the lines are laid over each frame; blending the whole transparent surface cost as much
    // as drawing the chart.
    const QRect used = opaque_bounds(layers->footer);
    // Remembered before the cut, because the cut image no longer knows where it lay on the
    // surface.
    layers->footer_origin = used.topLeft();
    // The test for empty is needed: QImage::copy takes a null rectangle to mean the whole image,
    // not none of it.
    layers->footer = used.isEmpty() ? QImage() : layers->footer.copy(used);

    // Decided by the output size, not by the size of the surface.
    layers->watermark = has_video_watermark(format->size.width, format->size.height);
    if (layers->watermark) {
        for (std::size_t i = 0; i < WATERMARK_MESSAGE_COUNT; ++i) {
            // With as many frames as messages, frame i shows message i.
            const QImage block = watermark_block(
                watermark_text(profile, static_cast<std::int64_t>(i), WATERMARK_MESSAGE_COUNT, source_label), painter);
            // The block is turned with smooth sampling at every frame, which costs per pixel of its
            // box: only its text is kept, with a margin of transparent pixels for the sampling at
            // the edges, and drawn where it lies in the whole block.
            const QRect text = opaque_bounds(block).adjusted(-2, -2, 2, 2).intersected(block.rect());
            // The offset is the corner of the cut inside the whole block. paint_layers adds it
            // back, so that the text turns about the centre of the block and not about its own.
            layers->watermark_offsets[i] = text.isEmpty() ? QPoint() : text.topLeft();
            layers->watermark_blocks[i] = text.isEmpty() ? QImage() : block.copy(text);
        }
    }
    // Set for videos only; without it background_video_size falls back to the whole surface.
    if (!format->background_path.empty() && is_video_file(format->background_path)) {
        if (format->background_mode == "Inset") {
            // The size as asked for, possibly odd. Decoding rounds it up to even, and draw uses
            // this one to cut the extra column or row off again.
            layers->background_frame_size =
                QSize(static_cast<int>(std::max<std::int64_t>(1, format->background_inset.width)),
                      static_cast<int>(std::max<std::int64_t>(1, format->background_inset.height)));
        } else {
            layers->background_frame_size = QSize(VIDEO_WIDTH, VIDEO_HEIGHT);
        }
    }
    return layers;
}

FrameRenderer::FrameRenderer(std::shared_ptr<const JobLayers> layers)
    : layers_(std::move(layers)),
      painter_(video_fonts(*layers_->format), FontUnits::pixels),
      canvas_(VIDEO_WIDTH, VIDEO_HEIGHT, QImage::Format_RGB32),
      width_(static_cast<int>(layers_->format->size.width)),
      height_(static_cast<int>(layers_->format->size.height)) {
    // Null when the job has no picture folder; picture operations then draw nothing.
    painter_.set_pictures(layers_->pictures);
    // At the surface's own size the canvas is exported directly and no scaler is needed.
    if (width_ == VIDEO_WIDTH && height_ == VIDEO_HEIGHT) return;
    // The project's own scaler is preferred where it handles this pair of sizes; the libswscale
    // contexts are then not created, and write_rgb chooses by the same member.
    if (LanczosRgbScaler::supports(VIDEO_WIDTH, VIDEO_HEIGHT, width_, height_)) {
        lanczos_.emplace(VIDEO_WIDTH, VIDEO_HEIGHT, width_, height_);
        return;
    }
    // libswscale scales packed RGB input to packed RGB output several times slower than to planar
    // RGB (24 against 6 ms at 1080p), so a scaled frame goes through planes and is packed after.
    scaler_ = make_scaler(VIDEO_WIDTH, VIDEO_HEIGHT, QT_RGB32_FORMAT, width_, height_, AV_PIX_FMT_GBRP);
    // Both sizes are equal here, so this step only rearranges the pixels and the cheapest filter
    // is enough.
    packer_ = sws_getContext(width_, height_, AV_PIX_FMT_GBRP, width_, height_, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                             nullptr, nullptr);
    if (!packer_) throw std::runtime_error(std::string(messages::SCALER_FAILED));
    // Three full planes of one byte per pixel: 6,220,800 bytes at 1920×1080.
    planes_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
}

FrameRenderer::~FrameRenderer() {
    // sws_freeContext accepts null, so contexts that this job did not need require no test.
    sws_freeContext(scaler_);
    sws_freeContext(packer_);
    sws_freeContext(background_converter_);
    sws_freeContext(background_scaler_);
}

std::size_t yuv420_frame_bytes(int width, int height) { return yuv420_layout(width, height).bytes(); }

QSize decoded_background_size(QSize size) {
    // One chroma sample of 4:2:0 covers 2×2 pixels, so both sides are made even: 301×200 becomes
    // 302×200.
    return QSize(size.width() + size.width() % 2, size.height() + size.height() % 2);
}

namespace {

// The three planes of a YUV 4:2:0 frame of `size` in one buffer (yuv420_layout), and no fourth:
// libswscale reads four entries.
template <typename Byte>
void yuv420_planes(Byte* frame, QSize size, Byte* planes[4], int strides[4]) {
    const Yuv420Layout layout = yuv420_layout(size.width(), size.height());
    // The planes lie one behind the other without gaps. At 1280×720 the luma takes 921,600 bytes,
    // the first chroma plane starts there and the second at 1,152,000.
    planes[0] = frame;
    planes[1] = frame + layout.luma;
    planes[2] = frame + layout.luma + layout.chroma;
    planes[3] = nullptr;
    strides[0] = size.width();
    strides[1] = strides[2] = static_cast<int>(layout.chroma_width);
    strides[3] = 0;
}

}  // namespace

QSize FrameRenderer::background_video_size() const {
    // The size in which frames are blended or placed, whatever size the decoder delivered.
    return decoded_background_size(layers_->background_frame_size.value_or(QSize(VIDEO_WIDTH, VIDEO_HEIGHT)));
}

const std::uint8_t* FrameRenderer::background_at_full_size(const std::uint8_t* frame, QSize picture) {
    const QSize size = background_video_size();
    // The result is then the caller's own memory; otherwise it is a buffer of this renderer that
    // the next call overwrites.
    if (picture == size) return frame;
    // The filter ffmpeg's scale filter uses by default, so that a small source looks as it did
    // when the decoder scaled it.
    background_scaler_ =
        sws_getCachedContext(background_scaler_, picture.width(), picture.height(), AV_PIX_FMT_YUV420P, size.width(),
                             size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // sws_getCachedContext keeps the context while the sizes stay the same and otherwise frees it
    // and makes another, so the member must take its result each time.
    if (!background_scaler_) throw std::runtime_error(std::string(messages::SCALER_FAILED));
    // Must come before the plane pointers are taken, since growing the buffer can move it. At an
    // unchanged size the resize costs nothing.
    background_yuv_.resize(yuv420_frame_bytes(size.width(), size.height()) + SWSCALE_PADDING);
    const std::uint8_t* planes[4];
    int strides[4];
    yuv420_planes(frame, picture, planes, strides);
    std::uint8_t* out[4];
    int out_strides[4];
    yuv420_planes(background_yuv_.data(), size, out, out_strides);
    sws_scale(background_scaler_, planes, strides, 0, picture.height(), out, out_strides);
    return background_yuv_.data();
}

const QImage& FrameRenderer::background_from_yuv420(const std::uint8_t* frame) {
    const QSize size = background_video_size();
    // Set up at the first frame and kept, which works because the size is fixed by the job's
    // layers.
    if (!background_converter_) {
        background_pixels_.resize(static_cast<std::size_t>(size.width()) * 4 * static_cast<std::size_t>(size.height()) +
                                  SWSCALE_PADDING);
        // The image uses the buffer without copying or owning it, so the buffer must not be
        // resized or released while the image is in use.
        background_ =
            QImage(background_pixels_.data(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32);
        background_converter_ = sws_getContext(size.width(), size.height(), AV_PIX_FMT_YUV420P, size.width(),
                                               size.height(), QT_RGB32_FORMAT, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!background_converter_) throw std::runtime_error(std::string(messages::SCALER_FAILED));
    }
    const std::uint8_t* planes[4];
    int strides[4];
    yuv420_planes(frame, size, planes, strides);
    // bits() stays on the buffer above only while no other QImage shares the data. A caller that
    // kept a copy of the returned image would make Qt move this one to memory of its own.
    std::uint8_t* out[4] = {background_.bits(), nullptr, nullptr, nullptr};
    const int out_strides[4] = {static_cast<int>(background_.bytesPerLine()), 0, 0, 0};
    sws_scale(background_converter_, planes, strides, 0, size.height(), out, out_strides);
    return background_;
}

const QImage& FrameRenderer::draw(const FrameScene& scene, const WatermarkState& watermark,
                                  const QImage* background_frame) {
    const VideoFormat& format = *layers_->format;
    // The fast way works on raw bytes, so size and format must equal the canvas's; anything else
    // goes through the painter below.
    if (background_frame && !background_frame->isNull() && format.background_mode != "Inset" &&
        background_frame->size() == canvas_.size() && background_frame->format() == canvas_.format()) {
        // A whole-surface frame blended with white, without the painter's general compositing.
        blend_bgra_with_white(background_frame->constBits(), background_frame->bytesPerLine(), canvas_.width(),
                              canvas_.height(), format.background_strength, canvas_.bits(), canvas_.bytesPerLine());
    } else if (background_frame && !background_frame->isNull()) {
        // The canvas still holds the previous frame, and neither an inset nor a faded picture
        // would hide it completely.
        canvas_.fill(Qt::white);
        QPainter painter(&canvas_);
        if (format.background_mode == "Inset") {
            // Only the size asked for is shown: of a frame decoded 302 pixels wide for an inset of
            // 301, the last column is left out.
            const QSize shown = layers_->background_frame_size.value_or(background_frame->size());
            painter.drawImage(
                QPoint(static_cast<int>(format.background_inset.x), static_cast<int>(format.background_inset.y)),
                *background_frame, QRect(QPoint(0, 0), shown));
        } else {
            painter.setOpacity(std::clamp(format.background_strength, 0.0, 1.0));
            painter.drawImage(QPoint(0, 0), *background_frame);
        }
    } else {
        // Background and canvas have the same size and format, so their bytes match one to one,
        // and the copy also wipes the previous frame.
        std::memcpy(canvas_.bits(), layers_->background.constBits(), static_cast<std::size_t>(canvas_.sizeInBytes()));
    }
    return paint_layers(scene, watermark);
}

const QImage& FrameRenderer::draw_over_yuv420(const FrameScene& scene, const WatermarkState& watermark,
                                              const std::uint8_t* frame, QSize picture) {
    const VideoFormat& format = *layers_->format;
    const QSize size = background_video_size();
    // From here on the frame has the size of background_video_size, which the conversions below
    // take for granted.
    frame = background_at_full_size(frame, picture);
    // An inset has to be placed by the painter, and a size other than the canvas's cannot be
    // blended straight onto it; both take the way through an RGB image.
    if (format.background_mode == "Inset" || size != canvas_.size()) {
        return draw(scene, watermark, &background_from_yuv420(frame));
    }
    // A whole-surface frame: converted and blended with white in one pass, straight onto the canvas.
    yuv420_to_bgra_with_white(frame, size.width(), size.height(), format.background_strength, canvas_.bits(),
                              canvas_.bytesPerLine());
    return paint_layers(scene, watermark);
}

const QImage& FrameRenderer::paint_layers(const FrameScene& scene, const WatermarkState& watermark) {
    const VideoFormat& format = *layers_->format;
    QPainter painter(&canvas_);
    // Points into the shared layers, which this renderer keeps alive. Without pictures the layout
    // is given no names.
    const charts::PictureStyle pictures{layers_->pictures ? &layers_->pictures->names() : nullptr,
                                        format.bar_image_circle};
    // The same painter measures for the layout and then draws its result, so the widths the layout
    // reckoned with are those that appear.
    painter_.paint(painter, layout_video_frame(layers_->kind, format, scene, layers_->colours, painter_, pictures));
    if (!layers_->footer.isNull()) painter.drawImage(layers_->footer_origin, layers_->footer);
    if (format.music_track)
        painter_.paint(painter, layout_music_credit(format, scene.frame, scene.frame_count, painter_));

    if (layers_->watermark) {
        // Selects one of the blocks prepared for the job, so no watermark text is laid out while
        // frames are drawn.
        const std::size_t message = watermark_message_index(scene.frame, scene.frame_count);
        const QImage& block = layers_->watermark_blocks[message];
        // The rotated block's bounding box, as a picture rotated with room for its corners; its
        // top-left corner goes to the state's position.
        const double radians = watermark.angle * M_PI / 180.0;
        // Absolute values, because the size of the box depends only on how far the block is
        // tilted, not in which direction.
        const double c = std::abs(std::cos(radians));
        const double s = std::abs(std::sin(radians));
        const double width = WATERMARK_BLOCK.width, height = WATERMARK_BLOCK.height;
        // A block of 400×100 turned by 30° needs 346.4 + 50 = 396.4, so 397 pixels across, and 200
        // + 86.6 = 286.6, so 287 down.
        const double box_width = std::ceil(width * c + height * s);
        const double box_height = std::ceil(width * s + height * c);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The origin moves to the centre of the box before turning, so that the block turns about
        // its middle. Nothing resets this transform, so the watermark has to remain the last thing
        // drawn with this painter.
        painter.translate(static_cast<double>(watermark.x) + box_width / 2.0,
                          static_cast<double>(watermark.y) + box_height / 2.0);
        // A positive angle turns counter-clockwise on the screen, where y points down.
        painter.rotate(-watermark.angle);
        const QPoint offset = layers_->watermark_offsets[message];
        // Half of the whole block is subtracted, not half of the cut picture, because the offset
        // counts from the whole block's corner.
        if (!block.isNull()) painter.drawImage(QPointF(-width / 2.0 + offset.x(), -height / 2.0 + offset.y()), block);
    }
    return canvas_;
}

void FrameRenderer::write_yuv420(std::uint8_t* destination) {
    // Three ways, cheapest first: straight from the canvas, scaled and converted in one step, or
    // scaled to RGB and converted after that.
    if (width_ == VIDEO_WIDTH && height_ == VIDEO_HEIGHT) {
        bgra_to_yuv420(canvas_.constBits(), canvas_.bytesPerLine(), width_, height_, destination);
        return;
    }
    if (lanczos_ && LanczosYuvScaler::supports(VIDEO_WIDTH, VIDEO_HEIGHT, width_, height_)) {
        // Made at the first use and kept, so a renderer that only writes RGB does not set it up.
        if (!lanczos_yuv_) lanczos_yuv_.emplace(VIDEO_WIDTH, VIDEO_HEIGHT, width_, height_);
        lanczos_yuv_->scale(canvas_.constBits(), canvas_.bytesPerLine(), destination);
        return;
    }
    // The detour needs a packed RGB frame in between; the buffer is kept for the next frame.
    rgb_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
    write_rgb(rgb_.data());
    rgb_to_yuv420(rgb_.data(), width_, height_, destination);
}

// The destination receives width × height × 3 bytes without padding between rows, and the caller
// must provide that much.
void FrameRenderer::write_rgb(std::uint8_t* destination) {
    if (width_ == VIDEO_WIDTH && height_ == VIDEO_HEIGHT) {
        pack_bgra_to_rgb(canvas_.constBits(), canvas_.bytesPerLine(), width_, height_, destination);
        return;
    }
    if (lanczos_) {
        lanczos_->scale(canvas_.constBits(), canvas_.bytesPerLine(), destination);
        return;
    }
    const std::uint8_t* source_planes[1] = {canvas_.constBits()};
    const int source_strides[1] = {static_cast<int>(canvas_.bytesPerLine())};
    const int packed_strides[1] = {width_ * 3};
    std::uint8_t* packed[1] = {destination};
    const std::size_t plane = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    // The planes stand in the order green, blue, red that the GBRP format prescribes, each as
    // large as the output picture.
    std::uint8_t* planes[3] = {planes_.data(), planes_.data() + plane, planes_.data() + 2 * plane};
    const int strides[3] = {width_, width_, width_};
    // First the canvas is resized into the planes, then the packer interleaves them. The second
    // call reads what the first wrote, and its slice height is the output's, not the surface's.
    sws_scale(scaler_, source_planes, source_strides, 0, VIDEO_HEIGHT, planes, strides);
    const std::uint8_t* const_planes[3] = {planes[0], planes[1], planes[2]};
    sws_scale(packer_, const_planes, strides, 0, height_, packed, packed_strides);
}

}  // namespace brivano::video
