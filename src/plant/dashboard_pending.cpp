// Stands in for the dashboard's generator until it is built in.
#include "plant/dashboard.h"

namespace krn {

DashboardOutcome WriteDashboard(const std::string& historyDir, const std::string& siteLink) {
  (void)historyDir;
  (void)siteLink;
  DashboardOutcome outcome;
  outcome.error = "the dashboard is not built in this version";
  return outcome;
}

}  // namespace krn
