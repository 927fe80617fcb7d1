#pragma once

#include <string_view>

// The texts the plain part of the video pipeline shows, in one place.
namespace brivano::video::messages {

// {shown} and {asked} are playthrough counts, {limit} the frame limit with dot grouping.
inline constexpr std::string_view FRAME_LIMIT =
    "Das Video wäre zu lang: statt {asked} Durchläufen werden {shown} erzeugt (höchstens {limit} Frames).";

}  // namespace brivano::video::messages
