/*
 * Brings back the last used source, its fields and its settings from the settings document, and
 * picks the field suggestion to show. `last_source` and `last_file_to_load` read the remembered
 * file; `source_key` forms the key under which `choose_selection` looks for a saved record;
 * `restore_selection` then writes that record into the `Settings` it is given. Reads of the
 * document check the JSON type first, so a damaged entry counts as missing instead of throwing.
 * The functions keep no state of their own.
 */
#include "workbench/source_selection.h"

#include "workbench/fonts.h"
#include "workbench/settings_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace brivano::workbench {

using core::Json;

namespace {

// Null means "no such key" or "not an object"; a key that holds JSON null still gives a pointer,
// and the callers rely on that difference. The pointer refers into the given object, so it must
// not outlive or survive a change of that object.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

bool contains(std::span<const std::string> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_option(std::span<const std::string_view> options, std::string_view text) {
    return std::find(options.begin(), options.end(), text) != options.end();
}

// "saved, else current, else the default".
std::string saved_or_current(const Json& selection, std::string_view key, const std::string& current,
                             std::string_view fallback) {
    // `stored_text` gives nothing for an empty text or the number 0, so a saved "" leaves a
    // current "30" in place.
    if (auto saved = stored_text(member(selection, key))) return std::move(*saved);
    if (!current.empty()) return current;
    return std::string(fallback);
}

void restore_text(Settings& s, const Json& selection, const Key<std::string>& key) {
    // Held by reference: the value before the restore serves as the "current" one, then is
    // overwritten with the result.
    std::string& held = s.*key.member;
    held = saved_or_current(selection, key.name, held, key.fallback);
}

// As above, then anything that is not one of the key's options becomes its default.
void restore_option(Settings& s, const Json& selection, const Key<std::string>& key) {
    restore_text(s, selection, key);
    std::string& held = s.*key.member;
    // Checked after the text rule, so an unknown current value is replaced just like an unknown
    // saved one. The comparison is exact, upper and lower case included.
    if (!is_option(key.options, held)) held = std::string(key.fallback);
}

// A saved flag counts when it is true or false (or a number, read as its truth); anything else
// counts as missing, so a broken record cannot switch a flag by accident.
std::optional<bool> saved_flag(const Json& selection, std::string_view key) {
    // A saved 1 reads as true and 0 as false, while the text "false" counts as missing.
    const Json* v = member(selection, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return std::nullopt;
}

// Without a saved flag, `when_missing` decides; if that is empty too, the flag keeps its current
// value.
void restore_flag(Settings& s, const Json& selection, const Key<bool>& key, std::optional<bool> when_missing) {
    bool& held = s.*key.member;
    if (auto saved = saved_flag(selection, key.name))
        held = *saved;
    else if (when_missing)
        held = *when_missing;
}

// Items of a saved list as texts; items without a text (null, objects, lists, flags) are skipped.
std::vector<std::string> list_texts(const Json* value, bool skip_empty) {
    // Order and duplicates are kept, and numbers become texts. A missing value or one that is no
    // list gives an empty list, the same as a saved empty one.
    std::vector<std::string> texts;
    if (!value || !value->is_array()) return texts;
    for (const Json& item : *value) {
        auto text = value_text(item);
        if (!text || (skip_empty && text->empty())) continue;
        texts.push_back(std::move(*text));
    }
    return texts;
}

// Goes by the known font groups, not by the record's keys, so unknown groups in the record are
// ignored. Family, style and size are taken one by one: an entry with only a size leaves the
// family alone.
void restore_fonts(Settings& s, const Json& selection, std::vector<std::string>& families) {
    const Json* fonts = member(selection, keys::fonts.name);
    if (!fonts || !fonts->is_object()) return;
    for (std::size_t i = 0; i < FONT_GROUP_COUNT; ++i) {
        const Json* entry = member(*fonts, FONT_GROUPS[i].key);
        if (!entry || !entry->is_object() || entry->empty()) continue;
        FontSetting& font = s.fonts[i];
        if (auto family = stored_text(member(*entry, "family"))) {
            font.family = std::move(*family);
            add_font_family(families, font.family);
        }
        if (auto style = stored_text(member(*entry, "style"))) font.style = std::move(*style);
        // Runs even when the entry has no style, so a held style that is no option is also set
        // back to the first one.
        if (!is_option(FONT_STYLE_OPTIONS, font.style)) font.style = std::string(FONT_STYLE_OPTIONS[0]);
        if (auto size = stored_text(member(*entry, "size"))) font.size = std::move(*size);
    }
}

// The result tells two cases apart: nothing when the filter field is not in the file, and a list,
// possibly empty, when it is. The settings are updated in both cases, so values of an earlier
// source never stay behind with another field.
std::optional<std::vector<std::string>> restore_filter(Settings& s, const Json& selection,
                                                       std::span<const std::string> fields) {
    std::string field =
        stored_text(member(selection, keys::filter_field.name)).value_or(std::string(keys::filter_field.fallback));
    // A record without a filter field ends here too, unless the file has a field named like the
    // fallback.
    if (!contains(fields, field)) {
        s.filter_field = std::string(keys::filter_field.fallback);
        s.filter_values.clear();
        return std::nullopt;
    }
    s.filter_field = field;
    std::vector<std::string> values;
    // A saved list wins even when it is empty; the single value is read only when there is no
    // list. Empty texts in the list are kept, since an empty cell can be a value to filter by.
    if (const Json* list = member(selection, keys::filter_values.name); list && list->is_array()) {
        values = list_texts(list, false);
    } else {
        std::string single =
            stored_text(member(selection, keys::filter_value.name)).value_or(std::string(keys::filter_value.fallback));
        // The fallback text means that no single value was chosen, so it must not become a filter
        // value.
        if (single != keys::filter_value.fallback) values.push_back(std::move(single));
    }
    s.filter_values = values;
    return values;
}

// One setting of the selection record, by its key's rule; the fields and the filter are brought
// back on their own.
void restore_setting(Settings& s, const Json& selection, const Key<std::string>& key, std::vector<std::string>&) {
    // Each rule differs in what happens when the record has no usable value: default, current
    // value or empty text. A new rule needs a case here, because `default` leaves the setting
    // untouched without a word.
    std::string& held = s.*key.member;
    const Json* saved = member(selection, key.name);
    switch (key.restore) {
        case Restore::text: restore_text(s, selection, key); break;
        case Restore::option: restore_option(s, selection, key); break;
        // Only a saved text is looked up as a token; anything else is passed as an empty token, so
        // `label_for_token` decides the label for it.
        case Restore::token:
            held = std::string(label_for_token(
                key.tokens, saved && saved->is_string() ? saved->get_ref<const std::string&>() : std::string_view()));
            break;
        // Without a usable text the current value stays, and the key's fallback is not used.
        case Restore::saved_only:
            if (auto text = stored_text(saved)) held = std::move(*text);
            break;
        // Tells a missing key from an unusable value: no key keeps the current text, while a key
        // holding null or 0 empties it.
        case Restore::present_or_empty:
            if (saved) held = stored_text(saved).value_or("");
            break;
        // Here a missing key empties the text as well, so nothing carries over from the settings
        // held before.
        case Restore::saved_or_empty: held = stored_text(saved).value_or(""); break;
        default: break;
    }
}
void restore_setting(Settings& s, const Json& selection, const Key<bool>& key, std::vector<std::string>&) {
    // The three rules differ only for a missing flag: it becomes false, becomes true, or stays as
    // it is.
    switch (key.restore) {
        case Restore::flag_or_false: restore_flag(s, selection, key, false); break;
        case Restore::flag_or_true: restore_flag(s, selection, key, true); break;
        case Restore::flag_kept: restore_flag(s, selection, key, std::nullopt); break;
        default: break;
    }
}
void restore_setting(Settings& s, const Json& selection, const Key<std::vector<std::string>>& key,
                     std::vector<std::string>&) {
    // A record without the list empties the setting instead of keeping the current items.
    if (key.restore == Restore::list || key.restore == Restore::list_without_empty)
        s.*key.member = list_texts(member(selection, key.name), key.restore == Restore::list_without_empty);
}
void restore_setting(Settings& s, const Json& selection, const Key<FontSettings>& key,
                     std::vector<std::string>& families) {
    if (key.restore == Restore::fonts) restore_fonts(s, selection, families);
}
// Does nothing; it gives the visit in `restore_selection` an overload to call for keys of this
// type.
void restore_setting(Settings&, const Json&, const Key<double>&, std::vector<std::string>&) {}

// Uses `value_text`, not `stored_text`, so that a column name saved as a number still matches:
// 2020 becomes "2020", and 0 is not lost.
std::string saved_field(const Json& selection, std::string_view key) {
    const Json* v = member(selection, key);
    if (!v) return {};
    return value_text(*v).value_or(std::string());
}

// `to_chars` ignores the locale, so the decimal sign is a point everywhere. A number too long for
// the buffer gives "0.0".
std::string score_text(double score) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::fixed, 1);
    if (result.ec != std::errc()) return "0.0";
    return std::string(buffer, result.ptr);
}

// Bytes outside A to Z stay as they are, so UTF-8 letters are not damaged; the words searched for
// are plain ASCII.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A `last_source` object with a non-empty text path, or nothing.
const Json* remembered_source(const Json& document, std::string& path) {
    // `path` is written only on success. The returned pointer refers into `document`, which must
    // stay alive and unchanged while it is used.
    const Json* last = member(document, "last_source");
    if (!last || !last->is_object()) return nullptr;
    const Json* p = member(*last, "path");
    if (!p || !p->is_string() || p->get_ref<const std::string&>().empty()) return nullptr;
    path = p->get<std::string>();
    return last;
}

std::string remembered_dataset(const Json& last) {
    const Json* d = member(last, "dataset");
    return d ? value_text(*d).value_or(std::string()) : std::string();
}

}  // namespace

// Makes the path absolute and resolves links and dots, so that different spellings of one file
// share a key. `weakly_canonical` also accepts a file that no longer exists. If either step fails,
// the path as given is used. "/data/a.csv" with dataset "t" becomes "/data/a.csv|t" when no links
// are involved; an empty path gives an empty key.
std::string source_key(std::string_view path, std::string_view dataset) {
    if (path.empty()) return {};
    std::string resolved(path);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(resolved), error);
    if (!error) {
        std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
        if (!error) resolved = canonical.string();
    }
    resolved += '|';
    resolved += dataset;
    return resolved;
}

// Builds the summary and the pending selection together. With path "a.csv", dataset "t" and no
// saved value field, the text reads "Gespeichert ist: a.csv. Tabelle/View: t. Auswahl: Zeit=Jahr,
// Kategorie=Land, Wert=?."
std::optional<LastSource> last_source(const Json& document) {
    LastSource result;
    const Json* last = remembered_source(document, result.path);
    if (!last) return std::nullopt;
    result.dataset = remembered_dataset(*last);
    std::string summary = "Gespeichert ist: " + result.path;
    if (!result.dataset.empty()) summary += ". Tabelle/View: " + result.dataset;
    const Json* selection = member(*last, "selection");
    // An empty selection counts as none: the source is still reported, but nothing is left
    // pending.
    if (selection && selection->is_object() && !selection->empty()) {
        auto name = [&](std::string_view key) {
            const Json* v = member(*selection, key);
            auto text = v ? value_text(*v) : std::nullopt;
            return text ? *text : std::string("?");
        };
        summary += ". Auswahl: Zeit=" + name(keys::time_field.name) + ", Kategorie=" + name(keys::category_field.name) +
                   ", Wert=" + name(keys::value_field.name);
        result.pending = PendingSelection{source_key(result.path, result.dataset), *selection};
    }
    result.summary = summary + ".";
    return result;
}

std::string missing_source_summary(std::string_view path) {
    return "Gespeicherte Datenquelle nicht gefunden: " + std::string(path);
}

std::string loaded_summary(std::string_view path, std::string_view dataset) {
    return "Geladen: " + std::string(path) + " / " + std::string(dataset) + ".";
}

std::vector<std::string> field_preview_lines(std::span<const std::string> fields) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < fields.size() && i < FIELD_PREVIEW_LINES; ++i) lines.push_back("Feld: " + fields[i]);
    return lines;
}

// Tries the pending selection first, then the record saved under `key`. `key` has to come from
// `source_key`, or records saved under such keys are not found.
SelectionChoice choose_selection(const Json& document, const std::optional<PendingSelection>& pending,
                                 std::string_view key) {
    SelectionChoice choice;
    // Whatever file installs next takes the remembered selection: a moved file opened from its new
    // place keeps its fields and settings (whose names the restore checks against the file).
    if (pending && pending->selection.is_object()) {
        choice.selection = pending->selection;
        return choice;
    }
    const Json* by_source = member(document, "settings_by_source");
    if (!by_source || !by_source->is_object()) return choice;
    // An entry under the key that is no object counts as missing and falls through to the question
    // below.
    if (const Json* own = member(*by_source, key); own && own->is_object()) {
        choice.selection = *own;
        return choice;
    }
    // Asked only when records exist but none fits this source; with no records at all there is
    // nothing to ask about.
    choice.ask_reset_to_defaults = !by_source->empty();
    return choice;
}

// All or nothing: unless time, category and value field are all in the file, `s` stays untouched
// and `restored` stays false. A record with two matching fields out of three therefore changes
// nothing.
RestoredSelection restore_selection(Settings& s, const Json& selection, std::span<const std::string> fields,
                                    std::vector<std::string>& families) {
    RestoredSelection result;
    if (!selection.is_object()) return result;
    std::string time = saved_field(selection, keys::time_field.name);
    std::string category = saved_field(selection, keys::category_field.name);
    std::string value = saved_field(selection, keys::value_field.name);
    if (!contains(fields, time) || !contains(fields, category) || !contains(fields, value)) return result;

    s.time_field = time;
    s.category_field = category;
    s.value_field = value;
    // The visit picks the `restore_setting` overload by the key's type, and the key's `restore`
    // rule then picks the case.
    for (const AnyKey& key : SELECTION_RECORD_ORDER)
        std::visit([&](auto k) { restore_setting(s, selection, *k, families); }, key);
    // An empty filter result does not undo the restore: the settings count as restored even when
    // the filter field is gone.
    result.filter_values = restore_filter(s, selection, fields);
    result.restored = true;
    return result;
}

std::string suggestion_row_text(const core::FieldSuggestion& suggestion) {
    return suggestion.reason + "  (Score " + score_text(suggestion.score) + ")";
}

// Lets the first suggestion replace a saved selection that looks technical and scores clearly
// lower. Index 0 never yields, as it already is the first, and neither does a choice that did not
// come from the settings.
bool saved_selection_should_yield(std::span<const core::FieldSuggestion> suggestions, std::optional<std::size_t> index,
                                  bool selection_from_settings) {
    if (!selection_from_settings || !index || *index == 0 || suggestions.empty() || *index >= suggestions.size())
        return false;
    const core::FieldSuggestion& saved = suggestions[*index];
    // The blanks keep a word from forming across two names: "me" and "ta" do not become "meta".
    // The search finds parts of names, so "RAW_value" counts as technical.
    std::string names = lower_ascii(saved.time_field + " " + saved.category_field + " " + saved.value_field);
    static constexpr std::array<std::string_view, 5> technical = {"raw", "json", "meta", "html", "blob"};
    bool looks_technical = std::any_of(technical.begin(), technical.end(),
                                       [&](std::string_view word) { return names.find(word) != std::string::npos; });
    // The lead must be at least one full point: a saved 4.0 yields to 5.0 but not to 4.5.
    return looks_technical && suggestions.front().score >= saved.score + 1.0;
}

// Finds the suggestion equal to the chosen fields, otherwise decides between the first one and
// none. No index means that the chosen fields stand on their own, or that there are no
// suggestions.
std::optional<std::size_t> choose_suggestion_index(std::span<const core::FieldSuggestion> suggestions,
                                                   const FieldTriple& chosen, std::span<const std::string> fields,
                                                   bool selection_from_settings) {
    if (suggestions.empty()) return std::nullopt;
    bool all_chosen = !chosen.time_field.empty() && !chosen.category_field.empty() && !chosen.value_field.empty();
    std::optional<std::size_t> index;
    if (all_chosen) {
        for (std::size_t i = 0; i < suggestions.size(); ++i) {
            const auto& s = suggestions[i];
            if (s.time_field == chosen.time_field && s.category_field == chosen.category_field &&
                s.value_field == chosen.value_field) {
                index = i;
                break;
            }
        }
    }
    // Comes before the fallback below, because it needs the index of the match that it may
    // replace.
    if (saved_selection_should_yield(suggestions, index, selection_from_settings)) index = 0;
    bool own_fields = all_chosen && contains(fields, chosen.time_field) && contains(fields, chosen.category_field) &&
                      contains(fields, chosen.value_field);
    // Without a match, the first suggestion is taken if a field is unset or not in the file, or if
    // the choice came from the settings. Fields chosen otherwise and present in the file are left
    // alone, so the result stays empty.
    if (!index && (!own_fields || selection_from_settings)) index = 0;
    return index;
}

std::optional<FileToLoad> last_file_to_load(const Json& document) {
    FileToLoad file;
    const Json* last = remembered_source(document, file.path);
    if (!last) return std::nullopt;
    std::string dataset = remembered_dataset(*last);
    // An empty dataset is not passed on; `file.dataset` then keeps its initial state.
    if (!dataset.empty()) file.dataset = std::move(dataset);
    return file;
}

}  // namespace brivano::workbench
