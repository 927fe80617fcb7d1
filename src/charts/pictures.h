#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

// Pictures beside the bars: which category a picture file belongs to. A picture belongs to a
// category when its file name without extension has the same key as the label, so that
// "kuestenwind_ost.png" is the picture of "Küstenwind Ost".
namespace brivano::charts {

// The label composed (NFC), case folded, with "ä", "ö", "ü" as "ae", "oe", "ue" ("ß" folds to "ss")
// and without white space, "_" and "-".
std::string picture_key(std::string_view label);

// The keys that have a picture; the layouts ask it whether a label has one.
class PictureNames {
public:
    PictureNames() = default;
    explicit PictureNames(std::unordered_set<std::string> keys) : keys_(std::move(keys)) {}

    bool has(std::string_view label) const { return !keys_.empty() && keys_.contains(picture_key(label)); }
    bool empty() const { return keys_.empty(); }
    const std::unordered_set<std::string>& keys() const { return keys_; }

private:
    std::unordered_set<std::string> keys_;
};

// How the layouts draw pictures: which labels have one and in which shape.
struct PictureStyle {
    const PictureNames* names = nullptr;
    bool circle = false;
    bool has(std::string_view label) const { return names && names->has(label); }
};

}  // namespace brivano::charts
