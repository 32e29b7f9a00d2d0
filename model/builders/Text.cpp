// Text: a line of letters from a DejaVu outline font, extruded and embossed
// onto the bodies, engraved into them or made a body of its own.
#include <Font_FontMgr.hxx>
#include <Font_SystemFont.hxx>
#include <NCollection_String.hxx>
#include <StdPrs_BRepFont.hxx>
#include <StdPrs_BRepTextBuilder.hxx>
#include <TopoDS_Shape.hxx>
#include <cmath>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/Primitives.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

// Longer texts would only keep the recompute busy; no label needs more.
constexpr int kMaxCharacters = 500;
// Capital height of the DejaVu faces as a share of the font size: the letter
// height the user gives is the height of the capitals.
constexpr double kCapitalShare = 0.73;
// Embossed letters reach a little into the body so that they fuse with it;
// engraved ones start a little above it so that the cut leaves no skin.
constexpr double kEmbossOverlap = 0.02;
constexpr double kEngraveOverlap = 0.05;

QString familyOf(const QString& font) {
  if (font == QLatin1String("mono")) return QStringLiteral("DejaVu Sans Mono");
  if (font == QLatin1String("serif")) return QStringLiteral("DejaVu Serif");
  return QStringLiteral("DejaVu Sans");
}

// Where the DejaVu fonts are installed when the font manager cannot say.
QString fallbackFile(const QString& family, bool bold) {
  QString file = QStringLiteral("DejaVuSans");
  if (family.contains(QLatin1String("Mono")))
    file = QStringLiteral("DejaVuSansMono");
  else if (family.contains(QLatin1String("Serif")))
    file = QStringLiteral("DejaVuSerif");
  return QStringLiteral("/usr/share/fonts/truetype/dejavu/") + file + (bold ? "-Bold.ttf" : ".ttf");
}

QString fontFile(const QString& family, bool bold) {
  Font_FontAspect aspect = bold ? Font_FontAspect_Bold : Font_FontAspect_Regular;
  const Handle(Font_SystemFont) found = Font_FontMgr::GetInstance()->FindFont(
      TCollection_AsciiString(family.toUtf8().constData()), Font_StrictLevel_Any, aspect, Standard_False);
  if (!found.IsNull() && found->HasFontAspect(aspect) && !found->FontPath(aspect).IsEmpty())
    return QString::fromUtf8(found->FontPath(aspect).ToCString());
  return fallbackFile(family, bold);
}

}  // namespace

void execText(ExecContext& ctx) {
  const QString text = ctx.text(QStringLiteral("text")).trimmed();
  if (text.isEmpty()) throw FeatureError("Text eingeben");
  if (text.size() > kMaxCharacters) throw FeatureError("Text zu lang (höchstens 500 Zeichen)");
  const double height = ctx.number(QStringLiteral("height"));
  const double depth = ctx.number(QStringLiteral("depth"));
  if (!(height > 0) || !(depth > 0)) throw FeatureError("Schrifthöhe und Tiefe müssen größer als 0 sein");

  gp_Ax3 pen = planeParam(ctx);
  const double angle = ctx.angle(QStringLiteral("angle"));
  if (std::abs(angle) > 1e-9) pen.Rotate(gp_Ax1(pen.Location(), pen.Direction()), toRadians(angle));
  const gp_Dir normal = pen.Direction();

  const QString path = fontFile(familyOf(ctx.text(QStringLiteral("font"))), ctx.flag(QStringLiteral("bold")));
  StdPrs_BRepFont font;
  if (!font.Init(NCollection_String(path.toUtf8().constData()), height / kCapitalShare, 0))
    throw FeatureError(QStringLiteral("Schriftart nicht gefunden: %1").arg(path).toStdString());

  const QString align = ctx.text(QStringLiteral("align"));
  const Graphic3d_HorizontalTextAlignment horizontal = align == QLatin1String("left") ? Graphic3d_HTA_LEFT
                                                       : align == QLatin1String("right")
                                                           ? Graphic3d_HTA_RIGHT
                                                           : Graphic3d_HTA_CENTER;
  StdPrs_BRepTextBuilder builder;
  const TopoDS_Shape letters = builder.Perform(font, NCollection_String(text.toUtf8().constData()), pen,
                                               horizontal, Graphic3d_VTA_CENTER);
  if (letters.IsNull()) throw FeatureError("Text konnte nicht in Kurven umgewandelt werden");

  const QString op = ctx.text(QStringLiteral("op"));
  const gp_Vec d = gp_Vec(ctx.flag(QStringLiteral("flip")) ? normal.Reversed() : normal);
  const TopoDS_Shape solid =
      op == QLatin1String("cut")
          ? makePrism(translateShape(letters, d * kEngraveOverlap), d * -(depth + kEngraveOverlap))
          : makePrism(translateShape(letters, d * -kEmbossOverlap), d * (depth + kEmbossOverlap));
  combineWithBodies(ctx, solid, op, bodyIdList(ctx, QStringLiteral("targets")));
}

}  // namespace tvk::model
