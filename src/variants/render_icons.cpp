// Draws a program's icon from the same code its windows use:
//   krn-render-icons lookwell|pacewell <hicolor folder>
//     writes <folder>/<n>x<n>/apps/<program>.png for n = 16 ... 256, for
//     the Linux desktop's icon theme;
//   krn-render-icons --ico lookwell|pacewell <file.ico>
//     writes the Windows icon file that the Windows build puts into the
//     program (packaging/windows/<program>.ico; a test keeps the two alike).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>

#include "config/module_variant.h"
#include "shell/icons.h"
#include "shell/program_icon_file.h"

namespace {

int WriteThemeIcons(const QString& program, const krn::ModuleVariant& variant,
                    const QString& folder) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    const QString file = dir + QLatin1Char('/') + program + QStringLiteral(".png");
    if (!QDir().mkpath(dir) || !krn::shell::ProgramIconImage(variant, size).save(file, "PNG")) {
      std::fprintf(stderr, "krn-render-icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}

int WriteIconFile(const krn::ModuleVariant& variant, const QString& path) {
  QFile file(path);
  const QByteArray bytes = krn::shell::ProgramIconFile(variant);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "krn-render-icons: cannot write %s\n", qPrintable(path));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool ico = argc == 4 && std::strcmp(argv[1], "--ico") == 0;
  if (argc != 3 && !ico) {
    std::fprintf(stderr,
                 "usage: krn-render-icons lookwell|pacewell <folder>\n"
                 "       krn-render-icons --ico lookwell|pacewell <file.ico>\n");
    return 2;
  }
  const int at = ico ? 2 : 1;
  const QString program = QString::fromLocal8Bit(argv[at]);
  const krn::ModuleVariant* variant = nullptr;
  if (program == QLatin1String("lookwell")) variant = &krn::MonitorVariant();
  if (program == QLatin1String("pacewell")) variant = &krn::ScannerVariant();
  if (!variant) {
    std::fprintf(stderr, "krn-render-icons: unknown program %s\n", argv[at]);
    return 2;
  }
  const QString target = QString::fromLocal8Bit(argv[at + 1]);
  return ico ? WriteIconFile(*variant, target) : WriteThemeIcons(program, *variant, target);
}
