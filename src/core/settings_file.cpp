#include "core/settings_file.h"

#include "core/paths.h"
#include "runtime/atomic_file.h"

#include <fstream>
#include <sstream>

namespace brivano::core {

namespace fs = std::filesystem;

std::string dump_json(const Json& value) {
    return value.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::optional<Json> parse_json(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The parser rejects invalid UTF-8 inside strings; outside strings any stray byte is a syntax error.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

Json load_settings(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Json::object();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return Json::object();
    auto parsed = parse_json(buffer.str());
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

Json load_settings() { return load_settings(paths().SETTINGS_PATH); }

void save_settings(const Json& document, const fs::path& file) {
    fs::create_directories(file.parent_path());
    runtime::write_file_atomically(file, dump_json(document), ".brivano_settings-");
}

void save_settings(const Json& document) { save_settings(document, paths().SETTINGS_PATH); }

}  // namespace brivano::core
