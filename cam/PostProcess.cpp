#include "cam/PostProcess.h"

#include <QDateTime>

#include <cmath>

namespace tvk::cam {

namespace {

QString number(double v) {
  if (std::abs(v) < 5e-4) v = 0;
  return QString::number(v, 'f', 3);
}

// Feeds, speeds and tool numbers truncated toward zero; a value no control
// could take is written as 0.
qint64 integer(double v) {
  if (!std::isfinite(v) || std::abs(v) > 1e15) return 0;
  return static_cast<qint64>(v);
}

QString clean(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  return out;
}

}  // namespace

QString asciiComment(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const char32_t c : text.toUcs4()) {
    if (c >= 0x20 && c <= 0x7E) {
      out += QChar(static_cast<char16_t>(c));
      continue;
    }
    switch (c) {
      case U'ä':
        out += QLatin1String("ae");
        break;
      case U'ö':
        out += QLatin1String("oe");
        break;
      case U'ü':
        out += QLatin1String("ue");
        break;
      case U'Ä':
        out += QLatin1String("Ae");
        break;
      case U'Ö':
        out += QLatin1String("Oe");
        break;
      case U'Ü':
        out += QLatin1String("Ue");
        break;
      case U'ß':
        out += QLatin1String("ss");
        break;
      case U'⌀':
        out += QLatin1Char('D');
        break;
      case U'–':
        out += QLatin1Char('-');
        break;
      case U'×':
        out += QLatin1Char('x');
        break;
      default:
        out += c < 0x20 || c == 0x7F ? QLatin1Char(' ') : QLatin1Char('?');
    }
  }
  return out;
}

void appendComment(QStringList& lines, bool semicolon, const QString& text) {
  if (semicolon) {
    lines << QStringLiteral("; %1").arg(clean(text));
    return;
  }
  QString inner = clean(text);
  inner.replace(QLatin1Char('('), QLatin1Char('[')).replace(QLatin1Char(')'), QLatin1Char(']'));
  lines << QStringLiteral("(%1)").arg(inner);
}

QString postProcess(const Setup& setup, const std::vector<Operation>& ops, const std::vector<Toolpath>& paths,
                    const TopoDS_Shape& body, const QString& title) {
  const bool grbl = setup.dialect == QLatin1String("grbl");
  const bool fanuc = setup.dialect == QLatin1String("fanuc");
  const StockBox stock = stockBox(body, setup);
  const gp_Pnt zero = zeroPoint(stock, setup.origin);
  const QString changeZ = QStringLiteral("G0 Z") + number(stock.zmax + setup.toolChangeHeight - zero.Z());
  // Grbl takes every byte from 0x80 up as a realtime command, Fanuc rejects them.
  QStringList lines;
  const auto comment = [&](const QString& text) {
    if (!grbl && !fanuc) {
      appendComment(lines, false, text);
      return;
    }
    QString ascii = asciiComment(text);
    // Grbl picks "!" (feed hold) and "~" (cycle start) out of the stream even
    // inside a comment; "%" ends a Fanuc program wherever it stands.
    for (QChar& c : ascii)
      if ((grbl && (c == QLatin1Char('!') || c == QLatin1Char('~'))) || (fanuc && c == QLatin1Char('%')))
        c = QLatin1Char('?');
    appendComment(lines, grbl, ascii);
  };
  const auto spindleStop = [&] {
    if (grbl) {
      lines << QStringLiteral("M5");
    } else if (fanuc) {
      // One block holds both only with a machine parameter set.
      lines << QStringLiteral("M5") << QStringLiteral("M9");
    } else {
      lines << QStringLiteral("M5 M9");
    }
  };

  if (fanuc) lines << QStringLiteral("%") << QStringLiteral("O1000");
  comment(QStringLiteral("%1 – Tarvik CAM %2")
              .arg(title, QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
  const QString zeroName = setup.origin == 0   ? QStringLiteral("Oberseite Ecke links vorn")
                           : setup.origin == 1 ? QStringLiteral("Oberseite Mitte")
                                               : QStringLiteral("Modellursprung");
  comment(QStringLiteral("Rohteil %1 x %2 x %3 mm, Nullpunkt %4")
              .arg(number(stock.xmax - stock.xmin), number(stock.ymax - stock.ymin),
                   number(stock.zmax - stock.zmin), zeroName));
  lines << (grbl ? QStringLiteral("G21 G90 G17 G94") : QStringLiteral("G21 G90 G17 G40 G49 G80 G94"));
  const int timeAt = fanuc ? 3 : 2;

  // The moves go into one text: a program may hold millions of them.
  QString moves;
  const auto flush = [&] {
    for (const QString& l : lines) {
      moves += l;
      moves += QLatin1Char('\n');
    }
    lines.clear();
  };
  QStringList head;
  double minutes = 0;
  int lastTool = 0;
  bool hasTool = false;  // the first operation always changes, whatever its number
  qint64 lastRpm = 0;
  bool headDone = false;
  for (std::size_t i = 0; i < ops.size() && i < paths.size(); ++i) {
    const Operation& op = ops[i];
    const Toolpath& tp = paths[i];
    if (!tp.ok) continue;
    if (!headDone) {
      head = lines;
      lines.clear();
      headDone = true;
    }
    minutes += tp.minutes;
    comment(QStringLiteral("%1: %2 – %3")
                .arg(i + 1)
                .arg(op.name.isEmpty() ? operationName(op.kind) : op.name, toolLabel(op.tool)));
    const qint64 rpm = integer(op.tool.rpm);
    if (!hasTool || op.tool.no != lastTool) {
      lines << changeZ;
      spindleStop();
      if (grbl) {
        comment(QStringLiteral("Werkzeug %1 einsetzen: %2").arg(op.tool.no).arg(toolLabel(op.tool)));
        lines << QStringLiteral("M0");
      } else {
        lines << QStringLiteral("T%1 M6").arg(op.tool.no) << QStringLiteral("G43 H%1").arg(op.tool.no);
      }
      lines << QStringLiteral("S%1 M3").arg(rpm);
      if (!grbl) lines << QStringLiteral("M8");
      lastTool = op.tool.no;
      hasTool = true;
    } else if (rpm != lastRpm) {
      // The same cutter at another speed: without this it ran at the last one's.
      lines << QStringLiteral("S%1 M3").arg(rpm);
    }
    lastRpm = rpm;
    flush();

    double lx = 1e300, ly = 1e300, lz = 1e300, lf = -1;
    for (const Move& m : tp.moves) {
      const double x = m.x - zero.X(), y = m.y - zero.Y(), z = m.z - zero.Z();
      const bool wx = std::abs(x - lx) > 5e-4, wy = std::abs(y - ly) > 5e-4, wz = std::abs(z - lz) > 5e-4;
      if (!wx && !wy && !wz) continue;
      moves += m.mode == Move::Rapid ? QLatin1String("G0") : QLatin1String("G1");
      if (wx) moves += QLatin1String(" X") + number(x);
      if (wy) moves += QLatin1String(" Y") + number(y);
      if (wz) moves += QLatin1String(" Z") + number(z);
      if (m.mode != Move::Rapid && std::abs(m.feed - lf) > 1e-9) {
        moves += QLatin1String(" F") + QString::number(integer(m.feed));
        lf = m.feed;
      }
      moves += QLatin1Char('\n');
      lx = x;
      ly = y;
      lz = z;
    }
  }
  if (!headDone) {
    head = lines;
    lines.clear();
  }
  lines << changeZ;
  spindleStop();
  lines << QStringLiteral("M30");
  if (fanuc) lines << QStringLiteral("%");
  flush();

  comment(QStringLiteral("Geschätzte Laufzeit %1 min").arg(minutes, 0, 'f', 1));
  head.insert(timeAt, lines.takeLast());
  return head.join(QLatin1Char('\n')) + QLatin1Char('\n') + moves;
}

}  // namespace tvk::cam
