#include "io/NumberRange.h"

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <string>

namespace tvk::io {
namespace {

constexpr qint64 kChunk = 1 << 20;
// No number of a sound file comes near this many characters.
constexpr std::size_t kMaxNumberChars = 1024;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isTokenChar(char c) {
  return isDigit(c) || c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Whether a run of number characters, if it is a number with an exponent,
// stays finite.
bool tokenFinite(std::string& token) {
  for (std::size_t i = 1; i + 1 < token.size(); ++i) {
    const char c = token[i];
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') continue;
    if (!isDigit(token[i - 1]) && token[i - 1] != '.') continue;
    const std::size_t next = (token[i + 1] == '+' || token[i + 1] == '-') ? i + 2 : i + 1;
    if (next >= token.size() || !isDigit(token[next])) continue;
    if (token.size() > kMaxNumberChars) return false;
    token[i] = 'E';
    return std::isfinite(std::strtod(token.c_str(), nullptr));
  }
  return true;
}

}  // namespace

bool exponentsFinite(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  std::string token;
  for (;;) {
    const QByteArray chunk = file.read(kChunk);
    for (const char c : chunk) {
      if (isTokenChar(c)) {
        // Longer runs are judged by their first characters and their length.
        if (token.size() <= kMaxNumberChars) token.push_back(c);
        continue;
      }
      if (!token.empty() && !tokenFinite(token)) return false;
      token.clear();
    }
    if (chunk.isEmpty()) return token.empty() || tokenFinite(token);
  }
}

}  // namespace tvk::io
