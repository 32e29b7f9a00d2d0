/*
 * Builds a thread callout by appending suffixes to the thread's own label; a through thread
 * returns early, so its length goes unused.
 */
#include "model/builders/HoleLabel.h"

#include "model/ThreadTable.h"
#include "model/builders/ShapeTools.h"

namespace tvk::model {

QString holeLabel(const ThreadSize& row, double length, bool through, bool leftHand) {
  QString label = threadLabel(row);
  if (leftHand) label += QStringLiteral("-LH");
  if (through) return label + QStringLiteral(" – durchgehend");
  return label + QStringLiteral(" – ") + formatValueComma(length, 2) + QStringLiteral(" tief");
}

}  // namespace tvk::model
