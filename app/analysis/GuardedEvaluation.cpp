#include "app/analysis/GuardedEvaluation.h"

namespace tvk::app {

QString evaluationFailedText(const QString& why) {
  const QString text = why.isEmpty() ? QStringLiteral("Auswertung fehlgeschlagen.")
                                     : QStringLiteral("Auswertung fehlgeschlagen: %1").arg(why);
  return QStringLiteral("<span style='color:#ff6b6b'>%1</span>").arg(text.toHtmlEscaped());
}

}  // namespace tvk::app
