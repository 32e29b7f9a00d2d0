#include "app/analysis/GuardedEvaluation.h"
#include "app/theme/Theme.h"

namespace tvk::app {

QString evaluationFailedText(const QString& why) {
  const QString text = why.isEmpty() ? QStringLiteral("Auswertung fehlgeschlagen.")
                                     : QStringLiteral("Auswertung fehlgeschlagen: %1").arg(why);
  return QStringLiteral("<span style='color:%1'>%2</span>")
      .arg(Theme::instance().textError.name(), text.toHtmlEscaped());
}

}  // namespace tvk::app
