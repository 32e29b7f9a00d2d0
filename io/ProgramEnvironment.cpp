#include "io/ProgramEnvironment.h"

namespace tvk::io {

QProcessEnvironment programEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // LC_ALL outranks every single category: what it named comes through LANG
  // instead, the lowest rank, which the categories it outranked no longer
  // override.
  const QString all = env.value(QStringLiteral("LC_ALL"));
  if (!all.isEmpty()) {
    for (const QString& name : env.keys())
      if (name.startsWith(QLatin1String("LC_"))) env.remove(name);
    env.insert(QStringLiteral("LANG"), all);
  }
  env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("C"));
  return env;
}

}  // namespace tvk::io
