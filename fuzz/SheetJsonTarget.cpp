// A drawing sheet as the part file keeps it: read, written and read again,
// which must give the same sheet, then every text and row derived from it.
#include "fuzz/FuzzInput.h"

#include "drawing/DimensionText.h"
#include "drawing/InspectionPlan.h"
#include "drawing/Sheet.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QJsonDocument json = QJsonDocument::fromJson(tvk::fuzz::bytesOf(data, size));
  if (!json.isObject()) return 0;
  const tvk::drawing::Sheet sheet = tvk::drawing::sheetFromJson(json.object());
  const QJsonObject written = tvk::drawing::sheetToJson(sheet);
  if (tvk::drawing::sheetToJson(tvk::drawing::sheetFromJson(written)) != written) std::abort();
  for (const tvk::drawing::Dim& dim : sheet.dims)
    (void)tvk::drawing::dimensionText(dim, sheet.style).singleLine();
  (void)tvk::drawing::inspectionPlan(sheet);
  return 0;
}
