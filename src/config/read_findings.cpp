#include "config/read_findings.h"

namespace krn {

std::string FindingLine(const std::string& name, const ReadFinding& finding) {
  return name + ":" + std::to_string(finding.line) + ": " + finding.text;
}

}  // namespace krn
