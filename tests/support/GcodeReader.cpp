#include "tests/support/GcodeReader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tvk::test {

namespace {

bool isWhole(double v, int n) {
  return std::abs(v - n) < 1e-12;
}

// A number as a control reads it: with a point under any locale of the
// process (strtod would stop at it under a German one). Leading blanks and a
// plus sign are allowed; *after is from where nothing was read.
double readNumber(const char* from, const char** after) {
  const char* at = from;
  while (std::isspace(static_cast<unsigned char>(*at))) ++at;
  if (*at == '+' && at[1] != '-') ++at;
  double v = 0;
  const auto [end, error] = std::from_chars(at, at + std::strlen(at), v);
  *after = error == std::errc() ? end : from;
  return error == std::errc() ? v : 0;
}

}  // namespace

GcodeProgram readGcode(const std::string& text) {
  GcodeProgram prog;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double x = nan, y = nan, z = nan, feed = 0, s = 0;
  int motion = -1, tool = -1, pending = -1, h = -1;
  bool spindleOn = false, hasPending = false;
  std::size_t start = 0;
  int lineNo = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    const auto fail = [&](const std::string& why) {
      prog.error = "line " + std::to_string(lineNo) + ": " + why;
    };
    // Comments out first.
    std::string code;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ';') {
        std::size_t from = i + 1;
        if (from < line.size() && line[from] == ' ') ++from;
        prog.comments.push_back(line.substr(from));
        break;
      }
      if (line[i] == '(') {
        const std::size_t close = line.find(')', i);
        if (close == std::string::npos) return fail("comment not closed"), prog;
        prog.comments.push_back(line.substr(i + 1, close - i - 1));
        i = close;
        continue;
      }
      code += line[i];
    }
    std::size_t p = 0;
    const auto skipBlanks = [&] {
      while (p < code.size() && (code[p] == ' ' || code[p] == '\t' || code[p] == '\r')) ++p;
    };
    skipBlanks();
    if (p == code.size()) {
      if (end == text.size()) break;
      continue;
    }
    if (code[p] == '%') {
      ++p;
      skipBlanks();
      if (p != code.size()) return fail("text after %"), prog;
      continue;
    }
    if (code[p] == 'O') {
      const char* from = code.c_str() + p + 1;
      char* after = nullptr;
      std::strtol(from, &after, 10);
      p = static_cast<std::size_t>(after - code.c_str());
      skipBlanks();
      if (after == from || p != code.size()) return fail("bad program number"), prog;
      continue;
    }
    bool moved = false, hasF = false;
    double nx = x, ny = y, nz = z;
    while (p < code.size()) {
      const char letter = code[p++];
      const char* from = code.c_str() + p;
      const char* after = nullptr;
      const double v = readNumber(from, &after);
      if (after == from || !std::isfinite(v))
        return fail(std::string("word ") + letter + " without a number"), prog;
      const std::string word = letter + std::string(from, static_cast<std::size_t>(after - from));
      p = static_cast<std::size_t>(after - code.c_str());
      skipBlanks();
      switch (letter) {
        case 'G':
          if (isWhole(v, 0) || isWhole(v, 1)) {
            motion = static_cast<int>(v);
          } else if (!(isWhole(v, 17) || isWhole(v, 21) || isWhole(v, 40) || isWhole(v, 43) ||
                       isWhole(v, 49) || isWhole(v, 80) || isWhole(v, 90) || isWhole(v, 94))) {
            return fail("unknown word " + word), prog;
          }
          break;
        case 'M':
          if (isWhole(v, 3)) {
            spindleOn = true;
          } else if (isWhole(v, 5) || isWhole(v, 30)) {
            spindleOn = false;
          } else if (isWhole(v, 6)) {
            if (!hasPending) return fail("M6 without T"), prog;
            tool = pending;
            ++prog.changes;
          } else if (isWhole(v, 0)) {
            ++prog.stops;
          } else if (!(isWhole(v, 8) || isWhole(v, 9))) {
            return fail("unknown word " + word), prog;
          }
          break;
        case 'S':
          s = v;
          break;
        case 'F':
          feed = v;
          hasF = true;
          break;
        case 'T':
          pending = static_cast<int>(v);
          hasPending = true;
          break;
        case 'H':
          h = static_cast<int>(v);
          break;
        case 'X':
          nx = v, moved = true;
          break;
        case 'Y':
          ny = v, moved = true;
          break;
        case 'Z':
          nz = v, moved = true;
          break;
        default:
          return fail("unknown word " + word), prog;
      }
    }
    if (moved) {
      if (motion < 0) return fail("move without G0 or G1"), prog;
      x = nx, y = ny, z = nz;
      GcodeMove m;
      m.rapid = motion == 0;
      m.x = x, m.y = y, m.z = z;
      m.hasF = hasF;
      m.feed = feed;
      m.spindle = spindleOn ? s : 0;
      m.tool = tool;
      m.h = h;
      m.line = lineNo;
      prog.moves.push_back(m);
    }
    if (end == text.size()) break;
  }
  return prog;
}

}  // namespace tvk::test
