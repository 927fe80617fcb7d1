#pragma once

// Values of this build shown in the About window.
namespace brivano::gui {

inline constexpr const char* CONTACT_EMAIL = "kontakt@brivano-kavunde.example";
inline constexpr const char* WEBSITE_URL = "https://brivano-kavunde.example/";

}  // namespace brivano::gui
