// The I/O list command: the configuration as a commissioning document, in
// HTML or PDF by the output's extension.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "cli/cli_context.h"
#include "cli/cli_files.h"
#include "link/module_path.h"
#include "logix/io_report.h"
#include "logix/io_report_html.h"
#include "logix/io_report_print.h"
#include "logix/pdf_renderer_abi.h"
#include "util/platform/shared_module.h"
#include "util/platform/utf8_paths.h"

namespace krn::cli {

namespace {

struct ReportArgs {
  std::string file;
  std::string out;
  bool points = false;
  unsigned slot = 0;
};

constexpr unsigned kMaxChassisSlot = ModulePath::kLastSlot;

enum class ReportFormat { Html, Pdf, Unknown };

ReportFormat FormatOf(const std::string& path) {
  // Standard output takes the HTML: a PDF is a file of its own.
  if (path == kStandardStream) return ReportFormat::Html;
  std::string ext = platform::Utf8FromPath(platform::PathFromUtf8(path).extension());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".html" || ext == ".htm") return ReportFormat::Html;
  if (ext == ".pdf") return ReportFormat::Pdf;
  return ReportFormat::Unknown;
}

std::string CheckOutput(const std::string& path) {
  if (path.find_first_not_of(" \t") == std::string::npos) return "OUT must name a file";
  if (FormatOf(path) == ReportFormat::Unknown)
    return "OUT must end in .html, .htm or .pdf (the format follows the extension), or be - for "
           "the HTML on standard output";
  return {};
}

// Now, as the header shows it; SOURCE_DATE_EPOCH (seconds, UTC) fixes the
// date for reproducible documents.
std::string DateText() {
  std::time_t now = std::time(nullptr);
  bool utc = false;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0' && v >= 0) {
      now = static_cast<std::time_t>(v);
      utc = true;
    }
  }
  std::tm tm{};
  if (utc)
    gmtime_r(&now, &tm);
  else
    localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, utc ? "%Y-%m-%d %H:%M UTC" : "%Y-%m-%d %H:%M", &tm);
  return text;
}

// The PDF renderer module beside the program, loaded on first use and
// ready to run; nullptr with the reason when it is not.
KrnPrintDocumentPdfFn LoadPdfRenderer(std::string& error) {
  const std::filesystem::path folder = platform::PathFromUtf8(platform::ProgramFolder());
  const std::string where =
      platform::Utf8FromPath((folder / kKrnPdfRendererPath).lexically_normal());
  // The module stays loaded: Qt does not take being unloaded well.
  const auto ready = reinterpret_cast<KrnPdfRendererReadyFn>(
      platform::LoadSharedFunction(where, kKrnPdfRendererReadySymbol, error));
  if (ready == nullptr) {
    error = where + ": " + error;
    return nullptr;
  }
  if (!ready(&error)) return nullptr;
  const auto render = reinterpret_cast<KrnPrintDocumentPdfFn>(
      platform::LoadSharedFunction(where, kKrnPrintDocumentPdfSymbol, error));
  if (render == nullptr) error = where + ": " + error;
  return render;
}

void ReportCommand(CliContext& ctx, const ReportArgs& a) {
  const auto image = LoadConfigForCommand(ctx, a.file, FindingsPolicy::Refuse);
  if (!image) return;
  const IoReport report =
      BuildIoReport(*image, *ctx.variant,
                    {.points = a.points,
                     .moduleSlot = a.slot,
                     .fileName = platform::Utf8FromPath(platform::PathFromUtf8(a.file).filename()),
                     .date = DateText()});
  if (FormatOf(a.out) == ReportFormat::Html) {
    WriteTextFileForCommand(ctx, a.out, IoReportHtml(report));
    return;
  }
  std::string error;
  const KrnPrintDocumentPdfFn render = LoadPdfRenderer(error);
  if (render == nullptr) {
    Refuse(ctx, "Cannot write " + a.out + ": the PDF renderer could not be loaded: " + error +
                    ". Write the I/O list as .html instead.");
    return;
  }
  const PrintDocument document = IoReportPrintDocument(report);
  std::string pdf;
  if (!render(&document, &pdf, &error)) {
    Refuse(ctx, "Cannot write " + a.out + ": the PDF could not be made (" + error + ").");
    return;
  }
  WriteTextFileForCommand(ctx, a.out, pdf);
}

}  // namespace

void RegisterReportCommands(CLI::App& app, CliContext& ctx) {
  auto a = std::make_shared<ReportArgs>();
  auto* report = app.add_subcommand(
      "report",
      "Write the I/O list (racks, slots, addresses and, with --points, the alias tags) "
      "as an HTML or PDF file");
  report->add_option("FILE", a->file, "Configuration file (." + ctx.variant->fileExtension + ")")
      ->required();
  AddOutputOption(*report, a->out, true)
      ->description(
          "File to write, .html, .htm or .pdf (the format follows the extension); - writes the "
          "HTML to standard output (a PDF goes to a file only)")
      ->check(CLI::Validator(CheckOutput, "OUT"));
  auto* points =
      report->add_flag("--points", a->points, "List each slot's points with their alias tags");
  auto* slot = report->add_option("--slot", a->slot,
                                  "The module's slot in the ControlLogix chassis (with --points)");
  slot->type_name("N")->check(CLI::Range(0u, kMaxChassisSlot));
  // The tags' addresses name the chassis slot, so the two go together.
  points->needs(slot);
  slot->needs(points);
  report->callback([&ctx, a] { ReportCommand(ctx, *a); });
}

}  // namespace krn::cli
