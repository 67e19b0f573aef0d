// `dashboard --history DIR -o SITE`: the plant's static dashboard made from a
// history (a work tree or a bare central copy), SITE switched to the new
// pages in one step. Exit 0 when SITE shows the new pages, 3 when they could
// not be made (SITE then shows what it showed before), 2 for a usage error.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/backup_history_hook.h"
#include "plant/dashboard.h"

namespace krn::cli {

namespace {

struct DashboardArgs {
  std::string history;
  std::string site;
};

void DashboardCommand(CliContext& ctx, const DashboardArgs& a) {
  const DashboardOutcome outcome = WriteDashboard(a.history, a.site);
  if (!outcome.ok) {
    ctx.ui.Tell(outcome.error);
    ctx.exitCode = kExitNotMade;
    return;
  }
  std::fprintf(stderr, "dashboard: %d module%s; %d page%s written, %d kept; %s\n", outcome.modules,
               outcome.modules == 1 ? "" : "s", outcome.pagesWritten,
               outcome.pagesWritten == 1 ? "" : "s", outcome.pagesKept, a.site.c_str());
  ctx.exitCode = kExitOk;
}

}  // namespace

void RegisterDashboardCommand(CLI::App& app, CliContext& ctx) {
  auto a = std::make_shared<DashboardArgs>();
  auto* dashboard = app.add_subcommand(
      "dashboard",
      "Make the plant's static web pages from a history: an overview of every module of every "
      "site, a page per module and per run that changed something");
  dashboard->add_option("--history", a->history, "The plant history (or a bare clone of it)")
      ->required()
      ->type_name("DIR");
  dashboard
      ->add_option("-o,--out", a->site,
                   "The site: a link (made when missing) switched to each new set of pages")
      ->required()
      ->type_name("SITE");
  dashboard->callback([&ctx, a] { DashboardCommand(ctx, *a); });
}

}  // namespace krn::cli
