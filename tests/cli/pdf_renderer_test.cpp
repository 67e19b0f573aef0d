// The PDF renderer module of the companions takes Qt's plugins from Qt's
// own installed folder only, whatever the environment names.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/configfile.h"
#include "support/environment.h"
#include "support/file_text.h"
#include "support/io_list_fixture.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

#ifdef KRN_HAVE_PDF_RENDERER
// A folder named by QT_PLUGIN_PATH or QT_QPA_PLATFORM_PLUGIN_PATH holds a
// library that claims the offscreen platform: the PDF is made with Qt's
// own plugin, and the planted library is never loaded.
TEST(CliPdfRenderer, LoadsQtPluginsFromQtsOwnFolderOnly) {
  const std::pair<const char*, std::string> plantings[] = {
      {"QT_PLUGIN_PATH", KRN_PLANTED_PLUGIN_DIR},
      {"QT_QPA_PLATFORM_PLUGIN_PATH", std::string(KRN_PLANTED_PLUGIN_DIR) + "/platforms"},
  };
  const ModuleVariant& v = MonitorVariant();
  for (const auto& [variable, folder] : plantings) {
    SCOPED_TRACE(variable);
    test::TempDir dir;
    const std::string file = dir.Path("plant.lkw");
    test::WriteText(file, ConfigFileText(test::IoListFixture(v)));
    const std::string mark = dir.Path("planted-library-loaded");
    test::SetEnvironment(variable, folder);
    test::SetEnvironment("KRN_PLANTED_PLUGIN_MARK", mark);
    const test::ProgramRun run =
        test::RunProgram("lookwell-cli", {"report", file, "-o", dir.Path("list.pdf")});
    test::UnsetEnvironment(variable);
    test::UnsetEnvironment("KRN_PLANTED_PLUGIN_MARK");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::FileText(dir.Path("list.pdf")).substr(0, 5), "%PDF-");
    EXPECT_FALSE(std::filesystem::exists(mark)) << "the planted library was loaded";
  }
}
#endif

}  // namespace
}  // namespace krn
