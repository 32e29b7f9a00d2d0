// The conversion program's IGES entry points: loaded from the module beside
// the program on first use, so that a conversion without IGES does not load
// the kernel's IGES libraries and the Boolean library they bring. The program
// registers this loader in place of the linked entries, which it never links.
#include "app/launcherIges.h"

#include "io/IgesFormat.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

const tvk::io::IgesFormat* loadTarvikIgesModule() {
  using tvk::io::IgesFormat;
  // Only the program's own folder is searched: neither the search path nor
  // the working folder may decide which code runs.
  static const IgesFormat* const entries = []() -> const IgesFormat* {
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                              QLatin1String(kTarvikIgesModuleName));
    void* const module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    const auto entry = reinterpret_cast<TarvikIgesEntry>(dlsym(module, kTarvikIgesEntryName));
    return entry ? entry() : nullptr;
  }();
  return entries;
}
