#pragma once

#include "core/settings_file.h"
#include "workbench/settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// The families offered in the family choosers: the installed ones without blanks or repeats,
// sorted case-insensitively, with those of Segoe UI, Arial, Calibri, Tahoma and Verdana that are
// missing put in front (in that order). `installed` is what the font database reports.
std::vector<std::string> arrange_font_families(std::vector<std::string> installed);

// Adds a family that is not offered yet and sorts the whole list case-insensitively again.
// Returns whether the list changed.
bool add_font_family(std::vector<std::string>& families, std::string_view family);

// The three holders of every group from the stored `ui` record: family (or "Segoe UI"), style
// (one of the four, else "Normal"), size as text (or the group's default). Families not offered
// yet are added to `families`.
std::array<FontSetting, FONT_GROUP_COUNT> create_font_vars(const core::Json& ui, std::vector<std::string>& families);

// The group's size text read as a real number ("," as decimal sign) and cut toward zero; the
// group's default when unreadable, CHART_FONT_SIZE for a key that is no group; plus `offset`,
// clamped to 6..72.
int font_size(const Settings& settings, std::string_view key, int offset = 0);

// "bold" when the style contains "Fett", "italic" when it contains "Kursiv" or "kursiv".
std::vector<std::string> font_style_parts(const Settings& settings, std::string_view key);

// A font for the preview canvases: family, size in points and style words.
struct ChartFont {
    std::string family;
    int size = CHART_FONT_SIZE;
    std::vector<std::string> styles;
    bool bold() const;
    bool italic() const;
};

// The group's family (the `label` group's for a key that is no group; "Segoe UI" when empty),
// font_size(key, offset) and the style words.
ChartFont chart_tk_font(const Settings& settings, std::string_view key, int offset = 0);

// The `fonts` object as stored: one member per group with family, style and size (an integer).
core::Json font_settings_state(const Settings& settings);

// A font profile: `fonts`, `hist_text_align` and the three histogram percentages trimmed.
core::Json font_profile_state(const Settings& settings);

// Takes what a font profile names (see the rules in fonts.cpp) and returns the keys it wrote, in
// the order written, so that the observable model can notify each one. A profile that is not an
// object writes nothing.
std::vector<std::string> restore_font_profile_state(Settings& settings, std::vector<std::string>& families,
                                                    const core::Json& profile);

// Every group back to "Segoe UI", "Normal" and its default size, the histogram text back to
// "Rechtsbündig", 3, 35 and 4. Returns the keys written.
std::vector<std::string> reset_font_settings(Settings& settings);

}  // namespace brivano::workbench
