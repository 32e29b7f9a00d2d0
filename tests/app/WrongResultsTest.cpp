// Results a new user met that were wrong although nothing failed: each row
// takes the user's steps and states what came out, in words a user would
// check; the expected text is the right result.
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <functional>

#include "app/automation/ExampleModels.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"
#include "model/MaterialLibrary.h"
#include "tests/app/BracketChecks.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

namespace tvk::test {
namespace {

using model::Document;

// Density (g/cm³) × volume (cm³), as the mass properties take it.
double mass(const Document& doc, int bodyId) {
  return doc.appearance(bodyId).density * measure(doc.finalState.bodies.at(bodyId).shape).volume / 1000;
}

QString grams(double g) {
  return QLocale(QLocale::German).toString(g, 'f', 2) + QStringLiteral(" g");
}

// The example bracket as the single component of an assembly.
QString bracketInAssembly() {
  TempDir dir;
  const auto part = bracketExample();
  const int partBody = part->finalState.bodies.begin()->first;
  const QString path = dir.file(QStringLiteral("lagerbock.tvpart"));
  if (!part->saveDocument(path)) return QStringLiteral("nicht gespeichert");
  Document assembly;
  model::Component c;
  c.id = 1;
  c.name = QStringLiteral("Lagerbock:1");
  c.path = path;
  assembly.components.push_back(c);
  assembly.recompute();
  const int id = model::componentBodyId(1, 0);
  if (!assembly.finalState.bodies.count(id)) return QStringLiteral("kein Körper");
  const QString material = assembly.bomRows().front().material;
  const double own = mass(*part, partBody), placed = mass(assembly, id);
  return material + QStringLiteral(", ") +
         (std::abs(own - placed) < 0.005 ? QStringLiteral("Masse wie das Teil allein")
                                         : grams(placed) + QStringLiteral(" statt ") + grams(own));
}

// Each example body's density against the library's for its material: the
// mass properties weigh by the first, the cost estimate and the title block
// by the second.
QString examplesWeighAsTheirMaterial() {
  QStringList off;
  for (const QString& key : app::exampleKeys()) {
    Document doc;
    app::fillExample(doc, key, [&doc] { doc.recompute(); });
    for (const auto& [id, body] : doc.finalState.bodies) {
      const model::Appearance look = doc.appearance(id);
      const model::Material* listed = model::findMaterial(look.material);
      if (listed && look.density != listed->density)
        off << QStringLiteral("%1: %2 %3 statt %4 g/cm³")
                   .arg(key, look.material, QString::number(look.density), QString::number(listed->density));
    }
  }
  off.removeDuplicates();
  return off.isEmpty() ? QStringLiteral("jedes Beispiel wiegt wie sein Werkstoff")
                       : off.join(QStringLiteral("; "));
}

// The macro run from the command line, as the dialog runs it: the text, and
// what the run prints on standard output.
QString macroOutput(const char* macro) {
  TempDir dir;
  dir.write(QStringLiteral("m.tvmacro"), QByteArray(macro));
  const TarvikRun r = runTarvik({QStringLiteral("--macro"), QStringLiteral("m.tvmacro")}, dir.path());
  return QStringLiteral("Status %1: %2").arg(r.code).arg(r.out.trimmed());
}

TEST(WrongResults, EachStepGivesTheRightOutcome) {
  struct Row {
    const char* steps;
    std::function<QString()> outcome;
    const char* expected;
  };
  const Row rows[] = {
      {"Lagerbock (Aluminium) als Komponente einer Baugruppe: Material in der Stückliste, Masse",
       bracketInAssembly, "Aluminium, Masse wie das Teil allein"},
      {"Beispiel Lagerbock: Rippe unter der Bohrung, Wandstärkenanalyse",
       [] { return bracketFindings(*bracketExample(), 70, 12); }, "ein gültiger Körper, Wände über 1 mm"},
      {"Lagerbock mit Dicke = 20", [] { return bracketFindings(*bracketExample(70, 20), 70, 20); },
       "ein gültiger Körper, Wände über 1 mm"},
      {"Lagerbock mit Dicke = 8", [] { return bracketFindings(*bracketExample(70, 8), 70, 8); },
       "ein gültiger Körper, Wände über 1 mm"},
      {"Beispiele (Flansch aus Edelstahl, Korpus aus Buche): Masse in Masseeigenschaften und in Kosten & CO₂",
       examplesWeighAsTheirMaterial, "jedes Beispiel wiegt wie sein Werkstoff"},
      {"Makro, nach dem ein Feature fehlschlägt",
       [] {
         return macroOutput("parameter L = 20\nfeature Quader Länge=L Breite=L Höhe=L\nparameter L = 0\n");
       },
       "Status 0: ⚠ Fertig, aber 1 Feature mit Fehler: Quader1 – Maße müssen größer als 0 sein"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.steps);
    EXPECT_EQ(row.outcome(), QString::fromUtf8(row.expected));
  }
}

}  // namespace
}  // namespace tvk::test
