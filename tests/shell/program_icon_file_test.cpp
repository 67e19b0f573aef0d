// The Windows icon files: each size the program draws, as a PNG behind an
// icon directory Windows can read, and the files the Windows build puts
// into the programs are what the drawing code makes today.
#include "shell/program_icon_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "config/module_variant.h"
#include "shell/icons.h"
#include "util/byte_order.h"

namespace krn::shell::test {
namespace {

TEST(ProgramIconFile, HoldsEverySizeAsDrawnAndTheShippedFilesAreCurrent) {
  const std::pair<const char*, const ModuleVariant*> programs[] = {{"lookwell", &MonitorVariant()},
                                                                   {"pacewell", &ScannerVariant()}};
  for (const auto& [program, variant] : programs) {
    SCOPED_TRACE(program);
    const QByteArray file = ProgramIconFile(*variant);
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    const std::vector<int>& sizes = ProgramIconFileSizes();
    ASSERT_GE(file.size(), 6);
    EXPECT_EQ(GetLe16(p), 0);
    EXPECT_EQ(GetLe16(p + 2), 1);  // an icon, not a cursor
    ASSERT_EQ(GetLe16(p + 4), sizes.size());
    uint32_t next = static_cast<uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const uint8_t* e = p + 6 + 16 * i;
      const int size = sizes[i];
      SCOPED_TRACE(size);
      EXPECT_EQ(e[0], size == 256 ? 0 : size);
      EXPECT_EQ(e[1], e[0]);
      EXPECT_EQ(GetLe16(e + 4), 1);
      EXPECT_EQ(GetLe16(e + 6), 32);
      const uint32_t bytes = GetLe32(e + 8);
      ASSERT_EQ(GetLe32(e + 12), next);  // the images follow each other, nothing between
      ASSERT_LE(next + bytes, static_cast<uint32_t>(file.size()));
      QImage image;
      ASSERT_TRUE(image.loadFromData(file.mid(next, bytes), "PNG"));
      EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
                ProgramIconImage(*variant, size).convertToFormat(QImage::Format_ARGB32));
      next += bytes;
    }
    EXPECT_EQ(next, static_cast<uint32_t>(file.size()));

    QFile shipped(QStringLiteral(KRN_WINDOWS_PACKAGING_DIR "/%1.ico").arg(program));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << qPrintable(shipped.fileName());
    EXPECT_TRUE(shipped.readAll() == file)
        << "the icon's drawing changed: build/bin/krn-render-icons --ico " << program
        << " packaging/windows/" << program << ".ico brings the Windows icon along";
  }
}

}  // namespace
}  // namespace krn::shell::test
