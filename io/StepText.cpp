#include "io/StepText.h"

#include "io/AtomicFile.h"

#include <QFile>

#include <algorithm>
#include <string>

namespace tvk::io {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendHex(QByteArray& out, char32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The code point of the UTF-8 sequence at i and its length; 0 for a byte
// that starts no valid sequence.
int decodeUtf8(const QByteArray& s, qsizetype i, char32_t& code) {
  const auto byte = [&s](qsizetype k) { return static_cast<unsigned char>(s.at(k)); };
  const unsigned char lead = byte(i);
  int length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are no characters.
  static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QByteArray escapeStepLine(const QByteArray& line, bool& inString) {
  QByteArray out;
  out.reserve(line.size());
  for (qsizetype i = 0; i < line.size();) {
    const char c = line.at(i);
    if (c == '\'') {
      // A doubled quote inside a string is a quote character, not its end.
      if (inString && i + 1 < line.size() && line.at(i + 1) == '\'') {
        out += "''";
        i += 2;
        continue;
      }
      inString = !inString;
      out += c;
      ++i;
      continue;
    }
    char32_t code = 0;
    const int length = inString && static_cast<unsigned char>(c) >= 0x80 ? decodeUtf8(line, i, code) : 0;
    if (length == 0) {
      out += c;
      ++i;
      continue;
    }
    // A run of characters beyond ASCII as one directive: UTF-16 code units
    // while all lie in the basic plane, else whole code points.
    std::u32string run;
    for (int n = length; n > 0; n = i < line.size() ? decodeUtf8(line, i, code) : 0) {
      run += code;
      i += n;
      if (i >= line.size() || static_cast<unsigned char>(line.at(i)) < 0x80) break;
    }
    const bool basic = std::all_of(run.begin(), run.end(), [](char32_t u) { return u <= 0xFFFF; });
    out += basic ? "\\X2\\" : "\\X4\\";
    for (char32_t u : run) appendHex(out, u, basic ? 4 : 8);
    out += "\\X0\\";
  }
  return out;
}

bool escapeStepFile(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // Most files name their bodies in ASCII: one pass to look, no rewrite.
  bool ascii = true;
  while (ascii && !in.atEnd()) {
    const QByteArray block = in.read(1 << 20);
    ascii =
        std::all_of(block.begin(), block.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (block.isEmpty() && !in.atEnd()) return false;
  }
  if (ascii) return true;
  if (!in.seek(0)) return false;
  AtomicFile out(path);
  if (!out.open()) return false;
  bool inString = false;
  while (!in.atEnd()) {
    const QByteArray line = in.readLine();
    if (!out.write(escapeStepLine(line, inString))) return false;
  }
  in.close();
  return out.commit();
}

QString wideTextFault(const QString& path, const char* format) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(64);
  const auto starts = [&](const char* bytes, int size) { return head.startsWith(QByteArray(bytes, size)); };
  QString encoding;
  if (starts("\xFF\xFE\x00\x00", 4) || starts("\x00\x00\xFE\xFF", 4)) {
    encoding = QStringLiteral("UTF-32");
  } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    encoding = QStringLiteral("UTF-16");
  } else if (head.size() >= 16) {
    // Without a mark: ASCII text in wide code units has its zero bytes in fixed places.
    int zerosAtEven = 0, zerosAtOdd = 0;
    for (qsizetype i = 0; i + 1 < head.size(); i += 2) {
      zerosAtEven += head[i] == '\0';
      zerosAtOdd += head[i + 1] == '\0';
    }
    const int pairs = int(head.size() / 2);
    if (zerosAtEven + zerosAtOdd >= pairs * 3 / 2)
      encoding = QStringLiteral("UTF-32");
    else if (zerosAtEven == pairs || zerosAtOdd == pairs)
      encoding = QStringLiteral("UTF-16");
  }
  if (encoding.isEmpty()) return {};
  return QStringLiteral(
             "Die %1-Datei ist als %2 gespeichert; %1-Dateien sind ASCII-Text – bitte als ASCII "
             "oder UTF-8 speichern")
      .arg(QLatin1String(format), encoding);
}

}  // namespace tvk::io
