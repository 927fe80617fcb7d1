/*
 * Derives the cache, settings and export paths from one home folder by joining names, and keeps
 * the result for the whole process.
 */
#include "core/paths.h"

#include "runtime/folders.h"

namespace brivano::core {

Paths Paths::under(const std::filesystem::path& home) {
    Paths p;
    p.DATA_HOME = home;
    p.CACHE_DIR = home / "cache";
    p.SETTINGS_PATH = p.CACHE_DIR / "brivano_settings.json";
    p.SETTINGS_PROFILE_DIR = p.CACHE_DIR / "settings_profiles";
    p.EXPORT_DIR = home / "brivano_exports";
    p.VIDEO_DIR = p.EXPORT_DIR / "videos";
    p.TABLE_VIEW_DIR = p.EXPORT_DIR / "table_views";
    return p;
}

const Paths& paths() {
    // If resolve_home throws, the static stays uninitialised and the next call tries again.
    static const Paths fixed = Paths::under(runtime::resolve_home());
    return fixed;
}

}  // namespace brivano::core
