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

// Gives a pointer into sheet.dims, which is good only until that list changes. The dialog and the
// menu below therefore keep the id and look the dimension up again once their event loop has run;
// nullptr means that it is gone.
drawing::Dim* findDim(drawing::Sheet& sheet, int id) {
  for (drawing::Dim& dim : sheet.dims)
    if (dim.id == id) return &dim;
  return nullptr;
}

// The dimension text as rich text for the dialog's preview.
QString previewHtml(const drawing::DimText& t) {
  // With limits set the main number is left out and the stacked pair stands alone. Typed text can
  // get in here, so it is escaped: a "<" shows as a character and does not open a tag.
  QString s = t.limits ? QString() : t.main.toHtmlEscaped();
  if (t.stacked)
    s += QStringLiteral("<span style='font-size:11px'>&nbsp;<sup>%1</sup><sub>%2</sub></span>")
             .arg(t.upper.toHtmlEscaped(), t.lower.toHtmlEscaped());
  // Brackets go on before the frame, so a dimension that is both reference and inspection reads
  // ⟮(25)⟯.
  if (t.reference) s = QStringLiteral("(") + s + QStringLiteral(")");
  if (t.inspection) s = QStringLiteral("<span style='border:1px solid'>⟮") + s + QStringLiteral("⟯</span>");
  return QStringLiteral("<span style='font-size:20px'>") + s + QStringLiteral("</span>");
}

// The mark by which fitCombo() and read() tell a heading in the fit list from a class. Headings
// can be picked like other entries, so new ones must start with this dash too, or they would be
// stored as a fit.
const QString kHeading = QStringLiteral("—");

}  // namespace

QDoubleSpinBox* deviationSpinBox(double value) {
  auto* box = new QDoubleSpinBox;
  box->setDecimals(3);
  box->setRange(-100, 100);
  box->setSingleStep(0.01);
  box->setSuffix(QStringLiteral(" mm"));
  // The value comes last because setValue() rounds to the decimals and clamps to the range in
  // force. With the widget's defaults, 2 decimals and 0 to 99.99, a deviation of -0.025 would turn
  // into 0. A value beyond ±100 is clamped here and read back clamped.
  box->setValue(value);
  return box;
}

namespace {

// The prefix choices: shown text and the stored prefix ("" the style's, "-" none).
QComboBox* prefixCombo(const QString& prefix) {
  auto* box = new QComboBox;
  box->setEditable(true);
  // Return in the edit must not grow the list of choices.
  box->setInsertPolicy(QComboBox::NoInsert);
  // Each entry carries the stored prefix as its data. Text and data differ only for "Vorgabe" and
  // "ohne", which is why read() has to go back to the data.
  for (const auto& [shown, stored] :
       std::initializer_list<std::pair<QString, QString>>{{QStringLiteral("Vorgabe"), QString()},
                                                          {QStringLiteral("ohne"), QStringLiteral("-")},
                                                          {QStringLiteral("⌀"), QStringLiteral("⌀")},
                                                          {QStringLiteral("R"), QStringLiteral("R")},
                                                          {QStringLiteral("SR"), QStringLiteral("SR")},
                                                          {QStringLiteral("S⌀"), QStringLiteral("S⌀")},
                                                          {QStringLiteral("□"), QStringLiteral("□")},
                                                          {QStringLiteral("M"), QStringLiteral("M")}})
    box->addItem(shown, stored);
  // Searches the stored prefix, not the shown text. An empty prefix equals the null string behind
  // "Vorgabe" and so finds entry 0; "-" finds "ohne".
  int index = -1;
  for (int i = 0; i < box->count() && index < 0; ++i)
    if (box->itemData(i).toString() == prefix) index = i;
  if (index >= 0) {
    box->setCurrentIndex(index);
  } else {
    // The first addItem() made entry 0 current. Without this reset a prefix of the user's own, say
    // "4x", would stand in the edit while "Vorgabe" was still the current entry. The reset also
    // clears the edit, so the text has to follow it.
    box->setCurrentIndex(-1);
    box->setEditText(prefix);
  }
  return box;
}

// Editable, so that a class the lists do not offer is shown and kept as it
// is unless the user picks or types another.
QComboBox* fitCombo(const QString& stored) {
  auto* box = new QComboBox;
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItem(QStringLiteral("— Bohrungen —"));
  box->addItems(drawing::holeFitClasses());
  box->addItem(QStringLiteral("— Wellen —"));
  box->addItems(drawing::shaftFitClasses());
  // A dimension without a fit opens on H7. read() takes over whatever the box shows, so accepting
  // the dialog stores H7 even when the tolerance mode is not a fit.
  const QString fit = stored.isEmpty() ? QStringLiteral("H7") : stored;
  // Case matters: H7 is a hole class and h7 a shaft class, and both kinds stand in this one list.
  const int fitIndex = box->findText(fit, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Entry 0 is the heading of the holes, so a real class has an index above 0. A stored text that
  // is itself a heading is not shown again; the box then falls back to entry 1, right after the
  // first heading.
  if (fitIndex > 0 && !fit.startsWith(kHeading)) {
    box->setCurrentIndex(fitIndex);
  } else if (fit.startsWith(kHeading)) {
    box->setCurrentIndex(1);
  } else {
    box->setCurrentIndex(-1);
    box->setEditText(fit);
  }
  return box;
}

// The fields of "Maß bearbeiten", each filled from the dimension.
struct DimensionFields {
  // The struct owns nothing. addRow() gives each widget to the widget the layout is set on, which
  // deletes it, so the fields may be used only while the dialog lives.
  QFormLayout* form = nullptr;
  QLabel* preview = nullptr;
  QComboBox* kindBox = nullptr;  // diameters and radii only
  QLineEdit* valueEdit = nullptr;
  QComboBox* prefixBox = nullptr;
  QLineEdit* suffixEdit = nullptr;
  QComboBox* tolBox = nullptr;
  QDoubleSpinBox* upperBox = nullptr;
  QDoubleSpinBox* lowerBox = nullptr;
  QComboBox* fitBox = nullptr;
  QCheckBox* fitDevBox = nullptr;
  QSpinBox* decimalsBox = nullptr;
  QCheckBox* referenceBox = nullptr;
  QCheckBox* inspectionBox = nullptr;

  DimensionFields(QFormLayout* layout, const drawing::Dim& dim);
  void read(drawing::Dim& dim) const;
  // The rows the tolerance mode uses, the others hidden.
  void showToleranceRows(int mode) const;
  // Runs refresh on an edit in any of the input widgets. context is the receiver of the
  // connections, which end with it.
  void onChange(QObject* context, const std::function<void()>& refresh) const;
};

QCheckBox* checkBox(const QString& text, bool checked) {
  auto* box = new QCheckBox(text);
  box->setChecked(checked);
  return box;
}

// Fills the widgets from dim without connecting anything, so no refresh runs while only some of
// them exist. onChange() must come after it.
DimensionFields::DimensionFields(QFormLayout* layout, const drawing::Dim& dim) : form(layout) {
  preview = new QLabel;
  preview->setObjectName(QStringLiteral("Title"));
  preview->setAlignment(Qt::AlignCenter);
  preview->setMinimumHeight(40);
  form->addRow(preview);
  // Diameter and radius share the same record, a centre in a and a radius in b.x, so one turns
  // into the other by its kind alone. The other kinds get no row, and kindBox stays null for them.
  if (dim.kind == drawing::DimDiameter || dim.kind == drawing::DimRadius) {
    kindBox = new QComboBox;
    kindBox->addItem(QStringLiteral("Durchmesser"), int(drawing::DimDiameter));
    kindBox->addItem(QStringLiteral("Radius"), int(drawing::DimRadius));
    kindBox->setCurrentIndex(dim.kind == drawing::DimRadius ? 1 : 0);
    form->addRow(QStringLiteral("Art"), kindBox);
  }
  auto* measured =
      new QLabel(QStringLiteral("Gemessen: %1%2")
                     .arg(drawing::formatNumber(dim.measured(), -1),
                          dim.kind == drawing::DimAngle ? QStringLiteral("°") : QStringLiteral(" mm")));
  measured->setObjectName(QStringLiteral("Hint"));
  form->addRow(QString(), measured);
  valueEdit = new QLineEdit(dim.text);
  valueEdit->setPlaceholderText(QStringLiteral("leer = gemessener Wert"));
  form->addRow(QStringLiteral("Maßzahl"), valueEdit);
  prefixBox = prefixCombo(dim.prefix);
  form->addRow(QStringLiteral("Vorsatz"), prefixBox);
  suffixEdit = new QLineEdit(dim.suffix);
  suffixEdit->setPlaceholderText(QStringLiteral("z. B. „tief“, „×45°“"));
  form->addRow(QStringLiteral("Nachsatz"), suffixEdit);
  tolBox = new QComboBox;
  tolBox->addItem(QStringLiteral("Keine"), int(drawing::TolNone));
  tolBox->addItem(QStringLiteral("Symmetrisch ±"), int(drawing::TolSymmetric));
  tolBox->addItem(QStringLiteral("Abmaße (oben/unten)"), int(drawing::TolDeviations));
  tolBox->addItem(QStringLiteral("ISO-Passung (ISO 286)"), int(drawing::TolFit));
  tolBox->addItem(QStringLiteral("Grenzmaße"), int(drawing::TolLimits));
  // findData() gives -1 for a mode that is not in the list. The box then shows no choice, which
  // read() takes as the sign to leave the mode alone.
  tolBox->setCurrentIndex(tolBox->findData(dim.tol));
  form->addRow(QStringLiteral("Toleranz"), tolBox);
  upperBox = deviationSpinBox(dim.upper);
  lowerBox = deviationSpinBox(dim.lower);
  form->addRow(QStringLiteral("Oberes Abmaß"), upperBox);
  form->addRow(QStringLiteral("Unteres Abmaß"), lowerBox);
  fitBox = fitCombo(dim.fit);
  form->addRow(QStringLiteral("Passung"), fitBox);
  fitDevBox = checkBox(QStringLiteral("Abmaße zur Passung anzeigen"), dim.fitDev);
  form->addRow(QString(), fitDevBox);
  decimalsBox = new QSpinBox;
  decimalsBox->setRange(-1, 4);
  // The special text stands in for the minimum of the range. Decimals of -1 thus show as "wie
  // Zeichnung", and raising the minimum to 0 would put that text on a real choice.
  decimalsBox->setSpecialValueText(QStringLiteral("wie Zeichnung"));
  decimalsBox->setValue(dim.decimals);
  form->addRow(QStringLiteral("Nachkommastellen"), decimalsBox);
  referenceBox = checkBox(QStringLiteral("Hilfsmaß (in Klammern)"), dim.reference);
  form->addRow(QString(), referenceBox);
  inspectionBox = checkBox(QStringLiteral("Prüfmaß (gerahmt)"), dim.inspection);
  form->addRow(QString(), inspectionBox);
}

// Writes only what the dialog offers. Id, view, points and offset stay as they are in dim, so the
// caller has to pass a copy of the dimension, not a new record.
void DimensionFields::read(drawing::Dim& dim) const {
  if (kindBox) dim.kind = kindBox->currentData().toInt();
  dim.text = valueEdit->text().trimmed();
  const int p = prefixBox->currentIndex();
  // An editable box can keep its current entry while the user types over the text. The entry's
  // data therefore counts only while the text is still the entry's own: "ohne" picked gives "-",
  // but "ohne" overtyped with "G" gives "G".
  dim.prefix = p >= 0 && prefixBox->currentText() == prefixBox->itemText(p)
                   ? prefixBox->itemData(p).toString()
                   : prefixBox->currentText();
  dim.suffix = suffixEdit->text();
  // A mode outside the list (read from a file) stays until one is chosen.
  if (tolBox->currentIndex() >= 0) dim.tol = tolBox->currentData().toInt();
  // Hidden rows are read as well, so switching the mode there and back loses no numbers.
  dim.upper = upperBox->value();
  dim.lower = lowerBox->value();
  // On a heading the fit read before stays in dim, so passing over one with the arrow keys does no
  // harm.
  if (!fitBox->currentText().startsWith(kHeading)) dim.fit = fitBox->currentText();
  dim.fitDev = fitDevBox->isChecked();
  dim.decimals = decimalsBox->value();
  dim.reference = referenceBox->isChecked();
  dim.inspection = inspectionBox->isChecked();
}

void DimensionFields::showToleranceRows(int mode) const {
  // A symmetric tolerance lives in upper alone and is relabelled "Toleranz ±" below. Deviations
  // and limits use both boxes, a fit neither.
  const bool upperShown =
      mode == drawing::TolSymmetric || mode == drawing::TolDeviations || mode == drawing::TolLimits;
  form->setRowVisible(upperBox, upperShown);
  // The label belongs to the row and is set on each call, so that it changes back when the mode
  // leaves symmetric.
  if (auto* label = qobject_cast<QLabel*>(form->labelForField(upperBox)))
    label->setText(mode == drawing::TolSymmetric ? QStringLiteral("Toleranz ±")
                                                 : QStringLiteral("Oberes Abmaß"));
  form->setRowVisible(lowerBox, mode == drawing::TolDeviations || mode == drawing::TolLimits);
  form->setRowVisible(fitBox, mode == drawing::TolFit);
  form->setRowVisible(fitDevBox, mode == drawing::TolFit);
}

void DimensionFields::onChange(QObject* context, const std::function<void()>& refresh) const {
  QObject::connect(valueEdit, &QLineEdit::textChanged, context, refresh);
  QObject::connect(suffixEdit, &QLineEdit::textChanged, context, refresh);
  QObject::connect(prefixBox, &QComboBox::currentTextChanged, context, refresh);
  if (kindBox) QObject::connect(kindBox, &QComboBox::currentIndexChanged, context, refresh);
  QObject::connect(tolBox, &QComboBox::currentIndexChanged, context, refresh);
  // The index signal covers a pick from the list, the text signal also typing. One pick can fire
  // both, so refresh must bear running twice in a row.
  QObject::connect(fitBox, &QComboBox::currentIndexChanged, context, refresh);
  QObject::connect(fitBox, &QComboBox::currentTextChanged, context, refresh);
  for (QDoubleSpinBox* box : {upperBox, lowerBox})
    QObject::connect(box, &QDoubleSpinBox::valueChanged, context, refresh);
  QObject::connect(decimalsBox, &QSpinBox::valueChanged, context, refresh);
  for (QCheckBox* box : {fitDevBox, referenceBox, inspectionBox})
    QObject::connect(box, &QCheckBox::toggled, context, refresh);
}

}  // namespace

void DrawingWindow::editDimension(int id) {
  const drawing::Dim* original = findDim(currentSheet(), id);
  if (!original) return;
  // The dialog works on this copy: cancelling leaves the sheet untouched, and the fields without a
  // widget travel along unchanged.
  drawing::Dim copy = *original;
  const drawing::Style style = currentSheet().style;

  TvkDialog dialog(QStringLiteral("Maß bearbeiten"), QStringLiteral("dimension"), this);
  auto* form = new QFormLayout(dialog.body);
  form->setVerticalSpacing(9);
  const DimensionFields fields(form, copy);

  dialog.addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* apply = dialog.addButton(QStringLiteral("Übernehmen"), true);
  connect(apply, &QPushButton::clicked, &dialog, &QDialog::accept);

  // The order counts: read() first brings the chosen mode into copy, then the rows and the preview
  // follow from it. Everything is captured by reference, which holds because the dialog closes
  // before this function returns.
  const auto refresh = [&] {
    fields.read(copy);
    fields.showToleranceRows(copy.tol);
    fields.preview->setText(previewHtml(drawing::dimensionText(copy, style)));
    // Rows come and go: the height follows them, the width stays.
    dialog.layout()->activate();
    // A height of 0 is raised to the layout's minimum. That minimum is up to date only because
    // activate() ran just before; without it the dialog would keep the height of the previous
    // rows.
    dialog.resize(dialog.width(), 0);
  };
  // Runs once before anything is connected, so the dialog opens with the right rows and a filled
  // preview.
  refresh();
  fields.onChange(&dialog, refresh);
  dialog.resize(460, 0);

  if (dialog.exec() != QDialog::Accepted) return;
  // Reads the widgets once more, so that what is stored is what they held on acceptance.
  refresh();
  // Looked up anew, because the list may have changed while the dialog ran. If the dimension is
  // gone, the edit is dropped and no change is recorded.
  drawing::Dim* target = findDim(currentSheet(), id);
  if (!target) return;
  *target = copy;
  recordChange(QStringLiteral("Maß bearbeiten"));
}

void DrawingWindow::dimensionMenu(int id, QPoint globalPos) {
  const drawing::Dim* dim = findDim(currentSheet(), id);
  if (!dim) return;
  selectedDim_ = id;
  canvas_->update();
  const Theme& theme = Theme::instance();

  // The chosen entry runs once the menu has closed, so that the dialog it may
  // open is not nested in the menu's own loop.
  std::function<void()> chosen;
  // Wraps an edit into an action to be run later. It captures by value and finds the dimension by
  // id only when it runs, so it depends on no pointer from the time the menu was built. A change
  // is recorded only if the dimension was still there.
  const auto change = [this, id](const QString& label, std::function<void(drawing::Dim&)> edit) {
    return [this, id, label, edit] {
      drawing::Dim* target = findDim(currentSheet(), id);
      if (!target) return;
      edit(*target);
      recordChange(label);
    };
  };

  // Declared after chosen, which its connections capture by reference, so the menu is destroyed
  // first.
  QMenu menu(this);
  connect(menu.addAction(theme.icon(QStringLiteral("dimension")), QStringLiteral("Bearbeiten …")),
          &QAction::triggered, &menu, [&] { chosen = [this, id] { editDimension(id); }; });
  menu.addSeparator();
  QMenu* tolerance = menu.addMenu(QStringLiteral("Toleranz"));
  // Adds a tolerance entry. Triggering it only puts the ready action into chosen; the edit itself
  // waits until the menu has closed.
  const auto preset = [&](const QString& text, std::function<void(drawing::Dim&)> edit) {
    connect(tolerance->addAction(text), &QAction::triggered, &menu,
            [&chosen, action = change(QStringLiteral("Toleranz"), edit)] { chosen = action; });
  };
  // Clears both deviations but leaves the fit class, so the dialog still offers the same class
  // when a fit is chosen again.
  preset(QStringLiteral("Keine"), [](drawing::Dim& d) {
    d.tol = drawing::TolNone;
    d.upper = d.lower = 0;
  });
  // The amount goes into upper and lower becomes 0, the form in which the dialog edits a symmetric
  // tolerance too.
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
      // The class itself says what the tolerance is, so deviations left over from another mode are
      // cleared. fitDev stays as the user set it.
      d.tol = drawing::TolFit;
      d.upper = d.lower = 0;
      d.fit = fit;
    });

  // Adds a ticked entry for one bool of the dimension, named by a pointer to member. triggered()
  // passes the state after the click, so clicking a ticked entry writes false.
  const auto flag = [&](const QString& text, const QString& label, bool on, bool drawing::Dim::*member) {
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    action->setChecked(on);
    connect(action, &QAction::triggered, &menu, [&chosen, change, label, member](bool checked) {
      chosen = change(label, [member, checked](drawing::Dim& d) { d.*member = checked; });
    });
  };
  // dim may still be read here because the menu's event loop has not started. The actions must not
  // use it; they go by id.
  flag(QStringLiteral("Hilfsmaß ( )"), QStringLiteral("Hilfsmaß"), dim->reference, &drawing::Dim::reference);
  flag(QStringLiteral("Prüfmaß"), QStringLiteral("Prüfmaß"), dim->inspection, &drawing::Dim::inspection);
  if (dim->kind == drawing::DimDiameter || dim->kind == drawing::DimRadius) {
    // Captured by value below, since this variable ends with the block, before the menu runs.
    // chosen and change live to the end of the function and may be captured by reference.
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
              std::erase_if(currentSheet().dims, [id](const drawing::Dim& d) { return d.id == id; });
              // The id no longer names a dimension. 0 stands for no selection, as in the result of
              // dimensionAt().
              selectedDim_ = 0;
              recordChange(QStringLiteral("Maß löschen"));
            };
          });

  menu.exec(globalPos);
  // Empty when the menu was dismissed without a choice; then nothing is changed or recorded.
  if (chosen) chosen();
}

void DrawingWindow::editStyle() {
  // Used only to fill the widgets. After exec() the style is fetched again, so that no reference
  // has to outlast the event loop.
  drawing::Style& current = currentSheet().style;
  TvkDialog dialog(QStringLiteral("Bemaßungsstil"), QStringLiteral("dimension"), this);
  auto* form = new QFormLayout(dialog.body);

  auto* heightBox = new QComboBox;
  for (const double h : {2.5, 3.5, 5.0, 7.0})
    heightBox->addItem(QStringLiteral("%1 mm").arg(drawing::formatNumber(h, -1)), h);
  // A height the list does not offer (from a file) is kept unless another is chosen.
  int heightIndex = heightBox->findData(current.textHeight);
  // A stored height of 4 mm becomes a fifth entry with index 4. NaN or infinity is not offered;
  // the index stays -1 and the box falls back to entry 0, 2.5 mm.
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
  // An arrow length from a file outside this range is clamped when the box is filled: 8 mm shows
  // as 6 and is stored as 6 once the dialog is accepted.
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
  // The number comes from the entry's data, not from its text, which carries a unit and is
  // formatted for display.
  style.textHeight = heightBox->currentData().toDouble();
  style.decimals = decimalsBox->value();
  style.arrow = arrowBox->value();
  recordChange(QStringLiteral("Bemaßungsstil"));
}

}  // namespace tvk::app
