/*
 * Lists the installed font families and turns a described font into a Qt font whose family can be
 * drawn.
 */
#include "video/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace brivano::video {

std::vector<std::string> detect_font_families() {
    std::vector<std::string> installed;
    for (const QString& family : QFontDatabase::families()) installed.push_back(family.toStdString());
    return workbench::arrange_font_families(std::move(installed));
}

std::string resolve_font_family(const std::string& family) {
    if (!family.empty() && QFontDatabase::hasFamily(QString::fromStdString(family))) return family;
    // An empty name arrives here too, and so also ends at the fallback when that is installed.
    if (QFontDatabase::hasFamily(QString::fromLatin1(FALLBACK_FONT_FAMILY))) return FALLBACK_FONT_FAMILY;
    return family;  // left to Qt's own substitution
}

QFont to_qfont(const workbench::ChartFont& font) {
    QFont result(QString::fromStdString(font.family));
    // DrawPainter replaces this size when it works in pixels.
    result.setPointSize(font.size);
    result.setBold(font.bold());
    result.setItalic(font.italic());
    return result;
}

}  // namespace brivano::video
