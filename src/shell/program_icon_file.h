// A program's icon as a Windows icon file (.ico). The Windows build puts it
// into lookwell.exe and pacewell.exe as their icon resource, so that
// Explorer, the Start menu and shortcuts show the program's own icon, the
// one its windows draw.
#pragma once

#include <QByteArray>
#include <vector>

namespace krn {
struct ModuleVariant;
}

namespace krn::shell {

// The sizes the file holds, smallest first.
const std::vector<int>& ProgramIconFileSizes();

// The whole file, little-endian:
//   ICONDIR        6 bytes: reserved 0, type 1 (icon), count
//   ICONDIRENTRY  16 bytes per size: width, height (0 for 256), colours 0,
//                 reserved 0, planes 1, bits per pixel 32, image bytes,
//                 image offset from the file's start
//   the images, in the entries' order, each a PNG (Windows reads PNG
//   images at every size since Vista).
QByteArray ProgramIconFile(const ModuleVariant& variant);

}  // namespace krn::shell
