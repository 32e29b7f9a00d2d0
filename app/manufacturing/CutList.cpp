#include "app/manufacturing/CutList.h"

#include <QJsonObject>

#include <map>

#include "app/shell/DocumentController.h"
#include "drawing/NumberFormat.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

using drawing::formatNumber;

const QString kDash = QStringLiteral("–");

struct BarGroup {
  QStringList cells;  // profile, cut length, mitre A, mitre B
  int count = 0;
  double mass = 0;  // g per bar
};

struct BoardGroup {
  QStringList cells;  // name, length, width, thickness, material, edges, grain
  int count = 0;
};

QString mitre(double angle) {
  return angle > 0 ? formatNumber(angle, 1) + QStringLiteral("°") : kDash;
}

QString kg(double grams) {
  return formatNumber(grams / 1000, 2) + QStringLiteral(" kg");
}

QString mm(double value) {
  return formatNumber(value, 1) + QStringLiteral(" mm");
}

}  // namespace

std::vector<CutListSection> computeCutList(const model::Document& document) {
  CutListSection bars{QStringLiteral("Profile"),
                      {QStringLiteral("Pos."), QStringLiteral("Profil"), QStringLiteral("Zuschnittlänge"),
                       QStringLiteral("Gehrung A"), QStringLiteral("Gehrung B"), QStringLiteral("Anzahl"),
                       QStringLiteral("Masse je Stück"), QStringLiteral("Masse gesamt")},
                      {},
                      {}};
  CutListSection pipes{QStringLiteral("Rohre"),
                       {QStringLiteral("Pos."), QStringLiteral("Rohr"), QStringLiteral("Gestreckte Länge"),
                        QStringLiteral("davon gerade"), QStringLiteral("Bögen"),
                        QStringLiteral("Biegeradius"), QStringLiteral("Masse")},
                       {},
                       {}};
  CutListSection welds{QStringLiteral("Schweißnähte"),
                       {QStringLiteral("Pos."), QStringLiteral("Art"), QStringLiteral("Nahtdicke a"),
                        QStringLiteral("Länge"), QStringLiteral("Nahtvolumen"), QStringLiteral("Schweißgut")},
                       {},
                       {}};
  CutListSection boards{QStringLiteral("Platten"),
                        {QStringLiteral("Pos."), QStringLiteral("Teil"), QStringLiteral("Länge"),
                         QStringLiteral("Breite"), QStringLiteral("Dicke"), QStringLiteral("Werkstoff"),
                         QStringLiteral("Kante"), QStringLiteral("Faser"), QStringLiteral("Anzahl")},
                        {},
                        {}};

  std::map<QString, BarGroup> barGroups;
  std::map<QString, BoardGroup> boardGroups;
  double barLength = 0, barMass = 0, pipeMass = 0, weldLength = 0, weldMass = 0, boardArea = 0;
  for (const auto& [id, body] : document.finalState.bodies) {
    const QJsonObject& info = body.info;
    const QString kind = info.value(QStringLiteral("kind")).toString();
    const auto number = [&info](const char* key) { return info.value(QLatin1String(key)).toDouble(); };
    const auto text = [&info](const char* key) { return info.value(QLatin1String(key)).toString(); };
    if (kind == QLatin1String("frame")) {
      const double length = number("length"), angleA = number("angleA"), angleB = number("angleB");
      const QString key = QStringLiteral("%1|%2|%3|%4")
                              .arg(text("profile"), QString::number(length, 'f', 1),
                                   QString::number(angleA, 'f', 1), QString::number(angleB, 'f', 1));
      BarGroup& group = barGroups[key];
      group.cells = {text("profile"), mm(length), mitre(angleA), mitre(angleB)};
      ++group.count;
      group.mass = number("mass");
      barLength += length;
      barMass += number("mass");
    } else if (kind == QLatin1String("pipe")) {
      pipes.rows.push_back({QString::number(pipes.rows.size() + 1), text("profile"), mm(number("length")),
                            mm(number("straight")),
                            QString::number(info.value(QStringLiteral("bends")).toInt()),
                            mm(number("radius")), kg(number("mass"))});
      pipeMass += number("mass");
    } else if (kind == QLatin1String("weld")) {
      welds.rows.push_back({QString::number(welds.rows.size() + 1), text("type"),
                            QStringLiteral("a") + formatNumber(number("a"), 1), mm(number("length")),
                            formatNumber(number("volume") / 1000, 2) + QStringLiteral(" cm³"),
                            formatNumber(number("mass"), 1) + QStringLiteral(" g")});
      weldLength += number("length");
      weldMass += number("mass");
    } else if (kind == QLatin1String("panel")) {
      const QString name = document.bodyName(id);
      const QString edges = text("edges");
      const QStringList cells{name,
                              formatNumber(number("length"), 1),
                              formatNumber(number("width"), 1),
                              formatNumber(number("thickness"), 1),
                              text("material"),
                              edges.isEmpty() ? kDash : edges,
                              text("grain")};
      const QString key =
          cells.mid(1).join(QLatin1Char('|')) + QLatin1Char('|') + name.section(QLatin1Char(' '), 0, 0);
      BoardGroup& group = boardGroups[key];
      if (group.count == 0) group.cells = cells;
      ++group.count;
      boardArea += number("length") * number("width");
    }
  }

  for (const auto& [key, group] : barGroups)
    bars.rows.push_back(
        QStringList{QString::number(bars.rows.size() + 1)} + group.cells +
        QStringList{QString::number(group.count), kg(group.mass), kg(group.count * group.mass)});
  bars.summary = QStringLiteral("Stablänge gesamt %1 m · Masse %2 kg (Stahl)")
                     .arg(formatNumber(barLength / 1000, 2), formatNumber(barMass / 1000, 2));
  pipes.summary = QStringLiteral("Masse gesamt %1 kg").arg(formatNumber(pipeMass / 1000, 2));
  welds.summary = QStringLiteral("Nahtlänge gesamt %1 mm · Schweißgut %2 g")
                      .arg(formatNumber(weldLength, 1), formatNumber(weldMass, 1));
  for (const auto& [key, group] : boardGroups)
    boards.rows.push_back(QStringList{QString::number(boards.rows.size() + 1)} + group.cells +
                          QStringList{QString::number(group.count)});
  boards.summary = QStringLiteral("Plattenfläche gesamt %1 m²").arg(formatNumber(boardArea / 1000000, 2));
  return {bars, pipes, welds, boards};
}

QString cutListCsv(const DocumentController& controller) {
  QString csv;
  for (const CutListSection& section : computeCutList(controller.document())) {
    if (section.rows.empty()) continue;
    csv += section.title + QLatin1Char('\n');
    csv += section.columns.join(QLatin1Char(';')) + QLatin1Char('\n');
    for (const QStringList& row : section.rows) csv += row.join(QLatin1Char(';')) + QLatin1Char('\n');
    csv += section.summary + QStringLiteral("\n\n");
  }
  return csv;
}

}  // namespace tvk::app
