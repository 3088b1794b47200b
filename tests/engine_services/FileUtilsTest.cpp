// File utilities: search order, missing files, byte-exact reads, the writable directory and
// atomic writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "engine/services/FileUtils.h"
#include "tests/support/TempDir.h"

using engine::FileUtils;
using testsupport::modeOf;
using testsupport::TempDir;

namespace {

// Checks how file names are turned into paths, read and written, using real files in a temporary
// folder. The search paths and the writable directory are static state of FileUtils, so each test
// starts from two known search folders and puts both settings back at the end. Reads go through
// the search paths in order, while writes with a relative name go to the writable directory.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = dir / "first";
        second = dir / "second";
        // One folder is given without a trailing slash and one with it, so both forms have to
        // work.
        FileUtils::setSearchPaths({first, second + "/"});
    }
    void TearDown() override {
        FileUtils::setSearchPaths({});
        FileUtils::setWritablePath("");
    }
    TempDir dir;
    std::string first, second;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrder) {
    std::string inBoth = "Images/Common/btnOk.png";
    std::string firstCopy = dir.write("first/" + inBoth, "first");
    dir.write("second/" + inBoth, "second");
    std::string onlySecond = dir.write("second/Sound/action_click.mp3", "click");

    EXPECT_EQ(FileUtils::fullPathForFilename(inBoth), firstCopy);
    EXPECT_EQ(FileUtils::getStringFromFile(inBoth), "first");
    EXPECT_EQ(FileUtils::fullPathForFilename("Sound/action_click.mp3"), onlySecond);
    EXPECT_TRUE(FileUtils::isFileExist("Sound/action_click.mp3"));

    // Setting replaces the whole list and adding appends to it, so the order is now reversed and
    // the same name finds the other copy.
    FileUtils::setSearchPaths({second});
    FileUtils::addSearchPath(first);
    EXPECT_EQ(FileUtils::getStringFromFile(inBoth), "second");
    ASSERT_EQ(FileUtils::searchPaths().size(), 2u);
    EXPECT_EQ(FileUtils::searchPaths()[1], first + "/");
}

TEST_F(FileUtilsTest, MissingFilesGiveEmptyResults) {
    dir.write("first/Html/help.html", "<p>help</p>");
    // "Html" exists but is a folder, and an empty name would lead to the search folder itself;
    // neither may count as a file.
    for (const std::string name : {"Images/none.png", "", "Html", "/no/such/absolute/file"}) {
        EXPECT_FALSE(FileUtils::isFileExist(name)) << name;
        EXPECT_EQ(FileUtils::getStringFromFile(name), "") << name;
    }
    EXPECT_EQ(FileUtils::fullPathForFilename("Images/none.png"), "");
}

TEST_F(FileUtilsTest, AbsolutePathsAndBinaryContent) {
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first 8 of its 16 bytes.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::string outside = dir.write("elsewhere/picture.png", bytes);
    EXPECT_EQ(FileUtils::fullPathForFilename(outside), outside);
    EXPECT_EQ(FileUtils::getStringFromFile(outside), bytes);
}

TEST_F(FileUtilsTest, WritableDirectoryFollowsXdgThenHome) {
    FileUtils::setWritablePath("");
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(FileUtils::writablePath(), dir / "xdg/lustrax/");
    EXPECT_EQ(modeOf(dir / "xdg/lustrax"), 0700u);

    // Clearing the path makes the next call work it out from the environment again. A relative XDG
    // value is passed over, so HOME decides.
    FileUtils::setWritablePath("");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(FileUtils::writablePath(), dir / "home/.local/share/lustrax/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "home/.local/share/lustrax"));

    FileUtils::setWritablePath(dir / "chosen");
    EXPECT_EQ(FileUtils::writablePath(), dir / "chosen/");
    EXPECT_EQ(modeOf(dir / "chosen"), 0700u);
}

TEST_F(FileUtilsTest, WriteFileReplacesAtomicallyAndLeavesNoTemporaries) {
    FileUtils::setWritablePath(dir / "data");
    ASSERT_TRUE(FileUtils::writeFile("screenshot.png", "old"));
    std::string full = dir / "data/screenshot.png";
    EXPECT_EQ(testsupport::readAll(full), "old");
    std::string big(1 << 20, 'x');
    // The first write used a relative name and this one the full path; both must reach the same
    // file, or the count below would be off.
    ASSERT_TRUE(FileUtils::writeFile(full, big));
    EXPECT_EQ(testsupport::readAll(full), big);
    EXPECT_EQ(modeOf(full), 0600u);
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir / "data")) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "screenshot.png");
    }
    EXPECT_EQ(entries, 1);

    std::string blocker = dir.write("plain-file", "x");
    // The parent is a plain file, so no folder can be made there, whatever rights the test runs
    // with.
    EXPECT_FALSE(FileUtils::writeFile(blocker + "/inside.txt", "y"));
    EXPECT_EQ(testsupport::readAll(blocker), "x");
}

}  // namespace
