/*
 * Holds the current settings values and tells observers when they are written. A write by key
 * looks up the holder, stores the value and then notifies. Bulk operations prepare a separate set
 * of values first, then either write it key by key or take it over whole. The rules over the
 * values stay in the workbench functions, which the readers here call with values_.
 */
#include "gui/settings/settings_model.h"

#include "video/fonts.h"
#include "workbench/settings_records.h"

#include <stdexcept>

namespace brivano::gui {

namespace wb = workbench;

SettingHolder::SettingHolder(std::string key, QObject* parent) : QObject(parent), key_(std::move(key)) {}

SettingsModel::SettingsModel(wb::Settings initial, std::vector<std::string> font_families, QObject* parent)
    : QObject(parent), values_(std::move(initial)), font_families_(std::move(font_families)) {
    // One holder per name, owned by this object as its parent. The map is not changed afterwards,
    // so a holder pointer stays good as long as the model lives.
    for (auto key : wb::setting_keys()) holders_.emplace(std::string(key), new SettingHolder(std::string(key), this));
}

wb::SettingValue SettingsModel::value(std::string_view key) const { return wb::get_setting(values_, key); }

void SettingsModel::set(std::string_view key, wb::SettingValue value) {
    // The lookup comes first so that an unknown key throws with the values untouched. If
    // set_setting throws, no observer is told.
    SettingHolder* h = holder(key);
    wb::set_setting(values_, key, std::move(value));
    notify(h);
}

const std::string& SettingsModel::get(const wb::FontKey& key) const {
    return values_.fonts.at(key.group).*key.member();
}

void SettingsModel::set(const wb::FontKey& key, std::string value) {
    SettingHolder* h = holder(key.name());
    values_.fonts.at(key.group).*key.member() = std::move(value);
    notify(h);
}

void SettingsModel::notify(SettingHolder* h) {
    // The value is already stored at this point, so an observer of either signal reads the new one
    // back.
    emit h->changed();
    emit setting_changed(QString::fromStdString(h->key()));
}

SettingHolder* SettingsModel::holder(std::string_view key) const {
    auto it = holders_.find(key);
    if (it == holders_.end()) throw std::out_of_range("unknown setting: " + std::string(key));
    return it->second;
}

core::Json SettingsModel::ui_settings() const { return wb::ui_settings(values_); }
core::Json SettingsModel::selection_record() const { return wb::selection_record(values_); }
double SettingsModel::hist_text_margin_percent() const { return wb::hist_text_margin_percent(values_); }
double SettingsModel::hist_bar_start_percent() const { return wb::hist_bar_start_percent(values_); }
double SettingsModel::hist_bar_gap_percent() const { return wb::hist_bar_gap_percent(values_); }
double SettingsModel::background_strength_percent() const { return wb::background_strength_percent(values_); }
double SettingsModel::music_volume_percent() const { return wb::music_volume_percent(values_); }

void SettingsModel::add_font_family(std::string_view family) {
    if (wb::add_font_family(font_families_, family)) emit font_families_changed();
}

core::Json SettingsModel::font_settings_state() const { return wb::font_settings_state(values_); }
core::Json SettingsModel::font_profile_state() const { return wb::font_profile_state(values_); }
int SettingsModel::font_size(std::string_view key, int offset) const { return wb::font_size(values_, key, offset); }
std::vector<std::string> SettingsModel::font_style_parts(std::string_view key) const {
    return wb::font_style_parts(values_, key);
}
wb::ChartFont SettingsModel::chart_tk_font(std::string_view key, int offset) const {
    return wb::chart_tk_font(values_, key, offset);
}
QFont SettingsModel::chart_font(std::string_view key, int offset) const {
    return video::to_qfont(chart_tk_font(key, offset));
}

void SettingsModel::restore_font_profile_state(const core::Json& profile) {
    // Works on copies, so a throw while the profile is applied leaves the model as it was and
    // announces nothing.
    wb::Settings next = values_;
    std::vector<std::string> families = font_families_;
    auto keys = wb::restore_font_profile_state(next, families, profile);
    if (families != font_families_) {
        font_families_ = std::move(families);
        emit font_families_changed();
    }
    // Comes after the families are announced, so a choice box refilled on that signal can already
    // find a new family when its own setting is written.
    write_all(next, keys);
}

void SettingsModel::reset_font_settings() {
    wb::Settings next = values_;
    // next is passed by reference, so write_all sees it after the reset, whichever argument is
    // evaluated first.
    write_all(next, wb::reset_font_settings(next));
}

std::vector<std::string> SettingsModel::replace(const wb::Settings& next, const std::vector<std::string>& families) {
    std::vector<std::string> changed;
    // The comparison must run before values_ is overwritten, or nothing would differ. With two
    // differing keys, changed holds those two names in setting_keys() order and notify runs twice.
    for (auto key : wb::setting_keys())
        if (wb::get_setting(values_, key) != wb::get_setting(next, key)) changed.emplace_back(key);
    values_ = next;
    if (families != font_families_) {
        font_families_ = families;
        emit font_families_changed();
    }
    for (const auto& key : changed) notify(holder(key));
    return changed;
}

// Each set() notifies before the following key is written: with three keys, an observer of the
// first still reads the old values of the other two. Use replace() where observers must not see
// such a mixture.
void SettingsModel::write_all(const wb::Settings& next, const std::vector<std::string>& keys) {
    for (const auto& key : keys) set(key, wb::get_setting(next, key));
}

}  // namespace brivano::gui
