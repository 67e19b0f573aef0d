// What the command-line tests share: lookwell-cli and pacewell-cli run as
// real programs on files in a folder of the test's own, and configuration
// files written and read in the programs' file format.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/image.h"
#include "config/module_variant.h"
#include "support/config_builder.h"
#include "support/file_text.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn::test {

// The command-line companion of a build.
inline std::string CliProgram(const ModuleVariant& variant) {
  return variant.IsMonitor() ? "lookwell-cli" : "pacewell-cli";
}

class CliTest : public ::testing::Test {
 protected:
  ProgramRun Run(const ModuleVariant& variant, const std::vector<std::string>& args) {
    return RunProgram(CliProgram(variant), args);
  }
  ProgramRun Lookwell(const std::vector<std::string>& args) { return Run(MonitorVariant(), args); }
  ProgramRun Pacewell(const std::vector<std::string>& args) { return Run(ScannerVariant(), args); }

  // Writes the configuration as the file `name` in the test's folder.
  std::string Save(const std::string& name, const ConfigImage& image) {
    return dir.Write(name, ConfigFileText(image));
  }
  // Reads a configuration file that must have no format error.
  ConfigImage Load(const std::string& path, const ModuleVariant& variant = MonitorVariant()) {
    ConfigImage img;
    EXPECT_FALSE(ReadConfigFile(FileText(path), img, variant).formatError) << path;
    return img;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir.Path(name)); }
  // The monitor at `modulePath` gets the sample configuration named `name`
  // (any text: it is no part of a file name): a change the next backup sees.
  void DownloadNamedSample(const std::string& modulePath, const std::string& name) {
    ConfigImage image = SampleImage(MonitorVariant());
    StoreModuleName(image, name);
    UpdateCfgId(image);
    const std::string file = Save("change.lkw", image);
    ASSERT_EQ(Lookwell({"download", "--path", modulePath, file, "--yes"}).exitCode, 0);
  }

  TempDir dir;
};

}  // namespace krn::test
