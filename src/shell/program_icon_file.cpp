#include "shell/program_icon_file.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>

#include "shell/icons.h"
#include "util/byte_order.h"

namespace krn::shell {

namespace {

constexpr int kDirBytes = 6;
constexpr int kEntryBytes = 16;

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

const std::vector<int>& ProgramIconFileSizes() {
  static const std::vector<int> sizes = {16, 24, 32, 48, 64, 256};
  return sizes;
}

QByteArray ProgramIconFile(const ModuleVariant& variant) {
  const std::vector<int>& sizes = ProgramIconFileSizes();
  std::vector<QByteArray> images;
  for (const int size : sizes) images.push_back(Png(ProgramIconImage(variant, size)));

  const int count = static_cast<int>(sizes.size());
  QByteArray head(kDirBytes + kEntryBytes * count, '\0');
  auto* p = reinterpret_cast<uint8_t*>(head.data());
  PutLe16(p + 0, 0);
  PutLe16(p + 2, 1);
  PutLe16(p + 4, static_cast<uint16_t>(count));
  uint32_t offset = static_cast<uint32_t>(head.size());
  for (int i = 0; i < count; ++i) {
    uint8_t* e = p + kDirBytes + kEntryBytes * i;
    const auto side = static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]);
    e[0] = side;
    e[1] = side;
    e[2] = 0;
    e[3] = 0;
    PutLe16(e + 4, 1);
    PutLe16(e + 6, 32);
    PutLe32(e + 8, static_cast<uint32_t>(images[i].size()));
    PutLe32(e + 12, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  QByteArray file = head;
  for (const QByteArray& image : images) file += image;
  return file;
}

}  // namespace krn::shell
