#include "core/paths.h"
#include "core/settings_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace brivano::core;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

TEST(SettingsFile, RoundTripIsByteExactWithUmlautsOrderAndUnknownKeys) {
    TempDir dir;
    fs::path file = dir / "cache" / "brivano_settings.json";
    const std::string stored =
        "{\n"
        "  \"zz_unbekannt\": {\n"
        "    \"b\": 1,\n"
        "    \"a\": [\n"
        "      true,\n"
        "      null,\n"
        "      2.5\n"
        "    ]\n"
        "  },\n"
        "  \"ui\": {\n"
        "    \"value_align\": \"Rechtsbündig\",\n"
        "    \"title\": \"Umfragewerte „Sonntagsfrage“\",\n"
        "    \"empty\": {},\n"
        "    \"list\": []\n"
        "  },\n"
        "  \"ffmpeg_prompt_date\": \"2026-12-15\"\n"
        "}";
    write_file(file, stored);
    Json doc = load_settings(file);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["ui"]["value_align"], "Rechtsbündig");
    save_settings(doc, file);
    EXPECT_EQ(read_file(file), stored);

    // New keys go to the end; existing ones keep their place.
    doc["last_source"] = Json::object({{"path", "/d/ä.csv"}});
    doc["ui"]["value_align"] = "Linksbündig";
    save_settings(doc, file);
    std::string text = read_file(file);
    EXPECT_LT(text.find("zz_unbekannt"), text.find("\"ui\""));
    EXPECT_LT(text.find("ffmpeg_prompt_date"), text.find("last_source"));
    EXPECT_NE(text.find("\"/d/ä.csv\""), std::string::npos);
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    EXPECT_NE(text.back(), '\n');
}

TEST(SettingsFile, BrokenFilesReadAsEmptyAndStayUntouched) {
    TempDir dir;
    fs::path file = dir / "brivano_settings.json";
    const std::string cases[] = {
        "[1, 2, 3]",                         // not an object
        "{\"ui\": ",                         // truncated
        "{\"a\": \"\xC3\x28\"}",             // invalid UTF-8 inside a string
        "\xFF\xFE{}",                        // stray bytes
        "\"text\"",
        "",
    };
    for (const std::string& bytes : cases) {
        write_file(file, bytes);
        Json doc = load_settings(file);
        EXPECT_TRUE(doc.is_object() && doc.empty()) << bytes;
        EXPECT_EQ(read_file(file), bytes);
    }
    EXPECT_TRUE(load_settings(dir / "fehlt.json").empty());
}

TEST(SettingsFile, ByteOrderMarkIsSkipped) {
    TempDir dir;
    write_file(dir / "s.json", "\xEF\xBB\xBF{\"ui\": {\"x\": 1}}");
    EXPECT_EQ(load_settings(dir / "s.json")["ui"]["x"], 1);
}

TEST(SettingsFile, NonObjectFileIsReplacedByAnObjectOnSave) {
    TempDir dir;
    fs::path file = dir / "cache" / "brivano_settings.json";
    write_file(file, "[1]");
    Json doc = load_settings(file);
    doc["ui"] = Json::object();
    save_settings(doc, file);
    EXPECT_EQ(read_file(file), "{\n  \"ui\": {}\n}");
    // Nothing but the settings file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cache"), fs::directory_iterator()), 1);
}

TEST(SettingsFile, SaveCreatesFolderAndFailureRises) {
    TempDir dir;
    fs::path file = dir / "neu" / "cache" / "brivano_settings.json";
    save_settings(Json::object({{"a", 1}}), file);
    EXPECT_EQ(read_file(file), "{\n  \"a\": 1\n}");
    write_file(dir / "blocker", "x");
    EXPECT_THROW(save_settings(Json::object(), dir / "blocker" / "s.json"), fs::filesystem_error);
}

TEST(Paths, DerivedFoldersHangOffTheWorkingFolder) {
    Paths p = Paths::under("/w");
    EXPECT_EQ(p.SETTINGS_PATH, fs::path("/w/cache/brivano_settings.json"));
    EXPECT_EQ(p.SETTINGS_PROFILE_DIR, fs::path("/w/cache/settings_profiles"));
    EXPECT_EQ(p.VIDEO_DIR, fs::path("/w/brivano_exports/videos"));
    EXPECT_EQ(p.TABLE_VIEW_DIR, fs::path("/w/brivano_exports/table_views"));
}
