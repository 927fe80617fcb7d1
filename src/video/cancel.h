#pragma once

#include <stdexcept>

namespace brivano::video {

// Raised inside a render worker when the user cancelled; not an error.
class VideoCancelled : public std::runtime_error {
public:
    VideoCancelled() : std::runtime_error("Videoerzeugung abgebrochen.") {}
};

}  // namespace brivano::video
