// A reader of the G-code subset the milling tests expect, written apart from
// the post-processor: lines, "( )" and ";" comments, "%" and "O" lines, the
// words G0 G1 G17 G21 G40 G43 G49 G80 G90 G94, M0 M3 M5 M6 M8 M9 M30 and
// S F T H X Y Z with their modal state. Anything else is an error naming the line.
#pragma once

#include <string>
#include <vector>

namespace tvk::test {

struct GcodeMove {
  bool rapid = false;
  double x = 0, y = 0, z = 0;  // program coordinates; NaN for an axis never named yet
  bool hasF = false;           // the line itself carried an F word
  double feed = 0;             // modal feed in mm/min
  double spindle = 0;          // modal S word; 0 while the spindle is off
  int tool = -1;               // tool in the spindle (T of the last M6), −1 before any
  int h = -1;                  // tool length offset of the last G43 H
  int line = 0;                // 1-based
};

struct GcodeProgram {
  std::vector<GcodeMove> moves;
  std::vector<std::string> comments;  // their text, without "( )" or "; "
  int stops = 0;                      // M0
  int changes = 0;                    // M6
  std::string error;                  // empty when the whole program was read
};

GcodeProgram readGcode(const std::string& text);

}  // namespace tvk::test
