#include "app/analysis/AnalysisPanelWidget.h"

#include "app/analysis/GuardedEvaluation.h"
#include "app/panel/SidePanelRows.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/LongWorkProgress.h"
#include "app/shell/WindowContext.h"
#include "app/theme/Theme.h"
#include "app/view/ColorRamp.h"
#include "app/view/FieldOverlay.h"
#include "app/view/Scene.h"
#include "app/view/SimLegend.h"
#include "drawing/NumberFormat.h"
#include "io/Import.h"
#include "io/MeshFaces.h"
#include "model/ComponentLoader.h"
#include "model/Document.h"
#include "model/LongWork.h"
#include "model/analysis/SurfaceFields.h"

#include <AIS_Shape.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <Prs3d_Drawer.hxx>
#include <Prs3d_LineAspect.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

constexpr int kPanelWidth = 340;

enum Mode { Wall = 0, Draft = 1, Distance = 2, Compare = 3, Print = 4 };

struct ModeRow {
  const char* text;
  const char* limitLabel;
  const char* suffix;
  double limit;
  const char* directionLabel;
};

const ModeRow kModes[] = {
    {"Wandstärke", "Mindestwandstärke", " mm", 1.5, nullptr},
    {"Entformbarkeit (Formschräge)", "Mindest-Formschräge", " °", 1, "Entformrichtung"},
    {"Abstand zwischen Körpern", nullptr, nullptr, 0, nullptr},
    {"Versionsvergleich", nullptr, nullptr, 0, nullptr},
    {"3D-Druck-Prüfung", "Überhang ohne Stützen bis", " °", 45, "Aufbaurichtung"},
};

struct DirectionRow {
  const char* text;
  double x, y, z;
};

const DirectionRow kDirections[] = {
    {"+Z (nach oben)", 0, 0, 1},
    {"−Z", 0, 0, -1},
    {"+X", 1, 0, 0},
    {"−X", -1, 0, 0},
    {"+Y", 0, 1, 0},
    {"−Y", 0, -1, 0},
};

// A print-check value of −100 marks a triangle on the bed.
constexpr double kBedMark = -99;
// Distances below this count as touching; lines are drawn above kLineMin.
constexpr double kTouching = 1e-6;
constexpr double kLineMin = 1e-9;

QString f(double value, int decimals) {
  return drawing::formatNumber(value, decimals);
}

QColor rgb(int r, int g, int b) {
  return QColor(r, g, b);
}

// Area and value of every triangle; a triangle's nodes share its value.
template <class Visit>
void forTriangles(const model::MeshField& field, Visit visit) {
  for (const auto& t : field.triangles) {
    const gp_Pnt& a = field.nodes[t[0]];
    const gp_Vec ab(a, field.nodes[t[1]]);
    const gp_Vec ac(a, field.nodes[t[2]]);
    visit(ab.Crossed(ac).Magnitude() / 2, field.values[t[0]]);
  }
}

double percent(double part, double total) {
  return part * 100 / std::max(1e-12, total);
}

Handle(AIS_Shape) colouredShape(const TopoDS_Shape& shape, double r, double g, double b) {
  Handle(AIS_Shape) object = new AIS_Shape(shape);
  object->SetColor(Quantity_Color(r, g, b, Quantity_TOC_sRGB));
  return object;
}

}  // namespace

AnalysisEngines modelAnalysisEngines() {
  return {.wall = &model::wallThickness,
          .draft = &model::draftAnalysis,
          .distance = &model::minimumDistance,
          .compare = &model::compareVersions,
          .print = &model::printCheck};
}

QString directionName(const gp_Dir& d) {
  if (d.Z() > 0.99) return QStringLiteral("+Z");
  if (d.Z() < -0.99) return QStringLiteral("−Z");
  if (d.X() > 0.99) return QStringLiteral("+X");
  if (d.X() < -0.99) return QStringLiteral("−X");
  if (d.Y() > 0.99) return QStringLiteral("+Y");
  return QStringLiteral("−Y");
}

// The wait cursor of one evaluation, taken back once: at the latest when the
// evaluation ends, also by an exception.
class AnalysisPanelWidget::Cursor {
 public:
  Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Cursor() { restore(); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  void restore() {
    if (!held_) return;
    held_ = false;
    QApplication::restoreOverrideCursor();
  }

 private:
  bool held_ = true;
};

AnalysisPanelWidget::AnalysisPanelWidget(WindowContext& context, QWidget* parent)
    : AnalysisPanel(QStringLiteral("Analyse"), parent),
      overlay(context.scene(), context.viewer()),
      context_(context) {
  setObjectName(QStringLiteral("CommandPanel"));
  setFixedWidth(kPanelWidth);
  column->setContentsMargins(0, 0, 0, 12);
  const Theme& theme = Theme::instance();
  if (auto* header = qobject_cast<QHBoxLayout*>(column->itemAt(0)->layout())) {
    auto* icon = new QLabel;
    icon->setPixmap(theme.iconPixmap(QStringLiteral("analysis"), 22, theme.accent));
    header->insertWidget(0, icon);
  }
  // The close button empties the view before the window hears of it.
  connect(this, &SidePanel::closed, this, &AnalysisPanelWidget::clearOverlay);
  // The options, the button and the result scroll together: a long result
  // (the print check's) on a low window no longer squeezes the fields.
  QVBoxLayout* rows = scrollingRows(*this);

  auto* options = new QWidget;
  form = new QFormLayout(options);
  form->setContentsMargins(14, 12, 14, 6);
  form->setVerticalSpacing(9);
  // Labels above their fields: beside them, the longest ("Überhang ohne
  // Stützen bis") left the choices too narrow for their German texts.
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  modeBox = new QComboBox;
  for (const ModeRow& m : kModes) modeBox->addItem(QString::fromUtf8(m.text));
  bodyBox = new QComboBox;
  secondBodyBox = new QComboBox;
  secondBodyLabel = new QLabel(QStringLiteral("Zweiter Körper"));
  limitSpin = new QDoubleSpinBox;
  limitSpin->setDecimals(2);
  limitSpin->setRange(0, 1000);
  limitLabel = new QLabel;
  directionBox = new QComboBox;
  for (const DirectionRow& d : kDirections) directionBox->addItem(QString::fromUtf8(d.text));
  directionLabel = new QLabel(QStringLiteral("Richtung"));
  compareRow = new QWidget;
  auto* compareLayout = new QHBoxLayout(compareRow);
  compareLayout->setContentsMargins(0, 0, 0, 0);
  compareEdit = new QLineEdit;
  compareEdit->setPlaceholderText(QStringLiteral("Ältere Version (.tvpart, STEP, …)"));
  compareLayout->addWidget(compareEdit, 1);
  auto* choose = new QPushButton;
  choose->setIcon(theme.icon(QStringLiteral("open")));
  choose->setToolTip(QStringLiteral("Datei wählen"));
  choose->setFixedWidth(34);
  connect(choose, &QPushButton::clicked, this, &AnalysisPanelWidget::chooseCompareFile);
  compareLayout->addWidget(choose);
  form->addRow(QStringLiteral("Analyse"), modeBox);
  form->addRow(QStringLiteral("Körper"), bodyBox);
  form->addRow(secondBodyLabel, secondBodyBox);
  form->addRow(limitLabel, limitSpin);
  form->addRow(directionLabel, directionBox);
  form->addRow(QStringLiteral("Vergleichen mit"), compareRow);
  rows->addWidget(options);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(14, 0, 14, 0);
  auto* run = new QPushButton(QStringLiteral("Auswerten"));
  run->setObjectName(QStringLiteral("Primary"));
  connect(run, &QPushButton::clicked, this, &AnalysisPanelWidget::evaluate);
  buttonRow->addWidget(run);
  rows->addLayout(buttonRow);

  resultLabel = new QLabel;
  resultLabel->setTextFormat(Qt::RichText);
  resultLabel->setWordWrap(true);
  resultLabel->setContentsMargins(14, 8, 14, 0);
  rows->addWidget(resultLabel);
  rows->addStretch(1);

  legend = new SimLegend(parent);

  connect(modeBox, &QComboBox::currentIndexChanged, this, [this] {
    clearOverlay();
    updateOptions();
  });

  const model::Document& document = context_.document()->document();
  for (const auto& [id, body] : document.finalState.bodies) {
    bodyBox->addItem(document.bodyName(id), id);
    secondBodyBox->addItem(document.bodyName(id), id);
  }
  if (secondBodyBox->count() >= 2) secondBodyBox->setCurrentIndex(1);
  for (const Pick& pick : context_.scene()->selection()) {
    if (pick.kind != Pick::Body && pick.kind != Pick::Face) continue;
    bodyBox->setCurrentIndex(std::max(0, bodyBox->findData(pick.id)));
    break;
  }
  updateOptions();
}

AnalysisPanelWidget::~AnalysisPanelWidget() {
  clearOverlay();
  delete legend;
}

void AnalysisPanelWidget::setMode(int mode) {
  modeBox->setCurrentIndex(mode);
}

void AnalysisPanelWidget::setCompareFile(const QString& path) {
  compareEdit->setText(path);
}

void AnalysisPanelWidget::updateOptions() {
  const int m = modeBox->currentIndex();
  form->setRowVisible(secondBodyBox, m == Distance);
  form->setRowVisible(limitSpin, m == Wall || m == Draft || m == Print);
  form->setRowVisible(directionBox, m == Draft || m == Print);
  form->setRowVisible(compareRow, m == Compare);
  if (m >= 0 && m < int(std::size(kModes)) && kModes[m].limitLabel) {
    limitLabel->setText(QString::fromUtf8(kModes[m].limitLabel));
    limitSpin->setSuffix(QString::fromUtf8(kModes[m].suffix));
    limitSpin->setValue(kModes[m].limit);
    if (kModes[m].directionLabel) directionLabel->setText(QString::fromUtf8(kModes[m].directionLabel));
  }
  resultLabel->clear();
}

void AnalysisPanelWidget::clearOverlay() {
  overlay.clear();
  if (legend) legend->hide();
}

void AnalysisPanelWidget::placeInViewer() {
  if (legend) legend->place();
}

void AnalysisPanelWidget::chooseCompareFile() {
  const QString start = context_.settings().value(QStringLiteral("lastDir"), QDir::homePath()).toString();
  const QString path =
      platform::openFileName(this, QStringLiteral("Vergleichsversion"), start, io::importFilter());
  if (!path.isEmpty()) compareEdit->setText(path);
}

gp_Dir AnalysisPanelWidget::chosenDirection() const {
  const DirectionRow& d = kDirections[std::clamp(directionBox->currentIndex(), 0, 5)];
  return gp_Dir(d.x, d.y, d.z);
}

void AnalysisPanelWidget::fail(const QString& shown, const QString& reason) {
  resultLabel->setText(shown);
  failure_ = reason.isNull() ? shown : reason;
}

void AnalysisPanelWidget::evaluate() {
  failure_.clear();
  clearOverlay();
  const auto& bodies = context_.document()->document().finalState.bodies;
  const auto body = bodies.find(bodyBox->currentData().toInt());
  if (bodyBox->currentIndex() < 0 || body == bodies.end()) {
    fail(QStringLiteral("Kein Körper gewählt."));
    return;
  }
  const TopoDS_Shape& shape = body->second.shape;
  if (const QString refusal = meshRefusal(body->first); !refusal.isEmpty()) {
    fail(errorHtml(refusal), refusal);
    return;
  }
  QString failure;
  QString reason;
  bool done = false;
  {
    Cursor cursor;
    done = runGuarded(
        [&] {
          Bnd_Box box;
          BRepBndLib::Add(shape, box, true);
          const double size = box.IsVoid() ? 0 : std::sqrt(box.SquareExtent());
          switch (modeBox->currentIndex()) {
            case Wall:
              evaluateWall(shape, size, cursor);
              break;
            case Draft:
              evaluateDraft(shape, size, cursor);
              break;
            case Distance:
              evaluateDistance(shape, cursor);
              break;
            case Compare:
              evaluateCompare(shape, cursor);
              break;
            case Print:
              evaluatePrint(shape, size, cursor);
              break;
            default:
              break;
          }
        },
        failure, &reason);
  }
  if (done) return;
  // A half-shown result would pass for the whole one.
  clearOverlay();
  fail(failure, reason);
}

QString AnalysisPanelWidget::meshRefusal(int bodyId) const {
  const model::Document& document = context_.document()->document();
  const auto body = document.finalState.bodies.find(bodyId);
  if (body == document.finalState.bodies.end()) return {};
  return io::exactFacesRefusal(body->second.shape, document.bodyName(bodyId), QStringLiteral("eine Analyse"));
}

namespace {

// The window's progress dialog, under the one text of every analysis.
model::LongWorkAnswer analysisProgress(QWidget* window) {
  return [answer = longWorkProgress(window)](const QString&, int percent) {
    return answer(QStringLiteral("Analyse läuft …"), percent);
  };
}

}  // namespace

bool AnalysisPanelWidget::runLongWork(const std::function<void()>& engine, const model::MeshField& field,
                                      Cursor& cursor) {
  const std::uint64_t stops = model::longWorkStops();
  {
    model::LongWorkScope scope(analysisProgress(context_.parent()));
    engine();
  }
  cursor.restore();
  // Work the user stopped shows as such, not as an empty result.
  if (model::longWorkStops() != stops) {
    fail(QStringLiteral("Auswertung abgebrochen."));
    return false;
  }
  if (field.values.empty()) {
    fail(QStringLiteral("Keine Auswertung möglich."));
    return false;
  }
  return true;
}

void AnalysisPanelWidget::showField(const model::MeshField& field,
                                    const std::function<QColor(double)>& colourOf) {
  overlay.show(makeFieldOverlay(field.nodes, field.triangles,
                                [&field, &colourOf](std::uint64_t i) { return colourOf(field.values[i]); }),
               0);
  overlay.hideModel();
}

void AnalysisPanelWidget::evaluateWall(const TopoDS_Shape& shape, double size, Cursor& cursor) {
  const double limit = limitSpin->value();
  model::MeshField field;
  if (!runLongWork([&] { field = engines.wall(shape, size / 400); }, field, cursor)) return;
  const double top = std::max(1e-6, 3 * limit);
  legend->setRange(QStringLiteral("Wandstärke"), QStringLiteral("mm"), 0, top, true);
  legend->show();
  const double thinnest = *std::min_element(field.values.begin(), field.values.end());
  double total = 0, thin = 0;
  forTriangles(field, [&](double area, double value) {
    total += area;
    if (value < limit) thin += area;
  });
  resultLabel->setText(
      QStringLiteral("<b>Dünnste Stelle:</b> %1 mm<br><b>Unter %2 mm:</b> %3 % der Oberfläche")
          .arg(f(thinnest, 2), f(limit, 2), f(percent(thin, total), 1)));
  showField(field, [top](double v) {
    const double x = v / top;
    return colorRamp(x < 0 ? 1 : x > 1 ? 0 : 1 - x);
  });
  placeInViewer();
  overlay.redraw();
}

void AnalysisPanelWidget::evaluateDraft(const TopoDS_Shape& shape, double size, Cursor& cursor) {
  const double limit = limitSpin->value();
  model::MeshField field;
  if (!runLongWork([&] { field = engines.draft(shape, chosenDirection(), size / 400); }, field, cursor))
    return;
  legend->hide();
  double total = 0, undercut = 0, steep = 0;
  forTriangles(field, [&](double area, double value) {
    total += area;
    if (value < -kTouching)
      undercut += area;
    else if (value < limit)
      steep += area;
  });
  resultLabel->setText(
      QStringLiteral(
          "<span style='color:#32be5a'>■</span> entformbar &nbsp; <span style='color:#f0c828'>■</span> "
          "Schräge &lt; %1° &nbsp; <span style='color:#dc3228'>■</span> Hinterschnitt<br><br>"
          "<b>Hinterschnitt:</b> %2 % · <b>zu steil:</b> %3 % der Oberfläche")
          .arg(f(limit, 1), f(percent(undercut, total), 1), f(percent(steep, total), 1)));
  showField(field, [limit](double v) {
    if (v < -kTouching) return rgb(220, 50, 40);
    if (v < limit) return rgb(240, 200, 40);
    return rgb(50, 190, 90);
  });
  placeInViewer();
  overlay.redraw();
}

void AnalysisPanelWidget::evaluateDistance(const TopoDS_Shape& shape, Cursor& cursor) {
  cursor.restore();
  const auto& bodies = context_.document()->document().finalState.bodies;
  const int first = bodyBox->currentData().toInt();
  const auto second = bodies.find(secondBodyBox->currentData().toInt());
  if (secondBodyBox->currentIndex() < 0 || second == bodies.end() || second->first == first)
    return fail(QStringLiteral("Zwei verschiedene Körper wählen."));
  if (const QString refusal = meshRefusal(second->first); !refusal.isEmpty())
    return fail(errorHtml(refusal), refusal);
  const model::DistanceResult r = engines.distance(shape, second->second.shape);
  if (!r.ok) return fail(QStringLiteral("Abstand nicht bestimmbar."));
  if (r.distance > kLineMin) {
    Handle(AIS_Shape) line =
        colouredShape(BRepBuilderAPI_MakeEdge(r.pointA, r.pointB).Edge(), 1.0, 0.25, 0.75);
    line->SetWidth(3);
    overlay.show(line, 0);
  }
  if (r.distance < kTouching)
    resultLabel->setText(QStringLiteral("<b style='color:%1'>Die Körper berühren oder durchdringen sich.</b>")
                             .arg(Theme::instance().textError.name()));
  else
    resultLabel->setText(
        QStringLiteral("<b>Kleinster Abstand:</b> <span style='font-size:16px'>%1 mm</span><br>"
                       "zwischen (%2 | %3 | %4) und (%5 | %6 | %7)")
            .arg(f(r.distance, 3), f(r.pointA.X(), 2), f(r.pointA.Y(), 2), f(r.pointA.Z(), 2),
                 f(r.pointB.X(), 2), f(r.pointB.Y(), 2), f(r.pointB.Z(), 2)));
  overlay.redraw();
}

void AnalysisPanelWidget::evaluateCompare(const TopoDS_Shape& shape, Cursor& cursor) {
  const QString path = compareEdit->text().trimmed();
  if (path.isEmpty()) {
    cursor.restore();
    return fail(QStringLiteral("Datei der älteren Version wählen."));
  }
  QString error;
  const std::vector<model::NamedShape> older = model::loadComponent(path, &error);
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  bool any = false;
  for (const model::NamedShape& named : older) {
    if (named.shape.IsNull()) continue;
    builder.Add(compound, named.shape);
    any = true;
  }
  if (!any) {
    cursor.restore();
    return fail(QStringLiteral("Datei konnte nicht gelesen werden: ") + error.toHtmlEscaped(),
                QStringLiteral("Datei konnte nicht gelesen werden: ") + error);
  }
  const model::CompareResult c = engines.compare(shape, compound);
  cursor.restore();
  if (!c.ok) return fail(QStringLiteral("Vergleich nicht möglich (Boolesche Operation fehlgeschlagen)."));
  const struct {
    const TopoDS_Shape& shape;
    double r, g, b, transparency;
  } solids[] = {
      {c.common, 0.7, 0.72, 0.76, 0.75}, {c.added, 0.2, 0.8, 0.35, 0}, {c.removed, 0.9, 0.2, 0.15, 0.15}};
  for (const auto& s : solids) {
    if (s.shape.IsNull()) continue;
    Handle(AIS_Shape) object = colouredShape(s.shape, s.r, s.g, s.b);
    if (s.transparency > 0) object->SetTransparency(s.transparency);
    overlay.show(object, 1);
  }
  overlay.hideModel();
  const double change = c.volumeBefore > 0 ? (c.volumeNow - c.volumeBefore) * 100 / c.volumeBefore : 0;
  resultLabel->setText(QStringLiteral("<span style='color:#32cc5a'>■</span> hinzugekommen: <b>%1 mm³</b><br>"
                                      "<span style='color:#e6331f'>■</span> weggefallen: <b>%2 mm³</b><br>"
                                      "Volumen jetzt %3 mm³, vorher %4 mm³ (%5 %)")
                           .arg(f(c.addedVolume, 1), f(c.removedVolume, 1), f(c.volumeNow, 1),
                                f(c.volumeBefore, 1), f(change, 2)));
  overlay.redraw();
}

void AnalysisPanelWidget::evaluatePrint(const TopoDS_Shape& shape, double size, Cursor& cursor) {
  const double limit = limitSpin->value();
  const gp_Dir direction = chosenDirection();
  model::PrintCheckResult p;
  if (!runLongWork([&] { p = engines.print(shape, direction, limit, size / 300); }, p.field, cursor)) return;
  showField(p.field, [limit](double v) {
    if (v <= kBedMark) return rgb(60, 120, 230);
    if (v < 0.7 * limit) return rgb(60, 190, 100);
    if (v < limit) return rgb(240, 200, 40);
    return colorRamp(0.75 + 0.25 * std::clamp((v - limit) / std::max(1.0, 90 - limit), 0.0, 1.0));
  });
  const QString thinNote = p.thinnestWall < 0.8
                               ? QStringLiteral(" <span style='color:%1'>(unter 0,8 mm – Düse 0,4)</span>")
                                     .arg(Theme::instance().textError.name())
                               : QString();
  const QString closedNote =
      p.printable
          ? QStringLiteral("<span style='color:%1'>✓ geschlossener Volumenkörper</span>")
                .arg(Theme::instance().textOk.name())
          : QStringLiteral("<span style='color:%1'>✗ nicht geschlossen – Slicer kann scheitern</span>")
                .arg(Theme::instance().textError.name());
  const QString tip =
      p.bestSupport < p.support - 1
          ? QStringLiteral("<b>Tipp:</b> Aufbaurichtung %1 braucht nur %2 cm² Stützen")
                .arg(directionName(p.bestDirection), f(p.bestSupport / 100, 1))
          : QStringLiteral("Diese Aufbaurichtung ist unter den Achsrichtungen die günstigste");
  resultLabel->setText(
      QStringLiteral(
          "<span style='color:#3c78e6'>■</span> Auflage &nbsp; <span style='color:#3cbe64'>■</span> "
          "ohne Stützen &nbsp; <span style='color:#e6331f'>■</span> braucht Stützen<br><br>"
          "<b>Stützfläche:</b> %1 cm² · <b>Auflage:</b> %2 cm²<br><b>Bauhöhe:</b> %3 mm · "
          "<b>dünnste Wand:</b> %4 mm%5<br><b>Druckzeit ca.</b> %6 h · <b>Filament</b> %7 g "
          "(PLA, 20 % Füllung)<br>%8<br>%9")
          .arg(f(p.support / 100, 1), f(p.bedContact / 100, 1), f(p.buildHeight, 1), f(p.thinnestWall, 2),
               thinNote, f(p.printMinutes / 60, 1), f(p.filamentGrams, 0), closedNote, tip));
  overlay.redraw();
}

}  // namespace tvk::app
