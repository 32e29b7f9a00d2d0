// The dialog "Schriftfeld": the typed values of the title block, the general
// tolerance, the company logo and the defaults for new drawings.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "app/drawings/DrawingWindow.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/TvkDialog.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

// In the order of the form.
const char* const kFormKeys[] = {
    "Benennung", "Zeichnungsnummer", "Revision",   "Werkstoff", "Gewicht", "Gezeichnet",
    "Datum",     "Geprüft",          "Geprüft am", "Firma"};
// Key of the one value that has a combo box instead of a line edit. It is kept out of kFormKeys,
// so the loop over the form does not cover it and each step below handles it separately.
const QString kTolerance = QStringLiteral("Allgemeintoleranz");

QString logoLabel(const QString& path) {
  if (path.isEmpty()) return QStringLiteral("kein Logo");
  const QString name = QFileInfo(path).fileName();
  // A path whose file cannot be read keeps its name in the label with a note, so the user sees
  // which file is meant.
  return logoProblem(path).isEmpty() ? name : QStringLiteral("%1 (lässt sich nicht lesen)").arg(name);
}

// The logo, and with asDefaults the values new drawings start from.
void storeSettings(const QString& logo, std::map<QString, QString>& values, bool asDefaults) {
  QSettings settings;
  settings.setValue(QStringLiteral("titleBlock/logo"), logo);
  // The logo is already stored at this point, whatever the check box says; the rest needs
  // asDefaults.
  if (!asDefaults) return;
  settings.setValue(QStringLiteral("titleBlock/Firma"), values[QStringLiteral("Firma")]);
  settings.setValue(QStringLiteral("titleBlock/Gezeichnet"), values[QStringLiteral("Gezeichnet")]);
  settings.setValue(QStringLiteral("titleBlock/Geprüft"), values[QStringLiteral("Geprüft")]);
  settings.setValue(QStringLiteral("titleBlock/Allgemeintoleranz"), values[kTolerance]);
}

}  // namespace

// Fills the form from the current sheet, runs it modally, and on acceptance writes the values to
// the sheets, then the settings, then the undo entry. Qt parents own the widgets, so the raw
// pointers stay valid until the dialog goes out of scope, and the fields can still be read after
// exec().
void DrawingWindow::editTitleBlock() {
  TvkDialog dialog(QStringLiteral("Schriftfeld"), QStringLiteral("titleblock"), this);
  auto* form = new QFormLayout(dialog.body);
  std::map<QString, QLineEdit*> fields;
  std::map<QString, QString> shown;  // what the dialog showed, to tell the user's changes
  for (const char* key : kFormKeys) {
    const QString name = QString::fromUtf8(key);
    const QString value = currentSheet().title[name];
    auto* edit = new QLineEdit(value);
    form->addRow(name, edit);
    fields[name] = edit;
    shown[name] = value;
  }
  auto* tolerance = new QComboBox;
  tolerance->setEditable(true);
  tolerance->addItems({QStringLiteral("ISO 2768-f"), QStringLiteral("ISO 2768-m"),
                       QStringLiteral("ISO 2768-c"), QStringLiteral("ISO 2768-v"),
                       QStringLiteral("ISO 2768-mK"), QStringLiteral("ISO 2768-fH"),
                       QStringLiteral("ISO 8015")});
  shown[kTolerance] = currentSheet().title[kTolerance];
  // The box is editable, so a stored text that is not in the list is shown as it is.
  tolerance->setCurrentText(shown[kTolerance]);
  form->addRow(kTolerance, tolerance);

  // The logo comes from the application settings and not from the sheet, so it is shared by all
  // drawings.
  QString logo = QSettings().value(QStringLiteral("titleBlock/logo")).toString();
  auto* logoRow = new QWidget;
  auto* logoLayout = new QHBoxLayout(logoRow);
  logoLayout->setContentsMargins(0, 0, 0, 0);
  auto* logoName = new QLabel(logoLabel(logo));
  logoName->setObjectName(QStringLiteral("Hint"));
  logoLayout->addWidget(logoName, 1);
  auto* choose = new QPushButton(QStringLiteral("Bild wählen …"));
  auto* remove = new QPushButton(QStringLiteral("Entfernen"));
  logoLayout->addWidget(choose);
  logoLayout->addWidget(remove);
  form->addRow(QStringLiteral("Firmenlogo"), logoRow);
  // The lambdas capture locals by reference. That works because the clicks arrive during exec(),
  // while this function is still running.
  connect(choose, &QPushButton::clicked, &dialog, [&] {
    const QString path = platform::openFileName(&dialog, QStringLiteral("Firmenlogo"), QDir::homePath(),
                                                QStringLiteral("Bilder (*.png *.jpg *.jpeg *.svg *.bmp)"));
    // Cancelling the file dialog keeps the logo chosen before.
    if (path.isEmpty()) return;
    logo = path;
    logoName->setText(logoLabel(logo));
  });
  connect(remove, &QPushButton::clicked, &dialog, [&] {
    logo.clear();
    logoName->setText(logoLabel(logo));
  });

  auto* defaults = new QCheckBox(QStringLiteral(
      "Firma, Zeichner, Prüfer, Allgemeintoleranz und Logo als Vorgabe für neue Zeichnungen speichern"));
  defaults->setChecked(true);
  form->addRow(defaults);
  auto* allSheets = new QCheckBox(QStringLiteral("Für alle Blätter dieser Zeichnung übernehmen"));
  allSheets->setChecked(true);
  form->addRow(allSheets);

  dialog.addButton(QStringLiteral("Abbrechen"), false);
  connect(dialog.addButton(QStringLiteral("Übernehmen"), true), &QPushButton::clicked, &dialog,
          &QDialog::accept);
  dialog.resize(560, 0);
  // Until here only local copies have changed, so leaving the dialog another way touches neither
  // sheets nor settings.
  if (dialog.exec() != QDialog::Accepted) return;

  std::map<QString, QString> values;
  for (const auto& [key, edit] : fields) values[key] = edit->text().trimmed();
  values[kTolerance] = tolerance->currentText().trimmed();
  // The current sheet takes every value; the others only what the user
  // changed here, so that one sheet's name, number or weight does not
  // overwrite every other sheet's.
  std::vector<drawing::Sheet>& sheets = controller_->document().drawings;
  // With three sheets and only "Revision" changed from A to B, the current sheet takes the whole
  // form and the other two take just B. The comparison trims the shown value too, because the
  // typed one was trimmed; stray blanks in a stored value would otherwise count as a change.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const bool current = int(i) == sheetIndex_;
    if (!current && !allSheets->isChecked()) continue;
    for (const auto& [key, value] : values)
      if (current || value != shown[key].trimmed()) sheets[i].title[key] = value;
  }

  storeSettings(logo, values, defaults->isChecked());
  recordChange(QStringLiteral("Schriftfeld"));
  // An unreadable logo is stored all the same; the user is merely told.
  if (const QString problem = logoProblem(logo); !problem.isEmpty()) setHint(problem);
}

}  // namespace tvk::app
