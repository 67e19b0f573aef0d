// The desktop programs as Windows programs, under Wine with Windows' own Qt
// platform: the real lookwell.exe and pacewell.exe start with a file, name
// it in their title bar and end when their window is closed; in the test's
// own process the widgets open a file, show Rack Properties and save the
// file, and download to and
// upload from krnsim.exe through the ENET driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>

#include "module_commands_fixture.h"
#include "shell/command_ids.h"
#include "shell/dialogs/rack_properties_dialog.h"
#include "support/krnsim_process.h"
#include "support/program_window_win32.h"

namespace krn::shell::test {
namespace {

// One QApplication on the platform a Windows program gets: no offscreen
// platform here, the windows are real ones on Wine's desktop.
class WindowsQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[32] = "windows_programs_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowsQtEnvironment);

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

ConfigImage SavedImage(const ModuleVariant& variant, const QString& path) {
  krn::test::RecordingUi ui;
  ConfigDocument doc(variant, ui);
  EXPECT_TRUE(doc.OpenConfiguration(path.toStdString())) << path.toStdString();
  return doc.Image();
}

TEST(WindowsPrograms, StartWithTheFileInTheTitleAndEndWhenClosed) {
  struct Case {
    const ModuleVariant* variant;
    const char* program;
    const wchar_t* title;
  };
  const Case cases[] = {{&MonitorVariant(), "lookwell", L"line4.lkw - Lookwell"},
                        {&ScannerVariant(), "pacewell", L"line4.pcw - Pacewell"}};
  QTemporaryDir dir;
  for (const Case& c : cases) {
    const QString path = dir.filePath(QStringLiteral("line4.") + Q(c.variant->fileExtension));
    krn::test::RecordingUi ui;
    ConfigDocument doc(*c.variant, ui);
    doc.Image() = DemoConfiguration(*c.variant, true, true);
    ASSERT_TRUE(doc.SaveConfiguration(path.toStdString()));

    krn::test::ProgramWindow program;
    ASSERT_TRUE(program.Start(c.program, {path.toStdString()})) << program.error();
    EXPECT_EQ(program.WaitForTitle(std::chrono::seconds(60)), std::wstring(c.title)) << c.program;
    EXPECT_EQ(program.Close(std::chrono::seconds(30)), 0) << c.program;
  }
}

TEST_F(ModuleCommandsTest, OpenedFileShowsRackPropertiesAndIsSavedWithItsChange) {
  const ModuleVariant& variant = MonitorVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, false));
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("line4.lkw[*] - Lookwell"));
  script.On<RackPropertiesDialog>([](RackPropertiesDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Rack Properties"));
    d->accept();
  });
  View().setCurrentItem(View().RackItem(0));
  View().OnEditRackProperties();
  EXPECT_TRUE(script.Finished());
  View().setCurrentItem(View().ModuleItem());
  View().OnAutoAllocate();
  EXPECT_TRUE(Doc().IsModified());

  Run(kCmdFileSave);
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_EQ(EncodeImage(SavedImage(variant, dir.filePath(QStringLiteral("line4.lkw")))),
            EncodeImage(DemoConfiguration(variant, true, true)));
}

TEST_F(ModuleCommandsTest, PacewellDownloadsToAndUploadsFromKrnsimExe) {
  krn::test::KrnsimProcess sim({"--variant", "scanner", "--slot", "4"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = ScannerVariant();
  const QString modulePath = Q(sim.Path(4));
  // Windows' own file dialog cannot be scripted; Qt's is, and asks the same.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.pcw"), DemoConfiguration(variant, true, true));

  // Download: the prompt, then the path chosen in the browser by the
  // device's address.
  script.Press(QMessageBox::Ok);
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), modulePath, false); });
  Run(kCmdDownloadConfig);
  ASSERT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(PathPane(), modulePath);
  const ConfigImage downloaded = Image();

  // New File (nothing to save: the download changed nothing) forgets the
  // configuration and the path; Upload asks for it.
  Run(kCmdFileNew);
  TakeMessages();
  EXPECT_EQ(Image().NumRacks, 0u);
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, QString(), modulePath, true); });
  Run(kCmdUploadConfig);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(downloaded));
  EXPECT_EQ(PathPane(), modulePath);
}

}  // namespace
}  // namespace krn::shell::test
