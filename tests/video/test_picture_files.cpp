// Which files of a picture folder belong to the categories of a job.
#include "support/temp_dir.h"
#include "video/plain/picture_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brivano::video {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file exists before picture_files
// runs. One byte is no real picture, so a match here can only come from the name.
void touch(const fs::path& file) { std::ofstream(file, std::ios::binary) << "x"; }

TEST(PictureFiles, OneFilePerCategoryByNameAndKnownExtension) {
    test::TempDir dir;
    // weserbogen.gif and hochmoor.txt have a label but no accepted extension, notiz has no
    // extension and fremd.png has no label, so none of these four may appear in the result.
    for (const char* name : {"kuestenwind_ost.png", "Nordheide.JPG", "sandtal.webp", "Mühlenberg.svg", "eifelkamm.jpeg",
                             "weserbogen.gif", "hochmoor.txt", "fremd.png", "notiz"})
        touch(dir / name);
    fs::create_directory(dir / "rhoenhoehe.png");  // a folder is no picture
    const std::vector<std::string> labels = {"Küstenwind Ost", "Nordheide",  "Sandtal",  "Mühlenberg",
                                             "Eifelkamm",      "Weserbogen", "Hochmoor", "Rhönhöhe"};
    // Labels and file names meet in a folded key: "Küstenwind Ost" and kuestenwind_ost.png both
    // give kuestenwindost, with ü written as ue and the space and underscore dropped.
    const PictureFiles found = picture_files(dir.path(), labels);
    std::map<std::string, std::string> names;
    for (const auto& [key, file] : found.files) names[key] = picture_file_name(file);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"kuestenwindost", "kuestenwind_ost.png"},
                                                         {"nordheide", "Nordheide.JPG"},
                                                         {"sandtal", "sandtal.webp"},
                                                         {"muehlenberg", "Mühlenberg.svg"},
                                                         {"eifelkamm", "eifelkamm.jpeg"}}));
    // Leaving out a file for its extension or for want of a label is normal and gives no note.
    EXPECT_TRUE(found.notes.empty());
}

TEST(PictureFiles, TwoFilesForOneCategoryKeepTheFirstByNameAndSaySo) {
    test::TempDir dir;
    touch(dir / "nordheide.svg");
    touch(dir / "Nordheide.png");
    const std::vector<std::string> labels = {"Nordheide"};
    const PictureFiles found = picture_files(dir.path(), labels);
    ASSERT_EQ(found.files.size(), 1u);
    // Nordheide.png wins although it was created second: N sorts before n, and with case ignored
    // png still sorts before svg.
    EXPECT_EQ(picture_file_name(found.files.at("nordheide")), "Nordheide.png");
    ASSERT_EQ(found.notes.size(), 1u);
    EXPECT_EQ(found.notes[0], "Bild übersprungen: nordheide.svg gehört zur selben Kategorie wie Nordheide.png");
}

TEST(PictureFiles, AFolderThatCannotBeReadGivesOneNoteAndNoFiles) {
    test::TempDir dir;
    const std::vector<std::string> labels = {"Nordheide"};
    const PictureFiles missing = picture_files(dir / "fehlt", labels);
    EXPECT_TRUE(missing.files.empty());
    ASSERT_EQ(missing.notes.size(), 1u);
    EXPECT_EQ(missing.notes[0], "Bilder-Ordner kann nicht gelesen werden: " + (dir / "fehlt").string());
    // No labels: nothing to look for, the folder is not even opened.
    EXPECT_TRUE(picture_files(dir / "fehlt", {}).notes.empty());
}

}  // namespace
}  // namespace brivano::video
