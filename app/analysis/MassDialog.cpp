#include "app/analysis/MassDialog.h"

#include "app/shell/DocumentController.h"
#include "io/KernelGuard.h"
#include "model/Document.h"
#include "model/MassProperties.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopLoc_Location.hxx>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <map>
#include <utility>

namespace tvk::app {

namespace {

const QString kNone = QStringLiteral("–");

QString n(double value, int decimals) {
  // A centre on an axis integrates to a rounding error either side of zero,
  // which would show as "-0,00".
  if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
  return QLocale(QLocale::German).toString(value, 'f', decimals);
}

struct Measures {
  double volume = 0;  // mm³, absolute
  double area = 0;    // mm²
  gp_Pnt centre;
  gp_XYZ extents;
};

Measures measure(const TopoDS_Shape& shape) {
  Measures m;
  const model::MassProperties measured = model::massProperties(shape);
  m.volume = measured.volume;
  m.centre = measured.centre;
  m.area = measured.area;
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  if (!box.IsVoid()) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    m.extents.SetCoord(x1 - x0, y1 - y0, z1 - z0);
  }
  return m;
}

// Placements of one part share its geometry and differ only in their
// location: volume, area and the centre (moved along) hold for every
// placement, the extents for every pure shift, so each part is measured once.
class MeasureCache {
 public:
  Measures of(const TopoDS_Shape& shape) {
    const gp_Trsf placement = shape.Location().Transformation();
    if (std::abs(placement.ScaleFactor() - 1) > 1e-12) return measure(shape);
    const TopoDS_Shape local = shape.Located(TopLoc_Location());
    const auto key = std::make_pair(local.TShape().get(), int(local.Orientation()));
    auto found = parts_.find(key);
    if (found == parts_.end()) found = parts_.emplace(key, measure(local)).first;
    Measures m = found->second;
    m.centre.Transform(placement);
    const gp_TrsfForm form = placement.Form();
    if (form != gp_Identity && form != gp_Translation) {
      Bnd_Box box;
      BRepBndLib::AddOptimal(shape, box, false, false);
      double x0, y0, z0, x1, y1, z1;
      box.Get(x0, y0, z0, x1, y1, z1);
      m.extents.SetCoord(x1 - x0, y1 - y0, z1 - z0);
    }
    return m;
  }

 private:
  // The key holds the part's geometry by address; the document, which owns
  // it, outlives the dialog's constructor.
  std::map<std::pair<const void*, int>, Measures> parts_;
};

QTableWidgetItem* cell(const QString& text) {
  return new QTableWidgetItem(text);
}

}  // namespace

QString csvField(const QString& text) {
  if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

MassDialog::MassDialog(DocumentController* controller, QWidget* parent)
    : TvkDialog(QStringLiteral("Masseeigenschaften"), QStringLiteral("mass"), parent) {
  auto* layout = new QVBoxLayout(body);
  auto* table = new QTableWidget(0, 7);
  table->setHorizontalHeaderLabels({QStringLiteral("Körper"), QStringLiteral("Material"),
                                    QStringLiteral("Volumen cm³"), QStringLiteral("Oberfläche cm²"),
                                    QStringLiteral("Masse g"), QStringLiteral("Schwerpunkt mm"),
                                    QStringLiteral("Abmessungen mm")});
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);

  QString csv = QStringLiteral(
      "Körper;Material;Volumen cm³;Oberfläche cm²;Masse g;Schwerpunkt X;Y;Z;Länge;Breite;Höhe\n");
  double totalVolume = 0, totalMass = 0;
  const model::Document& document = controller->document();
  MeasureCache cache;
  for (const auto& [id, solid] : document.finalState.bodies) {
    const model::Appearance appearance = document.appearance(id);
    const QString name = document.bodyName(id);
    const QString material = appearance.material.isEmpty() ? kNone : appearance.material;
    QStringList cells(5, kNone);
    QStringList fields(9, kNone);
    try {
      const Measures m = io::guarded([&cache, &shape = solid.shape] { return cache.of(shape); });
      const double volume = m.volume / 1000;
      const double mass = appearance.density * volume;
      totalVolume += volume;
      totalMass += mass;
      const gp_Pnt& c = m.centre;
      const gp_XYZ& e = m.extents;
      cells = {n(volume, 3), n(m.area / 100, 2), n(mass, 2),
               QStringLiteral("%1 / %2 / %3").arg(n(c.X(), 2), n(c.Y(), 2), n(c.Z(), 2)),
               QStringLiteral("%1 × %2 × %3").arg(n(e.X(), 2), n(e.Y(), 2), n(e.Z(), 2))};
      fields = {cells[0],    cells[1],    cells[2],    n(c.X(), 3), n(c.Y(), 3),
                n(c.Z(), 3), n(e.X(), 3), n(e.Y(), 3), n(e.Z(), 3)};
    } catch (const Standard_Failure&) {
      // A body the kernel cannot measure keeps its row, without numbers.
    } catch (const std::exception&) {
    }
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, cell(name));
    table->setItem(row, 1, cell(material));
    for (int column = 0; column < 5; ++column) table->setItem(row, column + 2, cell(cells[column]));
    csv += csvField(name) + QLatin1Char(';') + csvField(material) + QLatin1Char(';') +
           fields.join(QLatin1Char(';')) + QLatin1Char('\n');
  }
  layout->addWidget(table, 1);
  auto* totals = new QLabel(QStringLiteral("<b>Gesamt:</b> %1 cm³ · <b>%2 g</b> (%3 kg)")
                                .arg(n(totalVolume, 3), n(totalMass, 2), n(totalMass / 1000, 3)));
  // A total without a component whose file is missing must not pass for the
  // assembly's.
  if (const QStringList leftOut = document.componentsLeftOut(); !leftOut.isEmpty())
    totals->setText(totals->text() + QStringLiteral("<br><b>Nicht enthalten:</b> ") +
                    leftOut.join(QStringLiteral("; ")).toHtmlEscaped());
  totals->setWordWrap(true);
  layout->addWidget(totals);

  QPushButton* copy = addButton(QStringLiteral("Als CSV kopieren"), false);
  disconnect(copy, nullptr, this, nullptr);
  connect(copy, &QPushButton::clicked, this,
          [text = std::move(csv)] { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); });
  auto* close = new QPushButton(QStringLiteral("Schließen"));
  close->setObjectName(QStringLiteral("Primary"));
  close->setDefault(true);
  buttons->addWidget(close);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 360);
}

}  // namespace tvk::app
