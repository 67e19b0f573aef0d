// The document's files on Windows: paths with a drive letter and
// backslashes, the save's replace-existing move, the attributes an existing
// file keeps, and a file another program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "config/configfile.h"
#include "config/document.h"
#include "support/config_builder.h"
#include "support/file_text.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/platform/utf8_paths.h"

namespace krn {
namespace {

std::string WithBackslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class DocumentWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.Image() = test::SampleImage(MonitorVariant());
    doc.SetModified();
  }

  test::TempDir dir;
  test::RecordingUi ui;
  ConfigDocument doc{MonitorVariant(), ui};
};

TEST_F(DocumentWindowsTest, DriveLetterAndBackslashPathsSaveAndOpen) {
  const std::string folder = WithBackslashes(dir.Path("Line 7"));
  ASSERT_EQ(folder[1], ':') << folder;
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string path = folder + "\\plant.lkw";

  ASSERT_TRUE(doc.SaveConfiguration(path));
  EXPECT_EQ(doc.Title(), "plant.lkw");
  const std::string bytes = test::FileText(path);
  EXPECT_EQ(bytes, ConfigFileText(doc.Image()));
  EXPECT_NE(bytes.find("\r\n"), std::string::npos) << "the file keeps its CR LF lines";

  ConfigDocument again{MonitorVariant(), ui};
  ASSERT_TRUE(again.OpenConfiguration(path));
  EXPECT_EQ(again.Image(), doc.Image());
  EXPECT_EQ(again.Title(), "plant.lkw");
  EXPECT_TRUE(ui.messages.empty());
}

// Names beyond the system's code page: UTF-8 in the program, UTF-16 at
// Windows' calls.
TEST_F(DocumentWindowsTest, FileNamesInAnyScriptSaveAndOpen) {
  const std::string folder = dir.Path("\xE7\xBA\xBF 7");          // "线 7"
  const std::string path = folder + "\\Anlage \xE2\x9C\x93.lkw";  // "Anlage ✓.lkw"
  ASSERT_TRUE(std::filesystem::create_directory(platform::PathFromUtf8(folder)));

  ASSERT_TRUE(doc.SaveConfiguration(path));
  EXPECT_EQ(doc.Title(), "Anlage \xE2\x9C\x93.lkw");
  EXPECT_TRUE(std::filesystem::exists(platform::PathFromUtf8(path)));
  ConfigDocument again{MonitorVariant(), ui};
  ASSERT_TRUE(again.OpenConfiguration(path));
  EXPECT_EQ(again.Image(), doc.Image());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentWindowsTest, SaveReplacesAnExistingFileKeepingItsAttributes) {
  const std::string path = dir.Write("plant.lkw", "old");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  ASSERT_TRUE(doc.SaveConfiguration(path));
  EXPECT_EQ(test::FileText(path), ConfigFileText(doc.Image()));
  const DWORD attributes = GetFileAttributesA(path.c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dir.Listing(), "plant.lkw;") << "no temporary file is left";
}

TEST_F(DocumentWindowsTest, ReadOnlyAttributeRefusesTheSave) {
  const std::string path = dir.Write("plant.lkw", "old");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_FALSE(doc.SaveConfiguration(path));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Access to " + path + " was denied.");
  EXPECT_EQ(test::FileText(path), "old");
  EXPECT_EQ(dir.Listing(), "plant.lkw;");
}

// Another program has the file open without letting it be deleted (as
// editors do): the move fails, the file stays as it was and the temporary
// file goes.
TEST_F(DocumentWindowsTest, FileHeldOpenElsewhereRefusesTheSave) {
  const std::string path = dir.Write("plant.lkw", "old");
  const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const bool saved = doc.SaveConfiguration(path);
  CloseHandle(held);
  EXPECT_FALSE(saved);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Access to " + path + " was denied.");
  EXPECT_EQ(test::FileText(path), "old");
  EXPECT_EQ(dir.Listing(), "plant.lkw;");
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentWindowsTest, FolderIsNotOpenedAsAFile) {
  const std::string folder = WithBackslashes(dir.Path("folder.lkw"));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(doc.OpenConfiguration(folder));
  EXPECT_FALSE(doc.SaveConfiguration(folder));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "Access to " + folder + " was denied.");
  EXPECT_EQ(ui.messages[1].text, "Access to " + folder + " was denied.");
}

}  // namespace
}  // namespace krn
