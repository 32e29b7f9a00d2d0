#include "app/dialogs/SettingsDialog.h"

#include "app/dialogs/InitialSize.h"
#include "app/shell/MessageBoxes.h"
#include "app/view/GlRenderer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace tvk::app {

namespace {

// Keys and stored values are shared with the readers: the window applies
// "nav" and "touchpad" to the 3D view, the body export passes "meshQuality"
// as linear deflection, start-up chooses the graphics mode from "gl", and the
// updater asks "checkUpdates".
const char kNavKey[] = "nav";
const char kTouchpadKey[] = "touchpad";
const char kMeshQualityKey[] = "meshQuality";
const char kGlKey[] = "gl";
const char kCheckUpdatesKey[] = "checkUpdates";

constexpr double kDefaultMeshQuality = 0.02;
constexpr double kSameQuality = 1e-9;

using Choices = std::initializer_list<std::pair<const char*, const char*>>;

QComboBox* textChoices(Choices choices, const QString& stored, QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (const auto& [label, value] : choices)
    box->addItem(QString::fromUtf8(label), QString::fromLatin1(value));
  // Exact, case-sensitive: anything the program did not write means the first entry.
  for (int i = 0; i < box->count(); ++i)
    if (box->itemData(i).toString() == stored) box->setCurrentIndex(i);
  return box;
}

QComboBox* meshQualityChoices(double stored, QWidget* parent) {
  auto* box = new QComboBox(parent);
  const std::pair<const char*, double> choices[] = {
      {"Grob (kleine Dateien)", 0.1}, {"Mittel", 0.05}, {"Fein", 0.02}, {"Sehr fein", 0.005}};
  for (const auto& [label, value] : choices) box->addItem(QString::fromUtf8(label), value);
  for (int i = 0; i < box->count(); ++i)
    if (std::abs(box->itemData(i).toDouble() - stored) < kSameQuality) box->setCurrentIndex(i);
  return box;
}

QLabel* hint(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("Hint"));
  return label;
}

QLabel* wrappedHint(const QString& text, QWidget* parent) {
  QLabel* label = hint(text, parent);
  label->setWordWrap(true);
  // Under its field, not centred in whatever height the row gets.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The mode of the running program, which start-up decided; a changed choice
// only counts from the next start. A driver that has no card to use falls
// back to a software rasteriser by itself, which its name tells.
QString graphicsInEffect() {
  const QString reason = qApp->property("softwareGl").toString();
  if (!reason.isEmpty()) return QStringLiteral("Zurzeit: Software-Rendering – Grund: ") + reason;
  const QString renderer = qApp->property(kGlRendererProperty).toString();
  if (isSoftwareRenderer(renderer))
    return QStringLiteral("Zurzeit: Software-Rendering – der Treiber zeichnet ohne Grafikkarte (%1)")
        .arg(renderer);
  return QStringLiteral("Zurzeit: Grafikkarte");
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Einstellungen"), QStringLiteral("settings"), parent) {
  const QSettings settings;
  auto* form = new QFormLayout(body);
  form->setVerticalSpacing(12);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  QComboBox* nav = textChoices({{"Solid Edge – mittlere Taste dreht, Umschalt+Mitte verschiebt", "solidedge"},
                                {"Fusion – mittlere Taste verschiebt, Umschalt+Mitte dreht", "fusion"}},
                               settings.value(QLatin1String(kNavKey)).toString(), body);
  form->addRow(QStringLiteral("Navigation"), nav);
  QComboBox* touchpad =
      textChoices({{"Zwei Finger wischen dreht (Strg = Zoom, Umschalt = Verschieben)", "rotate"},
                   {"Zwei Finger wischen zoomt (wie ein Mausrad)", "zoom"}},
                  settings.value(QLatin1String(kTouchpadKey)).toString(), body);
  form->addRow(QStringLiteral("Touchpad"), touchpad);
  form->addRow(QString(),
               wrappedHint(QStringLiteral("Drehen geht immer auch mit gedrückter rechter Maustaste, den "
                                          "Pfeiltasten oder dem Orbit-Knopf unten in der Ansicht."),
                           body));
  QComboBox* meshQuality = meshQualityChoices(
      settings.value(QLatin1String(kMeshQualityKey), kDefaultMeshQuality).toDouble(), body);
  form->addRow(QStringLiteral("Netzqualität (STL/OBJ/glTF)"), meshQuality);
  const QString storedGl = settings.value(QLatin1String(kGlKey), QStringLiteral("auto")).toString();
  QComboBox* gl = textChoices({{"Automatisch (Software in virtuellen Maschinen)", "auto"},
                               {"Grafikkarte (OpenGL-Hardware)", "hardware"},
                               {"Software (Mesa llvmpipe – stabil, langsamer)", "software"}},
                              storedGl, body);
  form->addRow(QStringLiteral("Grafikausgabe"), gl);
  form->addRow(QString(), hint(graphicsInEffect(), body));
  auto* checkUpdates = new QCheckBox(QStringLiteral("Beim Start nach Updates suchen"), body);
  checkUpdates->setChecked(settings.value(QLatin1String(kCheckUpdatesKey), true).toBool());
  form->addRow(QString(), checkUpdates);
  form->addRow(
      wrappedHint(QStringLiteral("Die Navigation gilt sofort, die Grafikausgabe nach einem Neustart; alle "
                                 "Einstellungen werden pro Benutzer gespeichert "
                                 "(~/.config/Kestrune/Tarvik.conf)."),
                  body));

  addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* save = addButton(QStringLiteral("Speichern"), true);
  connect(save, &QPushButton::clicked, this, [this, nav, touchpad, meshQuality, gl, checkUpdates, storedGl] {
    QSettings out;
    out.setValue(QLatin1String(kNavKey), nav->currentData());
    out.setValue(QLatin1String(kTouchpadKey), touchpad->currentData());
    out.setValue(QLatin1String(kMeshQualityKey), meshQuality->currentData());
    out.setValue(QLatin1String(kCheckUpdatesKey), checkUpdates->isChecked());
    const QString chosenGl = gl->currentData().toString();
    if (chosenGl != storedGl) {
      out.setValue(QLatin1String(kGlKey), chosenGl);
      showInfoBox(this, QStringLiteral("Grafikausgabe"),
                  QStringLiteral("Die Grafikausgabe wird beim nächsten Start von Tarvik umgestellt."));
    }
    accept();
  });
  setInitialSize(*this, 560, 280);
}

}  // namespace tvk::app
