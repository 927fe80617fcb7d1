#pragma once

#include <QString>

#include <string_view>

namespace brivano::gui {

// Texts of the layers below are UTF-8; this is the one way they become Qt's.
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace brivano::gui
