#pragma once

#include <string_view>

// Values of this build that the program shows: the About window, the watermark and its default
// website text all take them from here.
namespace brivano::workbench {

inline constexpr std::string_view WEBSITE_TEXT = "www.brivano-kavunde.de";
inline constexpr std::string_view WEBSITE_URL = "https://www.brivano-kavunde.de/";
inline constexpr std::string_view CONTACT_EMAIL = "kontakt@brivano-kavunde.de";

}  // namespace brivano::workbench
