#pragma once

#include "core/settings_file.h"
#include "workbench/fonts.h"
#include "workbench/settings.h"

#include <QFont>
#include <QObject>

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brivano::gui {

// The observable side of one setting: emits `changed` every time its value is written.
class SettingHolder : public QObject {
    Q_OBJECT
public:
    SettingHolder(std::string key, QObject* parent);
    const std::string& key() const { return key_; }

signals:
    void changed();

private:
    std::string key_;
};

// Every setting of the workbench as an observable value. Controls bind to a setting by its typed
// key (see setting_binding.h); each write notifies that key's holder and then `setting_changed`.
// The values themselves and every rule over them are plain workbench::Settings functions; this
// object only adds the notifications and the offered font families.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsModel(workbench::Settings initial = {}, std::vector<std::string> font_families = {},
                           QObject* parent = nullptr);

    const workbench::Settings& values() const { return values_; }

    // Typed access: a key names its holder and its kind, so a value of the wrong kind does not
    // compile. Every write notifies the holder's observers, also when the value is the same (as
    // typing the same text again is still a change of the field).
    template <class T>
    const T& get(const workbench::Key<T>& key) const {
        return values_.*key.member;
    }
    template <class T>
    requires(!std::is_same_v<T, workbench::FontSettings>)  // the fonts change holder by holder
        void set(const workbench::Key<T>& key, std::type_identity_t<T> value) {
        SettingHolder* h = holder(key.name);
        values_.*key.member = std::move(value);
        notify(h);
    }
    const std::string& get(const workbench::FontKey& key) const;
    void set(const workbench::FontKey& key, std::string value);

    // Access by name for the generic paths (profiles, the settings window's state). Unknown keys
    // and values of the wrong kind are programming errors and throw.
    workbench::SettingValue value(std::string_view key) const;
    void set(std::string_view key, workbench::SettingValue value);

    // Takes over a whole set of values at once (a remembered selection restored on a copy): every
    // value is in place before the first observer hears of it, and only keys whose value differs
    // are announced. Families the values name and the list lacks are offered from now on.
    // Returns the keys announced.
    std::vector<std::string> replace(const workbench::Settings& next, const std::vector<std::string>& families);

    // The holder of a key; throws std::out_of_range for an unknown key.
    SettingHolder* holder(std::string_view key) const;

    // Records and readers over the current values.
    core::Json ui_settings() const;
    core::Json selection_record() const;
    double hist_text_margin_percent() const;
    double hist_bar_start_percent() const;
    double hist_bar_gap_percent() const;
    double background_strength_percent() const;
    double music_volume_percent() const;

    // Fonts: the offered families and the font operations over the five groups.
    const std::vector<std::string>& font_families() const { return font_families_; }
    void add_font_family(std::string_view family);
    core::Json font_settings_state() const;
    core::Json font_profile_state() const;
    int font_size(std::string_view key, int offset = 0) const;
    std::vector<std::string> font_style_parts(std::string_view key) const;
    workbench::ChartFont chart_tk_font(std::string_view key, int offset = 0) const;
    QFont chart_font(std::string_view key, int offset = 0) const;
    void restore_font_profile_state(const core::Json& profile);
    void reset_font_settings();

signals:
    void setting_changed(const QString& key);
    void font_families_changed();

private:
    void notify(SettingHolder* holder);
    // Writes every key an operation on a copy of the values touched, each with its notification.
    void write_all(const workbench::Settings& next, const std::vector<std::string>& keys);

    workbench::Settings values_;
    std::vector<std::string> font_families_;
    std::map<std::string, SettingHolder*, std::less<>> holders_;
};

}  // namespace brivano::gui
