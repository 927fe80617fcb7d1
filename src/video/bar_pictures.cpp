/*
 * Reads the pictures that belong to bar labels and supplies them at the size a frame needs.
 * read_picture turns a file into a small square or a note saying why not; BarPictures collects
 * these squares under the picture key of their label. PictureSizes then scales, and if asked
 * rounds, a square on first use and keeps the result for later frames. Labels with the same
 * picture key share one picture.
 */
#include "video/bar_pictures.h"

#include "video/plain/picture_files.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace brivano::video {

namespace fs = std::filesystem;

namespace {

// Goes through UTF-8, so names with umlauts do not depend on the system's code page.
QString qt_path(const fs::path& file) {
    const std::u8string text = file.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The square cut from the middle of the image, at most PICTURE_KEPT_SIDE pixels, as it is kept.
QImage kept_square(const QImage& image) {
    // An image of 100 x 60 gives side 60, cut from x = 20, y = 0. Smaller squares are not
    // enlarged.
    const int side = std::min(image.width(), image.height());
    QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (side > PICTURE_KEPT_SIDE)
        square = square.scaled(PICTURE_KEPT_SIDE, PICTURE_KEPT_SIDE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return square.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

PictureRead read_picture(const fs::path& file) {
    const std::string name = picture_file_name(file);
    QImageReader reader(qt_path(file));
    // Applies the orientation stored in the file, so photos taken sideways come out upright.
    reader.setAutoTransform(true);
    // Qt's own guard against decoding bombs, at the size the header check lets through.
    reader.setAllocationLimit(static_cast<int>(PICTURE_MAX_PIXELS * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    // Multiplied as double, because 50000 x 50000 would overflow an int. A format that reports no
    // size skips this check and relies on the allocation limit.
    if (size.isValid() && static_cast<double>(size.width()) * size.height() > PICTURE_MAX_PIXELS)
        return {{}, picture_too_large(name)};
    if (size.isValid() && !size.isEmpty()) {
        // Decoded straight at the kept size where the format can (JPEG, SVG).
        const double shorter = std::min(size.width(), size.height());
        if (shorter > PICTURE_KEPT_SIDE) {
            // The shorter side lands on the kept size and the longer one follows, leaving the
            // middle to be cut later. If the kept side were 500, 4000 x 2000 would get the factor
            // 0.25 and be read as 1000 x 500.
            const double factor = PICTURE_KEPT_SIDE / shorter;
            reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::lround(size.width() * factor))),
                                       std::max(1, static_cast<int>(std::lround(size.height() * factor)))));
        }
    }
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {{}, picture_unreadable(name)};
    return {kept_square(image), {}};
}

std::shared_ptr<const BarPictures> BarPictures::load(const fs::path& folder, std::span<const std::string> labels,
                                                     std::stop_token stop) {
    auto pictures = std::make_shared<BarPictures>();
    PictureFiles files = picture_files(folder, labels);
    pictures->notes_ = std::move(files.notes);
    std::unordered_set<std::string> keys;
    for (const auto& [key, file] : files.files) {
        // Stopping takes effect between files and still returns an object, holding the pictures
        // read so far.
        if (stop.stop_requested()) break;
        PictureRead read = read_picture(file);
        // An unreadable picture costs only its own label: its note joins those from the folder
        // search and the loop goes on.
        if (read.image.isNull()) {
            pictures->notes_.push_back(std::move(read.note));
            continue;
        }
        keys.insert(key);
        pictures->images_.emplace(key, std::move(read.image));
    }
    // Built last from the keys of loaded pictures only, so names_ and images_ agree even after a
    // stop or a failed read.
    pictures->names_ = charts::PictureNames(std::move(keys));
    return pictures;
}

std::shared_ptr<const BarPictures> BarPictures::from_images(const std::map<std::string, QImage>& images) {
    auto pictures = std::make_shared<BarPictures>();
    std::unordered_set<std::string> keys;
    for (const auto& [label, image] : images) {
        if (image.isNull()) continue;
        std::string key = charts::picture_key(label);
        keys.insert(key);
        // If two labels share a key, emplace keeps the first in the map's order. Null images were
        // skipped above without a note.
        pictures->images_.emplace(std::move(key), kept_square(image));
    }
    pictures->names_ = charts::PictureNames(std::move(keys));
    return pictures;
}

// The pointer leads into this object's own map, so it must not outlive the object.
const QImage* BarPictures::find(std::string_view label) const {
    if (images_.empty()) return nullptr;
    const auto it = images_.find(charts::picture_key(label));
    return it == images_.end() ? nullptr : &it->second;
}

// Counts labels, not pictures: a label listed twice counts twice.
std::size_t BarPictures::count_of(std::span<const std::string> labels) const {
    std::size_t count = 0;
    for (const std::string& label : labels) count += find(label) ? 1 : 0;
    return count;
}

// The cache key holds picture key, side and shape but not the BarPictures used, so keep one
// PictureSizes to one set of pictures. Returns null for a side of 0 or less and for labels without
// a picture.
const QImage* PictureSizes::at(const BarPictures& pictures, std::string_view label, int side, bool circle) {
    if (side <= 0) return nullptr;
    // Every frame draws the same labels again: their picture keys (case folding) are worked out once.
    auto known = keys_.find(label);
    if (known == keys_.end()) known = keys_.emplace(std::string(label), charts::picture_key(label)).first;
    auto key = std::make_tuple(known->second, side, circle);
    if (const auto it = made_.find(key); it != made_.end()) return &it->second;
    const QImage* kept = pictures.find(label);
    if (!kept) return nullptr;
    // A canvas resized again and again would otherwise keep every size it ever had.
    if (made_.size() >= 1024) {
        // This ends the life of all pointers handed out earlier, so callers should draw with a
        // result before asking for the next. The tuple holds its own copy of the picture key and
        // stays usable after keys_ is emptied.
        made_.clear();
        keys_.clear();
    }
    QImage scaled = kept->scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (circle) {
        QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
        round.fill(Qt::transparent);
        // Filled with the picture as its brush: a clip path would leave the edge jagged.
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The brush pattern starts at 0,0 and the picture is already side x side, so it fills the
        // circle exactly once.
        painter.setBrush(QBrush(scaled));
        painter.drawEllipse(QRectF(0, 0, side, side));
        // Painting must be finished before the image under the painter is moved away.
        painter.end();
        scaled = std::move(round);
    }
    return &made_.emplace(std::move(key), std::move(scaled)).first->second;
}

}  // namespace brivano::video
