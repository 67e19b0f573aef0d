// The application object: the file commands and their dialogs, the
// save-changes question, the recent-file list, the command line, and the
// settings written at exit and read at the next start.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include "shell/command_ids.h"
#include "shell/recent_file_list.h"
#include "shell/window_placement.h"
#include "shell_fixture.h"

namespace krn::shell::test {
namespace {

class AppFilesTest : public ShellTest {
 protected:
  QSettings Stored(const char* program = "Lookwell") {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brightmoor"),
                     QLatin1String(program));
  }
};

TEST_F(AppFilesTest, NewFileAsksToSaveChangesAndSavesUnderTheProposedName) {
  Start(MonitorVariant());
  Doc().SetModified();

  ui.answers = {MsgResult::Cancel};
  Action(kCmdFileNew)->trigger();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Save changes to Untitled?");
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Exclamation);
  EXPECT_TRUE(Doc().IsModified());

  const QString target = dir.filePath(QStringLiteral("first.lkw"));
  ui.answers = {MsgResult::Yes};
  fileAnswers = {target};
  Action(kCmdFileNew)->trigger();
  ASSERT_EQ(fileRequests.size(), 1u);
  const FileDialogRequest& request = fileRequests[0];
  EXPECT_EQ(request.mode, FileDialogMode::Save);
  EXPECT_EQ(request.title, QStringLiteral("Save As"));
  EXPECT_EQ(request.proposedPath, QStringLiteral("Untitled.lkw"));
  EXPECT_EQ(request.filters, QStringList({QStringLiteral("Lookwell Files (*.lkw)"),
                                          QStringLiteral("All Files (*.*)")}));
  EXPECT_EQ(request.defaultSuffix, QStringLiteral("lkw"));
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Untitled[*] - Lookwell"));
  EXPECT_EQ(app->RecentFiles().Files(), QStringList({target}));

  // A cancelled save stops New File.
  Doc().SetModified();
  ui.answers = {MsgResult::Yes};
  Action(kCmdFileNew)->trigger();
  EXPECT_TRUE(Doc().IsModified());
}

TEST_F(AppFilesTest, OpenFileAsksForAnExistingFileAndCancelChangesNothing) {
  Start(ScannerVariant());
  const QString path = Sample(QStringLiteral("two.pcw"), 2, true, true);
  Action(kCmdFileOpen)->trigger();
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].mode, FileDialogMode::Open);
  EXPECT_EQ(fileRequests[0].title, QStringLiteral("Open"));
  EXPECT_EQ(fileRequests[0].filters[0], QStringLiteral("Pacewell Files (*.pcw)"));
  EXPECT_EQ(Image().NumRacks, 0u);

  fileAnswers = {path};
  Action(kCmdFileOpen)->trigger();
  EXPECT_EQ(Image().NumRacks, 2u);
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("two.pcw[*] - Pacewell"));

  // Save File As proposes the file's own path.
  Action(kCmdFileSaveAs)->trigger();
  EXPECT_EQ(fileRequests.back().proposedPath, path);
}

// A file with no configuration header is no configuration: 152, and the
// document and the recent-file list stay as they were.
TEST_F(AppFilesTest, FileWithoutAHeaderIsNotOpened) {
  Start(MonitorVariant());
  const QString sample = Sample(QStringLiteral("two.lkw"), 2, true, true);
  ASSERT_TRUE(app->OpenDocumentFile(sample));
  Doc().SetModified();
  const ConfigImage before = Image();
  const QString notes = dir.filePath(QStringLiteral("notes.txt"));
  {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("milk\nbread\n");
  }
  ui.messages.clear();
  ui.answers = {MsgResult::No};  // save changes?
  EXPECT_FALSE(app->OpenDocumentFile(notes));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].id, MessageId::FileFormatError);
  EXPECT_NE(ui.messages[1].text.find("\"Number of Racks:\""), std::string::npos);
  EXPECT_EQ(Image(), before);
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_EQ(app->RecentFiles().Files(), QStringList({sample}));
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("two.lkw[*] - Lookwell"));
  EXPECT_TRUE(Frame().isWindowModified());
}

// A file read only in part opens modified, and its first Save asks for a
// name, proposing the same file, so the damaged original is replaced only
// after the user agreed.
TEST_F(AppFilesTest, PartlyReadFileAsksForANameOnItsFirstSave) {
  Start(MonitorVariant());
  const QString path = Sample(QStringLiteral("cut.lkw"), 2, true, true);
  QByteArray text;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    text = file.readAll();
  }
  text.truncate(text.indexOf("Byte Address: 015") + 30);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  ASSERT_TRUE(app->OpenDocumentFile(path));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("\n\n" + path.toStdString() + ":"), std::string::npos)
      << ui.messages[0].text;
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_TRUE(Frame().isWindowModified());
  EXPECT_EQ(Image().NumRacks, 2u);

  fileAnswers = {QString()};  // the user cancels the chooser: nothing written
  Action(kCmdFileSave)->trigger();
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].mode, FileDialogMode::Save);
  EXPECT_EQ(fileRequests[0].proposedPath, path);
  QFile unchanged(path);
  ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
  EXPECT_EQ(unchanged.readAll(), text);
  unchanged.close();

  fileAnswers = {path};
  Action(kCmdFileSave)->trigger();
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_FALSE(Frame().isWindowModified());
  // Saved once, the file is whole: the next Save asks nothing.
  Action(kCmdFileSave)->trigger();
  EXPECT_EQ(fileRequests.size(), 2u);
}

TEST_F(AppFilesTest, RecentFilesKeepTheNewestTwoAndDropAFileThatIsGone) {
  Start(MonitorVariant());
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("plant-north/line-four/configs")));
  const QString a = Sample(QStringLiteral("a.lkw"), 1, true, true);
  const QString b = Sample(QStringLiteral("b.lkw"), 1, true, true);
  const QString c = Sample(QStringLiteral("plant-north/line-four/configs/c.lkw"), 2, true, true);
  for (const QString& path : {a, b, c}) ASSERT_TRUE(app->OpenDocumentFile(path));

  EXPECT_EQ(app->RecentFiles().Files(), QStringList({c, b}));
  EXPECT_EQ(Action(kCmdRecentFile1)->text(), QStringLiteral("&1 /.../line-four/configs/c.lkw"));
  EXPECT_EQ(Action(kCmdRecentFile2)->text(),
            QStringLiteral("&2 ") + AbbreviatePath(b, 30, QDir::currentPath()));
  EXPECT_TRUE(Action(kCmdRecentFile2)->isVisible());

  Action(kCmdRecentFile2)->trigger();
  EXPECT_EQ(Doc().FilePath(), b.toStdString());
  EXPECT_EQ(app->RecentFiles().Files(), QStringList({b, c}));

  // The file already shown: nothing read, nothing asked.
  Doc().SetModified();
  Action(kCmdRecentFile1)->trigger();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(Doc().IsModified());

  ASSERT_TRUE(QFile::remove(c));
  ui.answers = {MsgResult::No};
  Action(kCmdRecentFile2)->trigger();
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[1].text.find("was not found"), std::string::npos);
  EXPECT_EQ(app->RecentFiles().Files(), QStringList({b}));
  EXPECT_FALSE(Action(kCmdRecentFile2)->isVisible());

  app.reset();
  QSettings stored = Stored();
  EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(), b);
  EXPECT_FALSE(stored.contains(QStringLiteral("Recent File List/File2")));
}

TEST(RecentFileMenuText, ShortensLeadingFoldersAndKeepsTheName) {
  struct Case {
    const char* path;
    const char* current;
    const char* shown;
  } const cases[] = {
      {"/data/a.lkw", "", "/data/a.lkw"},
      {"/srv/plant/north/line-four/configs/c.lkw", "", "/.../line-four/configs/c.lkw"},
      {"/srv/plant/north/line4.lkw", "/srv/plant/north", "line4.lkw"},
      {"/srv/a_configuration_with_a_very_long_name.lkw", "",
       "a_configuration_with_a_very_long_name.lkw"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AbbreviatePath(QLatin1String(c.path), 30, QLatin1String(c.current)),
              QLatin1String(c.shown))
        << c.path;
}

TEST_F(AppFilesTest, FileOnTheCommandLineStaysOpen) {
  const QString path = WriteSample(dir.filePath(QStringLiteral("cmd.lkw")), MonitorVariant(),
                                   SampleImage(MonitorVariant(), 3, true, true));
  Start(MonitorVariant(), {path});
  ASSERT_TRUE(started);
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("cmd.lkw[*] - Lookwell"));
  EXPECT_EQ(View().ModuleItem()->childCount(), 3);
  EXPECT_TRUE(Action(kCmdExportTags)->isEnabled());
  EXPECT_EQ(app->RecentFiles().Files(), QStringList({path}));
}

TEST_F(AppFilesTest, MissingFileOnTheCommandLineEndsStartUp) {
  Start(MonitorVariant(), {dir.filePath(QStringLiteral("gone.lkw"))});
  EXPECT_FALSE(started);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("was not found"), std::string::npos);
  EXPECT_FALSE(app->MainFrame()->isVisible());
}

// The frame the platform draws around the main window.
QMargins Margins() {
  QWidget probe;
  probe.show();
  const QRect inner = probe.geometry();
  const QRect outer = probe.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// Offline Export Tags offers the slot last given, else the slot of the
// module path last chosen in the path dialog, else 0.
TEST_F(AppFilesTest, OfflineModuleSlotFallsBackToTheRememberedModulePath) {
  const SettingsStore settings(QStringLiteral("Lookwell"));
  EXPECT_EQ(settings.ReadExportTagsSlot(), 0);
  const std::pair<const char*, int> paths[] = {{"ENET\\10.0.0.5\\Backplane\\4", 4},
                                               {"SIM\\local\\Backplane\\16", 16},
                                               {"ENET\\10.0.0.5\\Backplane\\17", 0},
                                               {"ENET\\10.0.0.5", 0},
                                               {"nonsense", 0}};
  for (const auto& [path, slot] : paths) {
    Stored().setValue(QStringLiteral("RSWho/LastModulePath"), QLatin1String(path));
    EXPECT_EQ(settings.ReadExportTagsSlot(), slot) << path;
    EXPECT_EQ(settings.ReadIoListSlot(), slot) << path;
  }
  Stored().setValue(QStringLiteral("RSWho/LastModulePath"),
                    QStringLiteral("ENET\\10.0.0.5\\Backplane\\4"));
  settings.WriteExportTagsSlot(0);
  EXPECT_EQ(settings.ReadExportTagsSlot(), 0) << "0 entered is kept";
  EXPECT_EQ(settings.ReadIoListSlot(), 4);
}

TEST_F(AppFilesTest, RestoredRectangleIsStoredAtExitAndUsedAtTheNextStart) {
  Start(MonitorVariant());
  Frame().setGeometry(QRect(100, 120, 600, 500));
  Frame().showMaximized();
  app.reset();

  // The whole window's rectangle, its frame included.
  const QMargins frame = Margins();
  QSettings stored = Stored();
  EXPECT_EQ(stored.value(QStringLiteral("Settings/WinMinX")).toInt(), 100 - frame.left());
  EXPECT_EQ(stored.value(QStringLiteral("Settings/WinMinY")).toInt(), 120 - frame.top());
  EXPECT_EQ(stored.value(QStringLiteral("Settings/WinMaxX")).toInt(), 700 + frame.right());
  EXPECT_EQ(stored.value(QStringLiteral("Settings/WinMaxY")).toInt(), 620 + frame.bottom());

  Start(MonitorVariant());
  EXPECT_EQ(Frame().geometry(), QRect(100, 120, 600, 500));
  EXPECT_FALSE(Frame().isMaximized());
}

TEST_F(AppFilesTest, UnusableStoredRectanglesFallBackOrComeOntoTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int rect[4];
    QRect expected;
  };
  const Case cases[] = {
      // Too small to use: the default.
      {{300, 300, 300, 300}, QRect(20, 20, 460, 430)},
      // Off every screen: its size, on the nearest screen.
      {{-9000, -9000, -8500, -8600}, QRect(screen.left(), screen.top(), 500, 400)},
      // Only a corner showing: the title bar cannot be reached.
      {{screen.right() - 44, screen.bottom() - 27, screen.right() + 656, screen.bottom() + 573},
       QRect(screen.right() + 1 - 700, screen.bottom() + 1 - 600, 700, 600)},
  };
  for (const Case& c : cases) {
    {
      QSettings stored = Stored();
      stored.setValue(QStringLiteral("Settings/WinMinX"), c.rect[0]);
      stored.setValue(QStringLiteral("Settings/WinMinY"), c.rect[1]);
      stored.setValue(QStringLiteral("Settings/WinMaxX"), c.rect[2]);
      stored.setValue(QStringLiteral("Settings/WinMaxY"), c.rect[3]);
    }
    Start(MonitorVariant());
    EXPECT_EQ(Frame().frameGeometry(), c.expected) << c.rect[0];
    app.reset();
  }
}

// The rectangle stays when its title bar can be reached on some screen;
// otherwise it comes wholly onto the nearest screen, shrunk to fit.
TEST_F(AppFilesTest, WindowsOffEveryScreenComeOntoTheNearest) {
  const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const std::pair<QRect, QRect> cases[] = {
      {QRect(100, 100, 700, 600), QRect(100, 100, 700, 600)},
      {QRect(1500, 200, 700, 600), QRect(1500, 200, 700, 600)},  // across two screens
      {QRect(-600, 100, 700, 600), QRect(-600, 100, 700, 600)},  // 100 px of its title showing
      {QRect(-650, 100, 700, 600), QRect(0, 100, 700, 600)},
      {QRect(1875, 1052, 700, 600), QRect(1220, 480, 700, 600)},  // a corner showing
      {QRect(100, -20, 700, 600), QRect(100, 0, 700, 600)},       // its title above the top
      {QRect(5000, 5000, 700, 600), QRect(2500, 424, 700, 600)},
      {QRect(4000, 100, 3000, 2000), QRect(1920, 0, 1280, 1024)},
  };
  for (const auto& [stored, placed] : cases)
    EXPECT_EQ(OnReachableScreen(stored, screens), placed) << stored.x() << "," << stored.y();
  EXPECT_EQ(OnReachableScreen(QRect(-900, -900, 10, 10), {}), QRect(-900, -900, 10, 10));
}

}  // namespace
}  // namespace krn::shell::test
