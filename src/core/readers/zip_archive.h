#pragma once

#include <memory>
#include <optional>
#include <string>

struct zip;
struct zip_error;

namespace brivano::core {

struct ZipDiscard {
    void operator()(zip* archive) const;
};
using ZipArchive = std::unique_ptr<zip, ZipDiscard>;

// A German reason for a libzip error (its own texts are English).
std::string zip_reason(zip_error* error);

// Opens a zip archive for reading. `what` names the kind of file in the error ("Excel-Datei").
ZipArchive open_zip(const std::string& path, const std::string& what);

// The index of the member with exactly this name, if there is one.
std::optional<long long> zip_member(zip* archive, const std::string& name);

}  // namespace brivano::core
