#include "sim/CalculixResults.h"

#include <QFile>

#include <cmath>

namespace tvk::sim {
namespace {

// CalculiX writes lines of at most about 90 characters; a longer one is not
// its output.
constexpr qint64 kMaxLine = 4096;
// More modes than anyone asks for; further blocks of a damaged file are not kept.
constexpr std::size_t kMaxModes = 1000;

const QString kIncomplete = QStringLiteral("Die Ergebnisdatei ist unvollständig");

enum class Block { None, Other, Disp, Stress, Temp, Flux };

Block blockOf(const QByteArray& line) {
  QByteArray name = line.mid(3).trimmed();
  const qsizetype space = name.indexOf(' ');
  if (space >= 0) name.truncate(space);
  if (name == "DISP") return Block::Disp;
  if (name == "STRESS") return Block::Stress;
  if (name == "NDTEMP") return Block::Temp;
  if (name == "FLUX") return Block::Flux;
  return Block::Other;
}

// Reads one line into `line` (without its end); false at the end of the file
// or when the line is longer than the limit (`tooLong` is then set).
bool nextLine(QFile& file, QByteArray& line, bool& tooLong) {
  line = file.readLine(kMaxLine);
  if (line.isEmpty()) return false;
  if (!line.endsWith('\n') && !file.atEnd()) {
    tooLong = true;
    return false;
  }
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return true;
}

// The frequencies of the eigenvalue table, in file order.
void readFrequencies(const QString& datPath, std::vector<double>& frequencies, bool& tooLong) {
  QFile file(datPath);
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray line;
  bool inTable = false;
  while (nextLine(file, line, tooLong)) {
    if (!inTable) {
      inTable = line.contains("E I G E N V A L U E   O U T P U T");
      continue;
    }
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (line.trimmed().isEmpty()) {
      if (!frequencies.empty()) return;
      continue;
    }
    if (parts.size() < 4) continue;
    bool isMode = false, isNumber = false;
    parts[0].toLongLong(&isMode);
    const double f = parts[3].toDouble(&isNumber);
    if (isMode && isNumber && frequencies.size() < kMaxModes) frequencies.push_back(f);
  }
}

}  // namespace

double frdValue(const QByteArray& line, int column) {
  const qsizetype start = 13 + 12 * static_cast<qsizetype>(column);
  if (column < 0 || line.size() <= start) return 0;
  bool ok = false;
  const double v = line.mid(start, 12).trimmed().toDouble(&ok);
  return ok ? v : 0;
}

bool readCalculixResults(const QString& frdPath, const QString& datPath, Result& result) {
  auto fail = [&](const QString& text) {
    result.message = text;
    return false;
  };
  QFile file(frdPath);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Ergebnisdatei fehlt"));

  const std::size_t N = result.mesh.nodes.size();
  const bool modal = result.type == Study::Modal;
  std::vector<std::array<double, 6>> stress;
  std::vector<Vec3>* vectorField = nullptr;  // DISP, FLUX or the newest mode shape
  Block current = Block::None;
  bool skipMode = false;

  QByteArray line;
  bool tooLong = false;
  while (nextLine(file, line, tooLong)) {
    if (line.startsWith(" -4")) {
      current = blockOf(line);
      skipMode = false;
      switch (current) {
        case Block::Disp:
          if (modal) {
            if (result.modeShapes.size() >= kMaxModes) {
              skipMode = true;
              break;
            }
            result.modeShapes.emplace_back(N);
            vectorField = &result.modeShapes.back();
          } else {
            result.displacement.assign(N, Vec3{});
            vectorField = &result.displacement;
          }
          break;
        case Block::Flux:
          result.heatFlux.assign(N, Vec3{});
          vectorField = &result.heatFlux;
          break;
        case Block::Stress:
          stress.assign(N, {});
          break;
        case Block::Temp:
          result.temperature.assign(N, 0.0);
          break;
        default:
          break;
      }
    } else if (line.startsWith(" -1") && current != Block::None) {
      if (current == Block::Other || skipMode) continue;
      bool ok = false;
      const long long n = line.mid(3, 10).trimmed().toLongLong(&ok);
      if (!ok || n < 1 || static_cast<unsigned long long>(n) > N) continue;
      const std::size_t i = static_cast<std::size_t>(n - 1);
      switch (current) {
        case Block::Disp:
        case Block::Flux: {
          const double k = current == Block::Flux ? 1000 : 1;
          (*vectorField)[i] = {k * frdValue(line, 0), k * frdValue(line, 1), k * frdValue(line, 2)};
          break;
        }
        case Block::Stress:
          for (int c = 0; c < 6; ++c) stress[i][c] = frdValue(line, c);
          break;
        case Block::Temp:
          result.temperature[i] = frdValue(line, 0);
          break;
        default:
          break;
      }
    } else if (line.startsWith(" -3")) {
      current = Block::None;
    }
  }
  // A used block without its end line, or a line no CalculiX writes: the
  // file was cut off (a full disk, a killed run), and the nodes it lost
  // would show as zeros.
  if (tooLong || (current != Block::None && current != Block::Other)) return fail(kIncomplete);

  if (!stress.empty()) {
    result.vonMises.resize(N);
    for (std::size_t i = 0; i < N; ++i) {
      const auto& s = stress[i];
      result.vonMises[i] = std::sqrt(
          ((s[0] - s[1]) * (s[0] - s[1]) + (s[1] - s[2]) * (s[1] - s[2]) + (s[2] - s[0]) * (s[2] - s[0])) /
              2 +
          3 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
    }
  }
  if (modal) {
    bool datTooLong = false;
    readFrequencies(datPath, result.frequencies, datTooLong);
    if (datTooLong) return fail(kIncomplete);
  }
  if (result.displacement.empty() && result.temperature.empty() && result.modeShapes.empty())
    return fail(QStringLiteral("Die Ergebnisdatei enthält keine Werte"));
  if (modal && result.frequencies.empty())
    return fail(QStringLiteral("Die Ergebnisdatei enthält keine Eigenfrequenzen"));
  return true;
}

}  // namespace tvk::sim
