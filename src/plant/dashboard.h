// The plant's static dashboard, generated from a history into SITE (a
// symbolic link switched in one step to a freshly written folder).
#pragma once

#include <string>

namespace krn {

struct DashboardOutcome {
  bool ok = false;
  std::string error;  // what failed and what to do, when !ok
  int modules = 0;
  int pagesWritten = 0;
  int pagesKept = 0;
};

DashboardOutcome WriteDashboard(const std::string& historyDir, const std::string& siteLink);

}  // namespace krn
