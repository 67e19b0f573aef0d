// The platform the PDF renderer module runs Qt on: the offscreen platform
// plugin, taken from one folder only. Loading it here, before a
// QGuiApplication exists, turns a plugin that cannot be loaded into a reason
// to report, where Qt itself would abort the program without a word.
#pragma once

#include <QString>

namespace krn::shell {

// Loads the library of `pluginFolder`/platforms that offers the "offscreen"
// platform. False with the reason (the folder, the file and what the loader
// said) when there is none or it does not load.
bool LoadOffscreenPlatform(const QString& pluginFolder, QString& why);

}  // namespace krn::shell
