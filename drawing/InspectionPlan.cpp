#include "drawing/InspectionPlan.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "drawing/DimensionText.h"
#include "drawing/Gdt.h"
#include "drawing/GeneralTolerance.h"
#include "drawing/Iso286.h"
#include "drawing/NumberFormat.h"

namespace tvk::drawing {

namespace {

const QChar kDegree(0x00B0);

// A finite decimal number with a point; `fallback` for anything else.
double decimalOr(const QString& text, double fallback) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && std::isfinite(value) ? value : fallback;
}

// The size an override text such as "4× ⌀8,5" or "M8x1" names; a count in
// front is no size, and for a length neither is an angle such as the "45°"
// of a chamfer "2 x 45°".
double nominalOfText(const QString& override, bool angle, double measured) {
  static const QRegularExpression count(QStringLiteral("^\\s*\\d+\\s*[×x]\\s*"));
  static const QRegularExpression number(QStringLiteral("[-+]?\\d+(\\.\\d+)?"));
  QString text = override;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  text.replace(count, QString());
  for (auto it = number.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const qsizetype end = match.capturedEnd();
    if (!angle && end < text.size() && text.at(end) == kDegree) continue;
    return decimalOr(match.captured(), measured);
  }
  return measured;
}

bool isUpperLetter(QChar c) {
  return c.unicode() < 0x80 ? (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                            : c.category() == QChar::Letter_Uppercase;
}

QString dimensionEquipment(const Dim& dim, double nominal, double width) {
  if (dim.kind == DimAngle)
    return width < 0.2 ? QStringLiteral("Sinuslineal / Messmaschine")
                       : QStringLiteral("Universalwinkelmesser");
  if (dim.kind == DimDiameter && dim.tol == TolFit) {
    const bool hole = !dim.fit.isEmpty() && isUpperLetter(dim.fit.at(0));
    return (hole ? QStringLiteral("Grenzlehrdorn ⌀%1 %2") : QStringLiteral("Grenzrachenlehre ⌀%1 %2"))
        .arg(formatNumber(nominal, -1), dim.fit);
  }
  if (width > 0 && width < 0.02) return QStringLiteral("Feinzeiger / Messmaschine");
  if (width >= 0.02 && width < 0.1)
    return dim.kind == DimDiameter ? QStringLiteral("Innen-/Bügelmessschraube")
                                   : QStringLiteral("Bügelmessschraube / Höhenmessgerät");
  if (dim.kind == DimRadius) return QStringLiteral("Radiuslehre");
  return QStringLiteral("Messschieber");
}

QString frameEquipment(int symbol) {
  switch (symbol) {
    case 0:
    case 1:
      return QStringLiteral("Messplatte + Feinzeiger");
    case 2:
    case 3:
      return QStringLiteral("Formmessgerät");
    case 10:
    case 12:
    case 13:
      return QStringLiteral("Rundlaufprüfgerät / Messuhr");
    default:
      return QStringLiteral("Koordinatenmessmaschine");
  }
}

}  // namespace

std::vector<InspectionRow> inspectionPlan(const Sheet& sheet) {
  // A title block that names a general tolerance other than ISO 2768 (such
  // as "ISO 8015") gives no ISO 2768 values; only an empty one means class m.
  QChar cls = QLatin1Char('m');
  const auto entry = sheet.title.find(QStringLiteral("Allgemeintoleranz"));
  const bool iso2768 = entry == sheet.title.end() || entry->second.trimmed().isEmpty() ||
                       readGeneralToleranceClass(entry->second, &cls);

  std::vector<InspectionRow> rows;
  int number = 1;
  for (const Dim& dim : sheet.dims) {
    if (dim.reference) continue;
    InspectionRow row;
    row.number = number;
    row.dimId = dim.id;
    row.angle = dim.kind == DimAngle;
    switch (dim.kind) {
      case DimDiameter:
        row.characteristic = QStringLiteral("Durchmesser");
        break;
      case DimRadius:
        row.characteristic = QStringLiteral("Radius");
        break;
      case DimAngle:
        row.characteristic = QStringLiteral("Winkel");
        break;
      default:
        row.characteristic = QStringLiteral("Länge");
        break;
    }
    const double measured = dim.measured();
    row.nominal = dim.text.isEmpty() ? measured : nominalOfText(dim.text, row.angle, measured);
    row.specification = dimensionText(dim, sheet.style).singleLine();

    switch (dim.tol) {
      case TolSymmetric:
        row.upperDeviation = std::fabs(dim.upper);
        row.lowerDeviation = -std::fabs(dim.upper);
        break;
      case TolDeviations:
      case TolLimits:
        row.upperDeviation = dim.upper;
        row.lowerDeviation = dim.lower;
        break;
      case TolFit: {
        // The deviations the drawing prints: looked up at the measured size,
        // the radius itself for a radius.
        double upper = 0, lower = 0;
        if (fitDeviations(dim.fit, measured, &upper, &lower)) {
          row.upperDeviation = upper;
          row.lowerDeviation = lower;
        }
        break;
      }
      default: {
        row.general = true;
        double t = 0;
        bool found = false;
        if (iso2768) {
          if (row.angle)
            found = iso2768Angular(cls,
                                   std::min(std::hypot(dim.b.x - dim.a.x, dim.b.y - dim.a.y),
                                            std::hypot(dim.d.x - dim.c.x, dim.d.y - dim.c.y)),
                                   t);
          else
            found = iso2768Linear(cls, row.nominal, t);
        }
        if (found) {
          row.upperDeviation = t;
          row.lowerDeviation = -t;
        }
        break;
      }
    }
    row.equipment = dimensionEquipment(dim, row.nominal, row.upperDeviation - row.lowerDeviation);
    rows.push_back(row);
    ++number;
  }

  for (const Note& note : sheet.notes) {
    if (note.kind != NoteGdt) continue;
    // A frame whose value is no number demands nothing that could be checked.
    const double tolerance =
        decimalOr(QString(note.value).trimmed().replace(QLatin1Char(','), QLatin1Char('.')), -1);
    if (!(tolerance >= 0)) continue;
    InspectionRow row;
    row.number = number;
    row.noteId = note.id;
    row.characteristic = gdtName(unsigned(note.symbol));
    row.upperDeviation = tolerance;
    row.specification =
        QStringLiteral("%1 %2%3%4")
            .arg(row.characteristic, note.dia ? QStringLiteral("⌀") : QString(), note.value,
                 note.datums.isEmpty() ? QString()
                                       : QStringLiteral(" | ") + note.datums.join(QStringLiteral(" | ")));
    row.equipment = frameEquipment(note.symbol);
    rows.push_back(row);
    ++number;
  }
  return rows;
}

}  // namespace tvk::drawing
