// A first, rough estimate of what one part costs to make and how much CO₂
// equivalent it causes, for machining, sheet metal, FDM printing and casting.
// Pure arithmetic on the caller's part data and rates.
#pragma once

#include <QString>
#include <QStringList>

namespace tvk::model {

struct MaterialClass {
  double pricePerKg = 0;  // EUR/kg
  double co2PerKg = 0;    // kg CO₂e per kg
};

// What the caller knows of the part; lengths in mm.
struct CostInput {
  QString material;        // as the user sees it ("Stahl", "PLA (Kunststoff)" …)
  double density = 0;      // g/cm³
  double volume = 0;       // mm³
  double stockVolume = 0;  // raw block machined from, mm³
  double area = 0;         // surface, mm²
  double cutLength = 0;    // outline to cut (sheet parts)
  int bends = 0;           // sheet parts
  double thickness = 0;    // sheet thickness, 0 for no sheet part
  int batch = 1;
};

struct CostRates {
  double hourCnc = 0;       // EUR/h
  double hourLaser = 0;     // EUR/h
  double hourPrint = 0;     // EUR/h
  double hourWorkshop = 0;  // EUR/h, bending and handling castings
  double setupCnc = 0;      // EUR per batch
  double setupSheet = 0;    // EUR per batch
  double setupPrint = 0;    // EUR per batch
  double mouldCost = 0;     // EUR per batch
  double energyPrice = 0;   // EUR/kWh
  double co2PerKwh = 0;     // kg/kWh
};

// All numbers per piece.
struct CostEstimate {
  QString process;
  double material = 0;  // EUR
  double machine = 0;   // EUR, machine and labour time with the electricity
  double setup = 0;     // EUR
  double tooling = 0;   // EUR, mould share (casting)
  double total = 0;     // EUR
  double minutes = 0;   // production time
  double co2 = 0;       // kg CO₂e of material and electricity
  QString note;
};

// Price and footprint of a free-text material name by keywords; steel's
// values when none matches.
MaterialClass classifyMaterial(const QString& materialName);

// Whether `word` stands as a whole word in `text` (ASCII word characters).
bool containsWord(const QString& text, const char* word);

// "key=label" in the order offered: cnc, sheet, print, cast.
QStringList manufacturingProcesses();

// Any key other than "cnc", "sheet" and "print" is costed as casting.
CostEstimate estimateCost(const QString& processKey, const CostInput& input, const CostRates& rates);

}  // namespace tvk::model
