#include "app/analysis/GuardedEvaluation.h"
#include "app/theme/Theme.h"

namespace tvk::app {

QString errorHtml(const QString& text) {
  return QStringLiteral("<span style='color:%1'>%2</span>")
      .arg(Theme::instance().textError.name(), text.toHtmlEscaped());
}

QString evaluationFailedReason(const QString& why) {
  return why.isEmpty() ? QStringLiteral("Auswertung fehlgeschlagen.")
                       : QStringLiteral("Auswertung fehlgeschlagen: %1").arg(why);
}

QString evaluationFailedText(const QString& why) {
  return errorHtml(evaluationFailedReason(why));
}

}  // namespace tvk::app
