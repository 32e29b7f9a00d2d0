#include "model/calculators/ManufacturingCost.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace tvk::model {

namespace {

struct ClassRow {
  std::initializer_list<const char*> parts;  // substrings
  std::initializer_list<const char*> words;  // whole words
  MaterialClass values;
};

// First hit wins: "abs" must come before "kunststoff", stainless before the
// bare "stahl" that falls through to the default.
const ClassRow kClasses[] = {
    {{"edelstahl", "1.4301"}, {}, {4.5, 6.1}},
    {{"alu"}, {}, {5.5, 8.6}},
    {{"messing"}, {}, {8, 3.5}},
    {{"kupfer"}, {}, {10, 3.8}},
    {{"titan"}, {}, {35, 35}},
    {{"guss", "gjl", "gjs"}, {}, {1.8, 1.6}},
    {{"span", "mdf", "multiplex"}, {}, {1.2, 0.6}},
    {{}, {"pla"}, {25, 2}},
    {{}, {"abs"}, {22, 3.1}},
    {{"polyamid"}, {"pa", "pa6", "pa12"}, {30, 6.5}},
    {{}, {"pom"}, {12, 3.4}},
    {{}, {"pe", "pp", "hdpe"}, {8, 2}},
    {{"kunststoff"}, {}, {15, 3}},
    {{"holz", "buche", "eiche"}, {}, {2.5, 0.4}},
    {{"federstahl"}, {}, {3.5, 2.3}},
};

bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](const char* part) { return text.contains(QLatin1String(part)); });
}

// Removal rate of milling in cm³/min; substring tests, so that "Spanplatte"
// mills like a plastic.
double removalRate(const QString& lowerName) {
  if (lowerName.contains(QLatin1String("alu"))) return 30;
  if (containsAny(lowerName, {"kunststoff", "abs", "pom", "pa"})) return 40;
  if (lowerName.contains(QLatin1String("edelstahl"))) return 6;
  if (lowerName.contains(QLatin1String("titan"))) return 3;
  return 10;
}

QString fixed(double value, int decimals) {
  return QString::number(value, 'f', decimals);
}

}  // namespace

bool containsWord(const QString& text, const char* word) {
  // Without Unicode properties only ASCII letters, digits and "_" are word
  // characters: "pa" after an umlaut still stands alone.
  const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)));
  return re.match(text).hasMatch();
}

MaterialClass classifyMaterial(const QString& materialName) {
  const QString t = materialName.toLower();
  for (const ClassRow& row : kClasses) {
    if (containsAny(t, row.parts)) return row.values;
    for (const char* word : row.words)
      if (containsWord(t, word)) return row.values;
  }
  return {2.2, 1.9};
}

QStringList manufacturingProcesses() {
  return {QStringLiteral("cnc=CNC-Fräsen aus dem Vollen"), QStringLiteral("sheet=Laserschneiden + Abkanten"),
          QStringLiteral("print=3D-Druck (FDM)"), QStringLiteral("cast=Guss (mit Formwerkzeug)")};
}

CostEstimate estimateCost(const QString& processKey, const CostInput& in, const CostRates& rates) {
  CostEstimate e;
  e.process = processKey;
  const MaterialClass c = classifyMaterial(in.material);
  const int n = in.batch < 2 ? 1 : in.batch;
  const double mass = in.density / 1000 * in.volume / 1000;  // kg from g/cm³ and mm³
  double power = 0;                                          // kW
  if (processKey == QLatin1String("cnc")) {
    const double raw = in.density / 1000 * std::max(in.volume, in.stockVolume) / 1000;
    e.material = c.pricePerKg * raw;
    e.co2 = c.co2PerKg * raw;
    const double removed = std::max((in.stockVolume - in.volume) / 1000, 0.0);  // cm³
    e.minutes = in.area / 1000 * 0.15 + removed / removalRate(in.material.toLower()) + 3;
    e.machine = e.minutes / 60 * rates.hourCnc;
    e.setup = rates.setupCnc / n;
    e.note = QStringLiteral("Zerspanvolumen %1 cm³").arg(fixed(removed, 1));
    power = 7.5;
  } else if (processKey == QLatin1String("sheet")) {
    const double sheetMass = mass * 1.15;  // offcuts of the nest
    e.material = c.pricePerKg * sheetMass;
    e.co2 = c.co2PerKg * sheetMass;
    const double t = std::max(0.5, in.thickness);
    const double speed = 12000 / (t * t / 2 + t);  // mm/min
    const double cutting = in.cutLength / speed;
    const double bending = in.bends * 0.4;
    e.minutes = bending + cutting + 1;
    e.machine = (cutting + 1) / 60 * rates.hourLaser + bending / 60 * rates.hourWorkshop;
    e.setup = rates.setupSheet / n;
    e.note =
        QStringLiteral("Schnittlänge %1 m, %2 Biegungen").arg(fixed(in.cutLength / 1000, 2)).arg(in.bends);
    power = 15;
  } else if (processKey == QLatin1String("print")) {
    // Printed in PLA whatever the part's material: a solid skin of 1.2 mm
    // over the surface, the rest filled to 20 %.
    const MaterialClass pla = classifyMaterial(QStringLiteral("PLA"));
    const double shell = in.area * 1.2;
    const double filament =
        (std::min(shell, in.volume) + 0.2 * std::max(in.volume - shell, 0.0)) / 1000;  // cm³
    const double printed = 1.24 * filament / 1000;                                     // kg
    e.minutes = filament * 1000 * 0.125 / 60 + 5;
    e.material = pla.pricePerKg * printed;
    e.machine = rates.hourPrint * e.minutes / 60;
    e.setup = rates.setupPrint / n;
    e.co2 = pla.co2PerKg * printed;
    e.note = QStringLiteral("Filament %1 g").arg(fixed(printed * 1000, 0));
    power = 0.15;
  } else {
    const double castMass = mass * 1.3;  // runners and feeders
    e.material = c.pricePerKg * castMass;
    e.co2 = c.co2PerKg * castMass;
    e.tooling = rates.mouldCost / n;
    e.minutes = in.area / 1000 * 0.05 + 2;
    e.machine = e.minutes / 60 * rates.hourWorkshop;
    if (n <= 199) e.note = QStringLiteral("Guss lohnt sich meist erst ab ~200 Stück");
    power = 40;
  }
  const double energy = power * e.minutes / 60;  // kWh
  e.co2 += rates.co2PerKwh * energy;
  e.machine += energy * rates.energyPrice;
  e.total = e.machine + e.material + e.setup + e.tooling;
  return e;
}

}  // namespace tvk::model
