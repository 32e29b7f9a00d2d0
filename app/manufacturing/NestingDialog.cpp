#include "app/manufacturing/NestingDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSizeF>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "drawing/NumberFormat.h"
#include "io/AtomicFile.h"
#include "io/DxfWriter.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

using drawing::formatNumber;

constexpr double kSlowNestingMs = 50;
constexpr double kSheetSpacing = 100;  // mm between the sheets of the DXF

const QColor& partColour(int part) {
  static const QColor colours[] = {QColor(0x00, 0xe5, 0xff), QColor(0xff, 0xb8, 0x4c),
                                   QColor(0x7c, 0x5c, 0xff), QColor(0x50, 0xdc, 0x8c),
                                   QColor(0xff, 0x6b, 0x8c), QColor(0xaa, 0xd2, 0x3c)};
  return colours[part % 6];
}

// The bodies to nest: the flat patterns where the part has any, else all.
std::vector<int> candidateBodies(const model::Document& doc) {
  const auto isFlat = [](const model::Body& body) {
    return body.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat");
  };
  const bool anyFlat = std::any_of(doc.finalState.bodies.begin(), doc.finalState.bodies.end(),
                                   [&](const auto& entry) { return isFlat(entry.second); });
  std::vector<int> ids;
  for (const auto& [id, body] : doc.finalState.bodies)
    if (!anyFlat || (isFlat(body) && !body.isSheet)) ids.push_back(id);
  return ids;
}

QString sizeText(const Polygon2& outline) {
  double x0 = outline.front().x, x1 = x0, y0 = outline.front().y, y1 = y0;
  for (const drawing::P2& p : outline) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return QStringLiteral("%1 × %2").arg(formatNumber(x1 - x0, 1), formatNumber(y1 - y0, 1));
}

}  // namespace

NestingDialog::NestingDialog(DocumentController* controller, QWidget* parent)
    : TvkDialog(QStringLiteral("Verschachtelung"), QStringLiteral("nesting"), parent),
      controller(controller) {
  auto* columns = new QHBoxLayout(body);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left, 2);
  columns->addLayout(right, 3);

  table = new QTableWidget(0, 3);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("Teil"), QStringLiteral("Größe"), QStringLiteral("Anzahl")});
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  left->addWidget(table, 1);

  for (const int id : candidateBodies(controller->document())) {
    FlatPart part = flatPartOutline(*controller, id);
    if (part.outlines.empty() || part.outlines.front().size() < 3) continue;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(part.name));
    table->setItem(row, 1, new QTableWidgetItem(sizeText(part.outlines.front())));
    auto* quantity = new QSpinBox;
    quantity->setRange(0, 9999);
    quantity->setValue(1);
    connect(quantity, &QSpinBox::valueChanged, this, &NestingDialog::inputChanged);
    table->setCellWidget(row, 2, quantity);
    parts.push_back(std::move(part));
  }

  auto* form = new QFormLayout;
  preset = new QComboBox;
  const std::pair<const char*, QSizeF> presets[] = {{"3000 × 1500 (Großformat)", QSizeF(3000, 1500)},
                                                    {"2500 × 1250 (Mittelformat)", QSizeF(2500, 1250)},
                                                    {"2000 × 1000 (Kleinformat)", QSizeF(2000, 1000)},
                                                    {"2800 × 2070 (Spanplatte)", QSizeF(2800, 2070)},
                                                    {"1000 × 1000", QSizeF(1000, 1000)},
                                                    {"Eigene Größe", QSizeF(0, 0)}};
  for (const auto& [text, size] : presets) preset->addItem(QString::fromUtf8(text), size);
  preset->setCurrentIndex(0);
  widthField = lengthSpin(this, 3000, 20000);
  heightField = lengthSpin(this, 1500, 20000);
  gapField = lengthSpin(this, 5, 200);
  gapField->setMinimum(0);
  turning = new QCheckBox(QStringLiteral("Drehen um 90° erlaubt (ohne Faserrichtung)"));
  turning->setChecked(true);
  connect(turning, &QCheckBox::toggled, this, &NestingDialog::inputChanged);
  connect(preset, &QComboBox::currentIndexChanged, this, &NestingDialog::applyPreset);
  form->addRow(QStringLiteral("Tafel"), preset);
  form->addRow(QStringLiteral("Breite"), widthField);
  form->addRow(QStringLiteral("Höhe"), heightField);
  form->addRow(QStringLiteral("Teileabstand"), gapField);
  form->addRow(turning);
  left->addLayout(form, 0);

  preview = new NestPreview(this);
  preview->setMinimumSize(520, 300);
  right->addWidget(preview, 1);
  hint = new QLabel;
  hint->setObjectName(QStringLiteral("Hint"));
  right->addWidget(hint, 0);
  resize(1100, 640);

  pendingRun = new QTimer(this);
  pendingRun->setSingleShot(true);
  pendingRun->setInterval(0);
  connect(pendingRun, &QTimer::timeout, this, &NestingDialog::run);

  QPushButton* save = addButton(QStringLiteral("DXF speichern …"), false);
  disconnect(save, &QPushButton::clicked, this, &QDialog::reject);
  connect(save, &QPushButton::clicked, this, &NestingDialog::saveDxf);
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);

  run();
  if (parts.empty())
    hint->setText(QStringLiteral("Keine ebenen Teile gefunden – für Blech zuerst eine Abwicklung erzeugen"));
}

QDoubleSpinBox* NestingDialog::lengthSpin(NestingDialog* dialog, double value, double maximum) {
  auto* field = new QDoubleSpinBox;
  field->setRange(1, maximum);
  field->setDecimals(1);
  field->setSuffix(QStringLiteral(" mm"));
  field->setValue(value);
  connect(field, &QDoubleSpinBox::valueChanged, dialog, &NestingDialog::inputChanged);
  return field;
}

void NestingDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  for (QWidget* widget = focusWidget(); enter && widget && widget != this; widget = widget->parentWidget())
    if (qobject_cast<QAbstractSpinBox*>(widget)) {
      event->accept();
      return;
    }
  TvkDialog::keyPressEvent(event);
}

void NestingDialog::inputChanged() {
  if (lastRunMs > kSlowNestingMs)
    pendingRun->start();
  else
    run();
}

void NestingDialog::run() {
  pendingRun->stop();  // this run covers what was waiting
  QElapsedTimer timer;
  timer.start();
  std::vector<FlatPart> copies = parts;
  for (int row = 0; row < int(copies.size()) && row < table->rowCount(); ++row)
    if (auto* quantity = qobject_cast<QSpinBox*>(table->cellWidget(row, 2)))
      copies[std::size_t(row)].count = quantity->value();
  preview->sheetWidth = widthField->value();
  preview->sheetHeight = heightField->value();
  preview->result =
      nestParts(copies, widthField->value(), heightField->value(), gapField->value(), turning->isChecked());
  const NestResult& r = preview->result;
  const QString tooLarge =
      r.tooLarge != 0 ? QStringLiteral(" · %1 Teil(e) größer als die Tafel").arg(r.tooLarge) : QString();
  hint->setText(QStringLiteral("%1 Teile auf %2 Tafel(n) · Ausnutzung %3 %%4")
                    .arg(int(r.placements.size()))
                    .arg(r.sheets)
                    .arg(formatNumber(r.utilisation * 100, 1))
                    .arg(tooLarge));
  preview->update();
  lastRunMs = double(timer.nsecsElapsed()) / 1e6;
}

void NestingDialog::applyPreset() {
  const QSizeF size = preset->currentData().toSizeF();
  if (size.width() > 0) {
    const bool widthBlocked = widthField->blockSignals(true);
    const bool heightBlocked = heightField->blockSignals(true);
    widthField->setValue(size.width());
    heightField->setValue(size.height());
    widthField->blockSignals(widthBlocked);
    heightField->blockSignals(heightBlocked);
  }
  run();
}

void NestingDialog::saveDxf() {
  const QString proposed =
      QDir(platform::lastDir()).filePath(controller->title() + QStringLiteral("_Tafeln.dxf"));
  const QString path = platform::saveFileName(this, QStringLiteral("Verschachtelung als DXF"), proposed,
                                              QStringLiteral("DXF (*.dxf)"));
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  if (writeDxf(path))
    hint->setText(QStringLiteral("Gespeichert: ") + QFileInfo(path).fileName());
  else
    hint->setText(QStringLiteral("Datei konnte nicht geschrieben werden"));
}

bool NestingDialog::writeDxf(const QString& path) const {
  const double w = preview->sheetWidth, h = preview->sheetHeight;
  const NestResult& r = preview->result;
  QByteArray dxf;
  drawing::dxfHeader(dxf);
  for (int g = 0; g < std::max(r.sheets, 1); ++g) {
    const double x0 = g * (w + kSheetSpacing);
    const std::vector<drawing::P2> frame{{x0, 0}, {x0 + w, 0}, {x0 + w, h}, {x0, h}, {x0, 0}};
    drawing::dxfPolyline(dxf, frame, "RAHMEN");
    drawing::dxfText(dxf, x0, h + 20, 40, QStringLiteral("Tafel %1").arg(g + 1), "TEXT", 0);
    for (const NestPlacement& placement : r.placements) {
      if (placement.sheet != g) continue;
      for (const Polygon2& outline : placement.outlines) {
        if (outline.empty()) continue;
        std::vector<drawing::P2> closed;
        closed.reserve(outline.size() + 1);
        for (const drawing::P2& p : outline) closed.push_back({p.x + x0, p.y});
        closed.push_back(closed.front());
        drawing::dxfPolyline(dxf, closed, "SICHTBAR");
      }
    }
  }
  drawing::dxfFooter(dxf);
  return io::writeFileAtomic(path, dxf);
}

void NestPreview::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::instance();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), theme.bg0);
  const double W = sheetWidth, H = sheetHeight;
  if (W <= 0 || H <= 0) return;
  const int n = std::max(result.sheets, 1);
  // Each sheet's name stands on a strip above it, where no part can cover it.
  const double label = painter.fontMetrics().height() + 2;
  const double aw = width() - 24, ah = height() - 24;
  const int cols = std::max(1, int(std::ceil(std::sqrt(n * aw * H / (ah * W)))));
  const int rows = (n + cols - 1) / cols;
  const double s =
      std::min((aw - (cols - 1) * 14) / (W * cols), (ah - (rows - 1) * 14 - rows * label) / (H * rows));

  QPen frame(theme.lineBright, 1);
  frame.setCapStyle(Qt::SquareCap);
  frame.setJoinStyle(Qt::BevelJoin);
  const QColor sheetFill = Theme::mix(theme.bg1, theme.bg2, 0.5);
  for (int i = 0; i < n; ++i) {
    const double ox = (W * s + 14) * (i % cols) + 12;
    const double oy = (H * s + 14 + label) * (i / cols) + 12 + label;
    painter.setPen(frame);
    painter.setBrush(sheetFill);
    painter.drawRect(QRectF(ox, oy, W * s, H * s));
    for (const NestPlacement& placement : result.placements) {
      if (placement.sheet != i) continue;
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      for (const Polygon2& outline : placement.outlines) {
        if (outline.empty()) continue;
        path.moveTo(outline.front().x * s + ox, (H - outline.front().y) * s + oy);
        for (std::size_t k = 1; k < outline.size(); ++k)
          path.lineTo(outline[k].x * s + ox, (H - outline[k].y) * s + oy);
        path.closeSubpath();
      }
      QColor fill = partColour(placement.part);
      painter.setPen(QPen(fill, 1));
      fill.setAlphaF(0.35f);
      painter.setBrush(fill);
      painter.drawPath(path);
    }
    painter.setPen(theme.textMute);
    painter.drawText(QPointF(ox, oy - painter.fontMetrics().descent() - 3),
                     QStringLiteral("Tafel %1").arg(i + 1));
  }
}

}  // namespace tvk::app
