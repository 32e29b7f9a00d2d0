// Changing placed dimensions: the dialog "Maß bearbeiten", the context menu
// of a dimension and the sheet's dimension style.
#include "app/drawings/DimensionDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/TvkDialog.h"
#include "app/theme/Theme.h"
#include "drawing/Iso286.h"
#include "drawing/NumberFormat.h"

namespace tvk::app {

namespace {

drawing::Dim* findDim(drawing::Sheet& sheet, int id) {
  for (drawing::Dim& dim : sheet.dims)
    if (dim.id == id) return &dim;
  return nullptr;
}

// The dimension text as rich text for the dialog's preview.
QString previewHtml(const drawing::DimText& t) {
  QString s = t.limits ? QString() : t.main.toHtmlEscaped();
  if (t.stacked)
    s += QStringLiteral("<span style='font-size:11px'>&nbsp;<sup>%1</sup><sub>%2</sub></span>")
             .arg(t.upper.toHtmlEscaped(), t.lower.toHtmlEscaped());
  if (t.reference) s = QStringLiteral("(") + s + QStringLiteral(")");
  if (t.inspection) s = QStringLiteral("<span style='border:1px solid'>⟮") + s + QStringLiteral("⟯</span>");
  return QStringLiteral("<span style='font-size:20px'>") + s + QStringLiteral("</span>");
}

const QString kHeading = QStringLiteral("—");

}  // namespace

QDoubleSpinBox* deviationSpinBox(double value) {
  auto* box = new QDoubleSpinBox;
  box->setDecimals(3);
  box->setRange(-100, 100);
  box->setSingleStep(0.01);
  box->setSuffix(QStringLiteral(" mm"));
  box->setValue(value);
  return box;
}

void DrawingWindow::editDimension(int id) {
  const drawing::Dim* original = findDim(currentSheet(), id);
  if (!original) return;
  drawing::Dim copy = *original;
  const drawing::Style style = currentSheet().style;

  TvkDialog dialog(QStringLiteral("Maß bearbeiten"), QStringLiteral("dimension"), this);
  auto* form = new QFormLayout(dialog.body);
  form->setVerticalSpacing(9);

  auto* preview = new QLabel;
  preview->setObjectName(QStringLiteral("Title"));
  preview->setAlignment(Qt::AlignCenter);
  preview->setMinimumHeight(40);
  form->addRow(preview);

  QComboBox* kindBox = nullptr;
  if (copy.kind == drawing::DimDiameter || copy.kind == drawing::DimRadius) {
    kindBox = new QComboBox;
    kindBox->addItem(QStringLiteral("Durchmesser"), int(drawing::DimDiameter));
    kindBox->addItem(QStringLiteral("Radius"), int(drawing::DimRadius));
    kindBox->setCurrentIndex(copy.kind == drawing::DimRadius ? 1 : 0);
    form->addRow(QStringLiteral("Art"), kindBox);
  }

  auto* measured =
      new QLabel(QStringLiteral("Gemessen: %1%2")
                     .arg(drawing::formatNumber(copy.measured(), -1),
                          copy.kind == drawing::DimAngle ? QStringLiteral("°") : QStringLiteral(" mm")));
  measured->setObjectName(QStringLiteral("Hint"));
  form->addRow(QString(), measured);

  auto* valueEdit = new QLineEdit(copy.text);
  valueEdit->setPlaceholderText(QStringLiteral("leer = gemessener Wert"));
  form->addRow(QStringLiteral("Maßzahl"), valueEdit);

  auto* prefixBox = new QComboBox;
  prefixBox->setEditable(true);
  // Return in the edit must not grow the list of choices.
  prefixBox->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& [shown, stored] :
       std::initializer_list<std::pair<QString, QString>>{{QStringLiteral("Vorgabe"), QString()},
                                                          {QStringLiteral("ohne"), QStringLiteral("-")},
                                                          {QStringLiteral("⌀"), QStringLiteral("⌀")},
                                                          {QStringLiteral("R"), QStringLiteral("R")},
                                                          {QStringLiteral("SR"), QStringLiteral("SR")},
                                                          {QStringLiteral("S⌀"), QStringLiteral("S⌀")},
                                                          {QStringLiteral("□"), QStringLiteral("□")},
                                                          {QStringLiteral("M"), QStringLiteral("M")}})
    prefixBox->addItem(shown, stored);
  int prefixIndex = -1;
  for (int i = 0; i < prefixBox->count() && prefixIndex < 0; ++i)
    if (prefixBox->itemData(i).toString() == copy.prefix) prefixIndex = i;
  if (prefixIndex >= 0) {
    prefixBox->setCurrentIndex(prefixIndex);
  } else {
    prefixBox->setCurrentIndex(-1);
    prefixBox->setEditText(copy.prefix);
  }
  form->addRow(QStringLiteral("Vorsatz"), prefixBox);

  auto* suffixEdit = new QLineEdit(copy.suffix);
  suffixEdit->setPlaceholderText(QStringLiteral("z. B. „tief“, „×45°“"));
  form->addRow(QStringLiteral("Nachsatz"), suffixEdit);

  auto* tolBox = new QComboBox;
  tolBox->addItem(QStringLiteral("Keine"), int(drawing::TolNone));
  tolBox->addItem(QStringLiteral("Symmetrisch ±"), int(drawing::TolSymmetric));
  tolBox->addItem(QStringLiteral("Abmaße (oben/unten)"), int(drawing::TolDeviations));
  tolBox->addItem(QStringLiteral("ISO-Passung (ISO 286)"), int(drawing::TolFit));
  tolBox->addItem(QStringLiteral("Grenzmaße"), int(drawing::TolLimits));
  tolBox->setCurrentIndex(tolBox->findData(copy.tol));
  form->addRow(QStringLiteral("Toleranz"), tolBox);

  QDoubleSpinBox* upperBox = deviationSpinBox(copy.upper);
  QDoubleSpinBox* lowerBox = deviationSpinBox(copy.lower);
  form->addRow(QStringLiteral("Oberes Abmaß"), upperBox);
  form->addRow(QStringLiteral("Unteres Abmaß"), lowerBox);

  // Editable, so that a class the lists do not offer is shown and kept as it
  // is unless the user picks or types another.
  auto* fitBox = new QComboBox;
  fitBox->setEditable(true);
  fitBox->setInsertPolicy(QComboBox::NoInsert);
  fitBox->addItem(QStringLiteral("— Bohrungen —"));
  fitBox->addItems(drawing::holeFitClasses());
  fitBox->addItem(QStringLiteral("— Wellen —"));
  fitBox->addItems(drawing::shaftFitClasses());
  const QString fit = copy.fit.isEmpty() ? QStringLiteral("H7") : copy.fit;
  const int fitIndex = fitBox->findText(fit, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (fitIndex > 0 && !fit.startsWith(kHeading)) {
    fitBox->setCurrentIndex(fitIndex);
  } else if (fit.startsWith(kHeading)) {
    fitBox->setCurrentIndex(1);
  } else {
    fitBox->setCurrentIndex(-1);
    fitBox->setEditText(fit);
  }
  form->addRow(QStringLiteral("Passung"), fitBox);
  auto* fitDevBox = new QCheckBox(QStringLiteral("Abmaße zur Passung anzeigen"));
  fitDevBox->setChecked(copy.fitDev);
  form->addRow(QString(), fitDevBox);

  auto* decimalsBox = new QSpinBox;
  decimalsBox->setRange(-1, 4);
  decimalsBox->setSpecialValueText(QStringLiteral("wie Zeichnung"));
  decimalsBox->setValue(copy.decimals);
  form->addRow(QStringLiteral("Nachkommastellen"), decimalsBox);
  auto* referenceBox = new QCheckBox(QStringLiteral("Hilfsmaß (in Klammern)"));
  referenceBox->setChecked(copy.reference);
  form->addRow(QString(), referenceBox);
  auto* inspectionBox = new QCheckBox(QStringLiteral("Prüfmaß (gerahmt)"));
  inspectionBox->setChecked(copy.inspection);
  form->addRow(QString(), inspectionBox);

  dialog.addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* apply = dialog.addButton(QStringLiteral("Übernehmen"), true);
  connect(apply, &QPushButton::clicked, &dialog, &QDialog::accept);

  const auto refresh = [&] {
    if (kindBox) copy.kind = kindBox->currentData().toInt();
    copy.text = valueEdit->text().trimmed();
    const int p = prefixBox->currentIndex();
    copy.prefix = p >= 0 && prefixBox->currentText() == prefixBox->itemText(p)
                      ? prefixBox->itemData(p).toString()
                      : prefixBox->currentText();
    copy.suffix = suffixEdit->text();
    // A mode outside the list (read from a file) stays until one is chosen.
    if (tolBox->currentIndex() >= 0) copy.tol = tolBox->currentData().toInt();
    copy.upper = upperBox->value();
    copy.lower = lowerBox->value();
    if (!fitBox->currentText().startsWith(kHeading)) copy.fit = fitBox->currentText();
    copy.fitDev = fitDevBox->isChecked();
    copy.decimals = decimalsBox->value();
    copy.reference = referenceBox->isChecked();
    copy.inspection = inspectionBox->isChecked();

    const int mode = copy.tol;
    const bool upperShown =
        mode == drawing::TolSymmetric || mode == drawing::TolDeviations || mode == drawing::TolLimits;
    form->setRowVisible(upperBox, upperShown);
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(upperBox)))
      label->setText(mode == drawing::TolSymmetric ? QStringLiteral("Toleranz ±")
                                                   : QStringLiteral("Oberes Abmaß"));
    form->setRowVisible(lowerBox, mode == drawing::TolDeviations || mode == drawing::TolLimits);
    form->setRowVisible(fitBox, mode == drawing::TolFit);
    form->setRowVisible(fitDevBox, mode == drawing::TolFit);
    preview->setText(previewHtml(drawing::dimensionText(copy, style)));
    // Rows come and go: the height follows them, the width stays.
    dialog.layout()->activate();
    dialog.resize(dialog.width(), 0);
  };
  refresh();
  connect(valueEdit, &QLineEdit::textChanged, &dialog, refresh);
  connect(suffixEdit, &QLineEdit::textChanged, &dialog, refresh);
  connect(prefixBox, &QComboBox::currentTextChanged, &dialog, refresh);
  if (kindBox) connect(kindBox, &QComboBox::currentIndexChanged, &dialog, refresh);
  connect(tolBox, &QComboBox::currentIndexChanged, &dialog, refresh);
  connect(fitBox, &QComboBox::currentIndexChanged, &dialog, refresh);
  connect(fitBox, &QComboBox::currentTextChanged, &dialog, refresh);
  for (QDoubleSpinBox* box : {upperBox, lowerBox})
    connect(box, &QDoubleSpinBox::valueChanged, &dialog, refresh);
  connect(decimalsBox, &QSpinBox::valueChanged, &dialog, refresh);
  for (QCheckBox* box : {fitDevBox, referenceBox, inspectionBox})
    connect(box, &QCheckBox::toggled, &dialog, refresh);
  dialog.resize(460, 0);

  if (dialog.exec() != QDialog::Accepted) return;
  refresh();
  drawing::Dim* target = findDim(currentSheet(), id);
  if (!target) return;
  *target = copy;
  recordChange(QStringLiteral("Maß bearbeiten"));
}

void DrawingWindow::dimensionMenu(int id, QPoint globalPos) {
  const drawing::Dim* dim = findDim(currentSheet(), id);
  if (!dim) return;
  selectedDim = id;
  canvas->update();
  const Theme& theme = Theme::instance();

  // The chosen entry runs once the menu has closed, so that the dialog it may
  // open is not nested in the menu's own loop.
  std::function<void()> chosen;
  const auto change = [this, id](const QString& label, std::function<void(drawing::Dim&)> edit) {
    return [this, id, label, edit] {
      drawing::Dim* target = findDim(currentSheet(), id);
      if (!target) return;
      edit(*target);
      recordChange(label);
    };
  };

  QMenu menu(this);
  connect(menu.addAction(theme.icon(QStringLiteral("dimension")), QStringLiteral("Bearbeiten …")),
          &QAction::triggered, &menu, [&] { chosen = [this, id] { editDimension(id); }; });
  menu.addSeparator();
  QMenu* tolerance = menu.addMenu(QStringLiteral("Toleranz"));
  const auto preset = [&](const QString& text, std::function<void(drawing::Dim&)> edit) {
    connect(tolerance->addAction(text), &QAction::triggered, &menu,
            [&chosen, action = change(QStringLiteral("Toleranz"), edit)] { chosen = action; });
  };
  preset(QStringLiteral("Keine"), [](drawing::Dim& d) {
    d.tol = drawing::TolNone;
    d.upper = d.lower = 0;
  });
  for (const double value : {0.1, 0.05})
    preset(QStringLiteral("%1 %2").arg(QStringLiteral("±"), drawing::formatNumber(value, -1)),
           [value](drawing::Dim& d) {
             d.tol = drawing::TolSymmetric;
             d.upper = value;
             d.lower = 0;
           });
  tolerance->addSeparator();
  for (const char* fitClass : {"H7", "H8", "g6", "h6", "k6"})
    preset(QString::fromLatin1(fitClass), [fit = QString::fromLatin1(fitClass)](drawing::Dim& d) {
      d.tol = drawing::TolFit;
      d.upper = d.lower = 0;
      d.fit = fit;
    });

  QAction* reference = menu.addAction(QStringLiteral("Hilfsmaß ( )"));
  reference->setCheckable(true);
  reference->setChecked(dim->reference);
  connect(reference, &QAction::triggered, &menu, [&](bool on) {
    chosen = change(QStringLiteral("Hilfsmaß"), [on](drawing::Dim& d) { d.reference = on; });
  });
  QAction* inspection = menu.addAction(QStringLiteral("Prüfmaß"));
  inspection->setCheckable(true);
  inspection->setChecked(dim->inspection);
  connect(inspection, &QAction::triggered, &menu, [&](bool on) {
    chosen = change(QStringLiteral("Prüfmaß"), [on](drawing::Dim& d) { d.inspection = on; });
  });
  if (dim->kind == drawing::DimDiameter || dim->kind == drawing::DimRadius) {
    const bool diameter = dim->kind == drawing::DimDiameter;
    connect(menu.addAction(diameter ? QStringLiteral("Als Radius") : QStringLiteral("Als Durchmesser")),
            &QAction::triggered, &menu, [&, diameter] {
              chosen = change(QStringLiteral("Maßart"), [diameter](drawing::Dim& d) {
                d.kind = diameter ? drawing::DimRadius : drawing::DimDiameter;
              });
            });
  }
  menu.addSeparator();
  connect(menu.addAction(theme.icon(QStringLiteral("delete")), QStringLiteral("Löschen")),
          &QAction::triggered, &menu, [&] {
            chosen = [this, id] {
              std::vector<drawing::Dim>& dims = currentSheet().dims;
              dims.erase(std::remove_if(dims.begin(), dims.end(),
                                        [id](const drawing::Dim& d) { return d.id == id; }),
                         dims.end());
              selectedDim = 0;
              recordChange(QStringLiteral("Maß löschen"));
            };
          });

  menu.exec(globalPos);
  if (chosen) chosen();
}

void DrawingWindow::editStyle() {
  drawing::Style& current = currentSheet().style;
  TvkDialog dialog(QStringLiteral("Bemaßungsstil"), QStringLiteral("dimension"), this);
  auto* form = new QFormLayout(dialog.body);

  auto* heightBox = new QComboBox;
  for (const double h : {2.5, 3.5, 5.0, 7.0})
    heightBox->addItem(QStringLiteral("%1 mm").arg(drawing::formatNumber(h, -1)), h);
  // A height the list does not offer (from a file) is kept unless another is chosen.
  int heightIndex = heightBox->findData(current.textHeight);
  if (heightIndex < 0 && std::isfinite(current.textHeight)) {
    heightBox->addItem(QStringLiteral("%1 mm").arg(drawing::formatNumber(current.textHeight, -1)),
                       current.textHeight);
    heightIndex = heightBox->count() - 1;
  }
  heightBox->setCurrentIndex(std::max(0, heightIndex));
  form->addRow(QStringLiteral("Schrifthöhe (ISO 3098)"), heightBox);

  auto* decimalsBox = new QSpinBox;
  decimalsBox->setRange(-1, 4);
  decimalsBox->setSpecialValueText(QStringLiteral("so viele wie nötig"));
  decimalsBox->setValue(current.decimals);
  form->addRow(QStringLiteral("Nachkommastellen"), decimalsBox);

  auto* arrowBox = new QDoubleSpinBox;
  arrowBox->setRange(1.5, 6);
  arrowBox->setSingleStep(0.5);
  arrowBox->setSuffix(QStringLiteral(" mm"));
  arrowBox->setValue(current.arrow);
  form->addRow(QStringLiteral("Pfeillänge"), arrowBox);

  auto* hint = new QLabel(QStringLiteral(
      "Gilt für alle Maße dieser Zeichnung; einzelne Maße können eigene Nachkommastellen haben."));
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  form->addRow(hint);

  dialog.addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* apply = dialog.addButton(QStringLiteral("Übernehmen"), true);
  connect(apply, &QPushButton::clicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return;

  drawing::Style& style = currentSheet().style;
  style.textHeight = heightBox->currentData().toDouble();
  style.decimals = decimalsBox->value();
  style.arrow = arrowBox->value();
  recordChange(QStringLiteral("Bemaßungsstil"));
}

}  // namespace tvk::app
