/*
 * Translates between Qt's fonts and the workbench's: installed family names go out as UTF-8
 * strings, and a ChartFont comes in and becomes a QFont.
 */
#include "gui/settings/font_database.h"

#include <QFontDatabase>
#include <QStringList>

namespace brivano::gui {

std::vector<std::string> detect_font_families() {
    std::vector<std::string> installed;
    for (const QString& family : QFontDatabase::families()) installed.push_back(family.toStdString());
    return workbench::arrange_font_families(std::move(installed));
}

QFont to_qfont(const workbench::ChartFont& font) {
    QFont result(QString::fromStdString(font.family));
    // The size must be above zero, as Qt requires of point sizes.
    result.setPointSize(font.size);
    result.setBold(font.bold());
    result.setItalic(font.italic());
    return result;
}

}  // namespace brivano::gui
