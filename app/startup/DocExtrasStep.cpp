// --doc-extras: fixed review data on the first body for preview pictures: a
// dimension, a note and a surface sign, two comments and an approval in review.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"
#include "model/Document.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <QJsonArray>

namespace tvk::app {

namespace {

QJsonArray point(double x, double y, double z) {
  return QJsonArray{x, y, z};
}

}  // namespace

bool runDocExtrasStep(const CommandLineActions& cli) {
  if (!cli.isSet(QStringLiteral("doc-extras"))) return false;
  DocumentController& controller = *cli.window()->context().document();
  model::Document& document = controller.document();
  Bnd_Box box;
  if (!document.finalState.bodies.empty())
    BRepBndLib::Add(document.finalState.bodies.begin()->second.shape, box, true);
  // The picture would show none of the data it was asked for.
  if (box.IsVoid()) {
    printError(QStringLiteral("Anmerkungen: FEHLER – Es gibt noch keinen Körper für die Anmerkungen"));
    endCommandLineRun(kMissingPrecondition);
    return true;
  }
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);

  const QString length = QString::number(x1 - x0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
  document.pmi.append(QJsonObject{{QStringLiteral("id"), 1},
                                  {QStringLiteral("kind"), QStringLiteral("dim")},
                                  {QStringLiteral("p"), point(x0, y0, z0)},
                                  {QStringLiteral("q"), point(x1, y0, z0)},
                                  {QStringLiteral("text"), QStringLiteral("%1 mm").arg(length)}});
  document.pmi.append(QJsonObject{{QStringLiteral("id"), 2},
                                  {QStringLiteral("kind"), QStringLiteral("note")},
                                  {QStringLiteral("p"), point((x0 + x1) / 2, y0, z1)},
                                  {QStringLiteral("text"), QStringLiteral("Kanten gebrochen 0,5 × 45°")}});
  document.pmi.append(QJsonObject{{QStringLiteral("id"), 3},
                                  {QStringLiteral("kind"), QStringLiteral("surface")},
                                  {QStringLiteral("p"), point(x1, (y0 + y1) / 2, z0 + 0.1 * (z1 - z0))},
                                  {QStringLiteral("text"), QStringLiteral("√ Ra 1,6")}});

  document.comments.append(
      QJsonObject{{QStringLiteral("id"), 4},
                  {QStringLiteral("author"), QStringLiteral("Prüfer")},
                  {QStringLiteral("date"), QStringLiteral("14.10.2026 09:12")},
                  {QStringLiteral("text"), QStringLiteral("Bohrbild mit Gegenstück abgleichen")},
                  {QStringLiteral("status"), QStringLiteral("offen")},
                  {QStringLiteral("p"), point(x0 + 10, y1, z0 + 6)}});
  document.comments.append(QJsonObject{{QStringLiteral("id"), 5},
                                       {QStringLiteral("author"), QStringLiteral("Konstruktion")},
                                       {QStringLiteral("date"), QStringLiteral("14.10.2026 10:30")},
                                       {QStringLiteral("text"), QStringLiteral("Radius vergrößert")},
                                       {QStringLiteral("status"), QStringLiteral("erledigt")},
                                       {QStringLiteral("p"), point(x1, y1, z1)}});

  const QJsonObject firstRelease{{QStringLiteral("rev"), QStringLiteral("A")},
                                 {QStringLiteral("status"), QStringLiteral("released")},
                                 {QStringLiteral("date"), QStringLiteral("01.10.2026")},
                                 {QStringLiteral("by"), QStringLiteral("Prüfer")},
                                 {QStringLiteral("note"), QStringLiteral("Erstfreigabe")}};
  document.approval = QJsonObject{{QStringLiteral("status"), QStringLiteral("review")},
                                  {QStringLiteral("revision"), QStringLiteral("B")},
                                  {QStringLiteral("reviewer"), QStringLiteral("Prüfer")},
                                  {QStringLiteral("history"), QJsonArray{firstRelease}}};
  // An "Anmerkung" leaves the approval as it was just set.
  controller.commit(QStringLiteral("Anmerkung Vorschau"));
  return false;
}

}  // namespace tvk::app
