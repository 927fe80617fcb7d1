#pragma once

#include "runtime/messages.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brivano::runtime {

// The folders named by TEMP and TMP (and TMPDIR outside Windows), first occurrence kept.
std::vector<std::filesystem::path> temp_directories();

// Writes, syncs and removes one probe file; throws std::filesystem::filesystem_error on failure.
void _write_probe(const std::filesystem::path& folder);

using ProbeOperation = std::function<void(const std::filesystem::path&)>;

// The folders whose probe failed with a file-system error, in order.
std::vector<std::filesystem::path> failing_temp_directories();
std::vector<std::filesystem::path> failing_temp_directories(const std::vector<std::filesystem::path>& folders,
                                                            const ProbeOperation& probe = _write_probe);

}  // namespace brivano::runtime
