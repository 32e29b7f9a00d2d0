// Colours that stay the same in every theme: printed paper, which stays
// white with black ink (drawing sheets, their exports and reports), and the
// near-white of fully determined sketch geometry.
#pragma once

#include <QColor>

namespace tvk::app {

struct Paper {
  static inline const QColor sheet{255, 255, 255};
  static inline const QColor ink{0, 0, 0};
  static inline const QColor hiddenInk{40, 40, 40};  // hidden edges
  static inline const QColor labelInk{70, 70, 70};   // view labels under the views
  static inline const QColor selected{0, 120, 200};  // the selection, on screen only
  static inline const QColor shadow{0, 0, 0, 120};   // the sheet's shadow on the canvas
  static inline const QColor tableHeader{230, 233, 240};
  static inline const QColor tableGrid{150, 150, 150};
  static inline const QColor tableStripe{246, 247, 250};  // every second row
  // Dimensions that no longer measure their view, on every output.
  static inline const QColor outdated{220, 100, 0};
};

inline const QColor kSketchDetermined{0xF2, 0xF6, 0xFF};

}  // namespace tvk::app
