// /usr/lib/krn735/plant-run NAME: what the systemd unit krn735-plant@NAME
// starts. It reads the kind of /etc/krn735/NAME.conf and replaces itself by
// the companion of that kind: `lookwell-cli plant-run /etc/krn735/NAME.conf`
// for monitor, `pacewell-cli ...` for scanner. Everything else in the file
// is the companion's to check; the exit status is the companion's.
//
// Exit 2, with a message on stderr and nothing started: a name that is not a
// plain file name, a file that cannot be read, no kind or an unknown one, a
// companion that cannot be started.
//
// KRN735_PLANT_RUN_CONFIG_DIR and KRN735_PLANT_RUN_BIN_DIR stand in for
// /etc/krn735 and /usr/bin in the tests; the unit sets neither.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int kExitRefused = 2;
// A run configuration is a few lines; more than this is not one.
constexpr std::streamsize kMaxConfigBytes = 1 << 20;

constexpr const char* kUsage =
    "Usage: plant-run NAME\n"
    "Starts one plant run of the run configuration /etc/krn735/NAME.conf: its kind\n"
    "(monitor or scanner) chooses lookwell-cli or pacewell-cli, which is started as\n"
    "`lookwell-cli plant-run /etc/krn735/NAME.conf`. The systemd unit\n"
    "krn735-plant@NAME.service runs it; see krn735-plant.conf(5).\n";

int Refuse(const std::string& message) {
  std::cerr << "plant-run: " << message << "\n";
  return kExitRefused;
}

std::string Folder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The instance name becomes a file name in the configuration folder and
// nothing else: no way out of the folder, no hidden or empty name.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

struct Kind {
  std::string value;
  int line = 0;
};

// The `kind = ...` line of the configuration: key and value trimmed, lines
// whose first non-blank character is '#' skipped (a '#' later in a line is
// part of the value). False with `error` set when the file cannot be read or
// names the kind twice.
bool ReadKind(const std::string& path, std::optional<Kind>& kind, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  std::streamsize total = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    total += static_cast<std::streamsize>(line.size()) + 1;
    if (total > kMaxConfigBytes) {
      error = path + " is larger than a run configuration can be (1 MiB)";
      return false;
    }
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    const auto equals = text.find('=');
    if (equals == std::string::npos || Trim(text.substr(0, equals)) != "kind") continue;
    if (kind) {
      error = path + ":" + std::to_string(number) + ": kind is given twice (first on line " +
              std::to_string(kind->line) + ")";
      return false;
    }
    kind = Kind{Trim(text.substr(equals + 1)), number};
  }
  if (in.bad()) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return kExitRefused;
  }
  const std::string name = argv[1];
  if (!IsPlainName(name)) {
    return Refuse("\"" + name +
                  "\" is not a run configuration's name: give the plain name of a file "
                  "NAME.conf in the configuration folder (no '/', not '.' or '..')");
  }
  const std::string configPath =
      Folder("KRN735_PLANT_RUN_CONFIG_DIR", "/etc/krn735") + "/" + name + ".conf";
  std::optional<Kind> kind;
  std::string error;
  if (!ReadKind(configPath, kind, error)) return Refuse(error);
  if (!kind)
    return Refuse(configPath + ": no kind is given; add `kind = monitor` or `kind = scanner`");
  std::string companion;
  if (kind->value == "monitor") {
    companion = "lookwell-cli";
  } else if (kind->value == "scanner") {
    companion = "pacewell-cli";
  } else {
    return Refuse(configPath + ":" + std::to_string(kind->line) + ": kind \"" + kind->value +
                  "\" is neither monitor nor scanner");
  }
  std::string program = Folder("KRN735_PLANT_RUN_BIN_DIR", "/usr/bin") + "/" + companion;
  std::string command = "plant-run";
  std::string config = configPath;
  char* args[] = {program.data(), command.data(), config.data(), nullptr};
  std::cout.flush();
  ::execv(program.c_str(), args);
  return Refuse("cannot start " + program + ": " + std::strerror(errno));
}
