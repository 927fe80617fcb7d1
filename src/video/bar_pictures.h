#pragma once

#include "charts/pictures.h"

#include <QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

// The pictures beside the bars, read from the user's folder once per job and kept as squares;
// each drawn size is made once and kept by the painter that draws it.
namespace brivano::video {

// A picture whose header claims more pixels than this is refused before it is decoded.
inline constexpr double PICTURE_MAX_PIXELS = 50e6;
// The side the pictures are kept at: bars on the 1280×720 frame surface and in the preview stay
// below it, so nothing is enlarged.
inline constexpr int PICTURE_KEPT_SIDE = 256;

class BarPictures {
public:
    // Reads from `folder` the pictures of those `labels` that have one, each once, centre-cropped to
    // a square of at most PICTURE_KEPT_SIDE pixels. Files that cannot be read, are broken or claim
    // more than 50 megapixels are left out, each with a note naming it. Stops between files when
    // asked; what was read until then stays.
    static std::shared_ptr<const BarPictures> load(const std::filesystem::path& folder,
                                                   std::span<const std::string> labels, std::stop_token stop = {});
    // From pictures already at hand (tests, benchmarks), by label.
    static std::shared_ptr<const BarPictures> from_images(const std::map<std::string, QImage>& images);

    // The kept square of the label's picture; nullptr without one.
    const QImage* find(std::string_view label) const;
    const charts::PictureNames& names() const { return names_; }
    const std::vector<std::string>& notes() const { return notes_; }
    std::size_t size() const { return images_.size(); }
    // How many of `labels` have a picture.
    std::size_t count_of(std::span<const std::string> labels) const;

private:
    std::unordered_map<std::string, QImage> images_;  // by picture key
    charts::PictureNames names_;
    std::vector<std::string> notes_;
};

// One file read as the kept square; a null image and a note when it cannot be.
struct PictureRead {
    QImage image;
    std::string note;
};
PictureRead read_picture(const std::filesystem::path& file);

// The pictures at the sizes they are drawn: made on first use, smoothly scaled, cut to a circle
// when asked. Not shared between threads (each painter keeps its own).
class PictureSizes {
public:
    const QImage* at(const BarPictures& pictures, std::string_view label, int side, bool circle);

private:
    std::map<std::tuple<std::string, int, bool>, QImage> made_;  // by picture key, side and shape
    std::map<std::string, std::string, std::less<>> keys_;       // label → picture key
};

}  // namespace brivano::video
