/*
 * Converts Settings to and from a flat JSON object whose entries are named by the `dialog` field
 * of the setting keys, and moves such objects to and from disk. Both directions walk
 * DIALOG_RECORD_ORDER and let std::visit pick the state_value or restore_value overload for the
 * key's value type, so a new value type needs an overload in both sets. Restoring writes the
 * entries first and checks option settings afterwards. Reading a file reports failure in
 * ProfileRead::error, while writing one throws.
 */
#include "workbench/settings_dialog_state.h"

#include "core/messages.h"
#include "core/unicode.h"
#include "runtime/atomic_file.h"
#include "workbench/fonts.h"
#include "workbench/settings_records.h"
#include "workbench/text_rules.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace brivano::workbench {

using core::Json;
namespace fs = std::filesystem;

namespace {

// Takes the list by value, so the sort works on a copy and the order held in the settings stays
// untouched.
std::vector<std::string> sorted_case_insensitively(std::vector<std::string> values) {
    sort_case_insensitive(values);
    return values;
}

// The watermark as the record holds it: trimmed, or the default website text when empty.
std::string watermark_text(const std::string& held) {
    std::string trimmed = trim(held);
    return trimmed.empty() ? std::string(WATERMARK_WEBSITE_DEFAULT) : trimmed;
}

// Merges group by group, and within a group field by field: {"size": 12} sets the size to "12" and
// leaves family and style alone. Empty texts and values that are neither text nor number are
// skipped.
void restore_fonts(Settings& settings, std::vector<std::string>& families, const Json& fonts) {
    if (!fonts.is_object()) return;
    for (size_t g = 0; g < FONT_GROUPS.size(); ++g) {
        auto it = fonts.find(std::string(FONT_GROUPS[g].key));
        if (it == fonts.end() || !it->is_object() || it->empty()) continue;
        FontSetting& font = settings.fonts[g];
        if (auto family = it->find("family"); family != it->end())
            if (auto text = value_text(*family); text && !text->empty()) {
                font.family = *text;
                add_font_family(families, *text);
            }
        if (auto style = it->find("style"); style != it->end())
            if (auto text = value_text(*style); text && !text->empty()) font.style = *text;
        if (auto size = it->find("size"); size != it->end())
            if (auto text = value_text(*size); text && !text->empty()) font.size = *text;
    }
}

// The comparison is exact, so a text that differs from an option only in case also falls back.
void fall_back_outside_options(Settings& settings, const Key<std::string>& key) {
    std::string& held = settings.*key.member;
    if (std::find(key.options.begin(), key.options.end(), held) == key.options.end()) held = std::string(key.fallback);
}

// What one setting writes into the record.
Json state_value(const Settings& settings, const Key<std::string>& key) {
    const std::string& held = settings.*key.member;
    // The key is recognised by its address, not its name. This works because the visitor passes on
    // the pointer from the table; handing over a copy of the key would skip the watermark rule.
    return &key == &keys::watermark_site ? watermark_text(held) : held;
}
Json state_value(const Settings& settings, const Key<bool>& key) { return settings.*key.member; }
Json state_value(const Settings& settings, const Key<std::vector<std::string>>& key) {
    return sorted_case_insensitively(settings.*key.member);
}
Json state_value(const Settings& settings, const Key<FontSettings>&) { return font_settings_state(settings); }
// std::visit needs an overload for this type too. A number setting in the record would be written
// as null and, on restore, left unchanged.
Json state_value(const Settings&, const Key<double>&) { return nullptr; }

// What one entry of the record writes back; true when it gave the chosen filter values.
bool restore_value(Settings& settings, std::vector<std::string>&, const Key<std::string>& key, const Json& value) {
    // A boolean, null, list or object gives no text and keeps the held value. An empty text is
    // taken over, unlike in restore_fonts.
    if (auto text = value_text(value)) settings.*key.member = std::move(*text);
    return false;
}
bool restore_value(Settings& settings, std::vector<std::string>&, const Key<bool>& key, const Json& value) {
    // "false" as a text must not switch a setting on.
    if (value.is_boolean()) settings.*key.member = value.get<bool>();
    return false;
}
bool restore_value(Settings& settings, std::vector<std::string>&, const Key<std::vector<std::string>>& key,
                   const Json& value) {
    // Returning false here keeps the chosen values and also tells the caller that no filter values
    // were given.
    if (!value.is_array()) return false;
    // The new list replaces the old one as a whole: ["a", null, 3] gives "a" and "3". An empty
    // list clears the setting and still returns true.
    std::vector<std::string> texts;
    for (const Json& item : value)
        if (auto text = value_text(item)) texts.push_back(std::move(*text));
    settings.*key.member = std::move(texts);
    return true;
}
bool restore_value(Settings& settings, std::vector<std::string>& families, const Key<FontSettings>&,
                   const Json& value) {
    restore_fonts(settings, families, value);
    return false;
}
bool restore_value(Settings&, std::vector<std::string>&, const Key<double>&, const Json&) { return false; }

}  // namespace

Json settings_dialog_state(const Settings& settings) {
    Json state = Json::object();
    for (const AnyKey& key : DIALOG_RECORD_ORDER)
        std::visit([&](auto k) { state[std::string(k->dialog)] = state_value(settings, *k); }, key);
    return state;
}

bool restore_settings_dialog_state(Settings& settings, std::vector<std::string>& families, const Json& state) {
    if (!state.is_object() || state.empty()) return false;
    bool filter_values_given = false;
    for (const AnyKey& key : DIALOG_RECORD_ORDER)
        std::visit(
            [&](auto k) {
                auto it = state.find(std::string(k->dialog));
                // The |= evaluates its right side even once the flag is true; a short-circuiting
                // || would stop restoring later entries.
                if (it != state.end()) filter_values_given |= restore_value(settings, families, *k, *it);
            },
            key);
    // Runs after all entries are written and looks at the held values, so an option setting the
    // state does not name is checked as well.
    for (const AnyKey& key : DIALOG_RECORD_ORDER)
        if (const auto* text = std::get_if<const Key<std::string>*>(&key); text && (*text)->dialog_falls_back)
            fall_back_outside_options(settings, **text);
    return filter_values_given;
}

ProfileRead read_profile_file(const fs::path& file) {
    ProfileRead read;
    std::error_code ec;
    // Asked first so that a folder gets its own message. A missing path yields false here and is
    // reported by the file_size call below.
    if (fs::is_directory(file, ec)) {
        read.error = file.string() + " ist ein Ordner, keine Datei.";
        return read;
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        read.error = core::os_reason(ec.value()) + ": " + file.string();
        return read;
    }
    // Tested before anything is loaded. Exactly 16 MiB still passes, and the message rounds down:
    // 20,000,000 bytes are shown as 19 MB.
    if (size > PROFILE_MAX_BYTES) {
        read.error =
            "Die Datei ist zu groß für ein Profil (" + std::to_string(size / (1024 * 1024)) + " MB): " + file.string();
        return read;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened ends up here, because the failed open sets failbit without
    // eofbit.
    if (!in.good() && !in.eof()) {
        read.error = "Die Datei lässt sich nicht lesen: " + file.string();
        return read;
    }
    // Only a view into `bytes`, so dropping the byte-order mark copies nothing, but `bytes` must
    // outlive the parsing.
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!core::unicode::is_valid_utf8(text)) {
        read.error = "Die Datei ist kein gültiger UTF-8-Text.";
        return read;
    }
    auto parsed = core::parse_json(text);
    if (!parsed) {
        read.error = "Die Datei enthält kein gültiges JSON.";
        return read;
    }
    read.value = std::move(*parsed);
    return read;
}

void write_profile_file(const fs::path& file, const Json& profile, const fs::path& settings_file) {
    std::error_code ec;
    // Comparing resolved paths also catches a relative path or a link to the settings file. The
    // weak form accepts a target that does not exist yet.
    if (fs::weakly_canonical(file, ec) == fs::weakly_canonical(settings_file, ec) && !ec)
        throw core::Error("Die Einstellungsdatei selbst kann nicht als Profil überschrieben werden: " + file.string());
    try {
        // A bare file name has no parent, and there is then no folder to create.
        if (file.has_parent_path()) fs::create_directories(file.parent_path());
        runtime::write_file_atomically(file, core::dump_json(profile) + "\n");
    } catch (const fs::filesystem_error& failure) {
        // Only filesystem errors are translated here; other exceptions reach the caller unchanged.
        throw core::failure_error(failure, file);
    }
}

}  // namespace brivano::workbench
