// The settings dialog: what it shows for stored values, what "Speichern"
// writes, and the line that tells the graphics mode of the running program.
#include "app/dialogs/SettingsDialog.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::SettingsDialog;

// Each test starts from and leaves behind a user without stored settings.
class Settings : public ::testing::Test {
 protected:
  // QSettings() without arguments opens the store of the running application. It is cleared on
  // both sides of a test, so values left by a run that was cut short do not reach the next one.
  void SetUp() override { QSettings().clear(); }
  void TearDown() override { QSettings().clear(); }
};

// The list that offers the entry.
QComboBox* listWith(QDialog& dialog, const QString& entry) {
  // A list is recognised by one of its entries, so the tests need no object names. findText
  // compares the whole text including case by default, and the first list with a match wins, so
  // the entry must not occur in two lists.
  for (QComboBox* box : dialog.findChildren<QComboBox*>())
    if (box->findText(entry) >= 0) return box;
  ADD_FAILURE() << "no list offers " << entry.toStdString();
  return nullptr;
}

// The entry only finds the list; the result is what that list has selected. Asking with "Sehr
// fein" can therefore return "Fein".
QString shown(QDialog& dialog, const char* entry) {
  QComboBox* box = listWith(dialog, QString::fromUtf8(entry));
  return box ? box->currentText() : QString();
}

// The texts come in the order in which findChildren meets the labels. The test of the defaults
// compares the whole list, so there the order counts too.
QStringList hints(QDialog& dialog) {
  QStringList texts;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->objectName() == QLatin1String("Hint")) texts << label->text();
  return texts;
}

// The caption must match exactly. The result is null otherwise, and the tests call straight
// through the pointer.
QPushButton* button(QDialog& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// These three entries are the ones selected without stored values. They also serve as the handles
// by which listWith finds their lists.
const char kNavEntry[] = "Solid Edge – mittlere Taste dreht, Umschalt+Mitte verschiebt";
const char kTouchEntry[] = "Zwei Finger wischen dreht (Strg = Zoom, Umschalt = Verschieben)";
const char kGlEntry[] = "Automatisch (Software in virtuellen Maschinen)";

TEST_F(Settings, WithoutStoredValuesShowsTheDefaults) {
  SettingsDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Einstellungen"));
  // 560 × 280 asked; the dialog grows where its rows need more (the
  // pictures check that no text is cut).
  EXPECT_EQ(dialog.size().expandedTo(QSize(560, 280)), dialog.size());
  EXPECT_EQ(shown(dialog, kNavEntry), QString::fromUtf8(kNavEntry));
  EXPECT_EQ(shown(dialog, kTouchEntry), QString::fromUtf8(kTouchEntry));
  EXPECT_EQ(shown(dialog, "Sehr fein"), QStringLiteral("Fein"));
  EXPECT_EQ(shown(dialog, kGlEntry), QString::fromUtf8(kGlEntry));
  auto* update = dialog.findChild<QCheckBox*>();
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->text(), QStringLiteral("Beim Start nach Updates suchen"));
  EXPECT_TRUE(update->isChecked());
  // The middle line names the graphics card because neither softwareGl nor glRenderer is set on
  // the application here. ModeLine removes both after each of its cases, so this holds in whatever
  // order the tests run.
  const QStringList expected = {
      QStringLiteral("Drehen geht immer auch mit gedrückter rechter Maustaste, den Pfeiltasten oder dem "
                     "Orbit-Knopf unten in der Ansicht."),
      QStringLiteral("Zurzeit: Grafikkarte"),
      QStringLiteral("Die Navigation gilt sofort, die Grafikausgabe nach einem Neustart; alle Einstellungen "
                     "werden pro Benutzer gespeichert (~/.config/Kestrune/Tarvik.conf).")};
  EXPECT_EQ(hints(dialog), expected);
  EXPECT_EQ(button(dialog, QStringLiteral("Speichern"))->objectName(), QStringLiteral("Primary"));
  EXPECT_TRUE(button(dialog, QStringLiteral("Speichern"))->isDefault());
}

// One stored value, the entry it must select and the value that saving leaves behind. saved
// differs from stored where the stored value matches no entry exactly. The label becomes part of
// the test's name, for which GoogleTest takes only letters, digits and underscores.
struct StoredCase {
  const char* label;
  const char* key;
  QVariant stored;
  const char* entryOfList;  // any entry of the list that shows the key
  const char* shown;
  QVariant saved;  // what "Speichern" leaves under the key
};

// Settings already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class StoredValue : public Settings, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValue, SelectsItsEntryAndSavingWritesThatEntry) {
  const StoredCase& c = GetParam();
  // Written before the dialog is built, so that the dialog finds it when it fills its lists.
  QSettings().setValue(QLatin1String(c.key), c.stored);
  SettingsDialog dialog(nullptr);
  EXPECT_EQ(shown(dialog, c.entryOfList), QString::fromUtf8(c.shown));
  button(dialog, QStringLiteral("Speichern"))->click();
  const QVariant saved = QSettings().value(QLatin1String(c.key));
  // The type of the expected value selects the comparison. A settings file may hold a number as
  // text, so the stored value is converted first and compared with a tolerance of a few units in
  // the last place.
  if (c.saved.typeId() == QMetaType::Double)
    EXPECT_DOUBLE_EQ(saved.toDouble(), c.saved.toDouble());
  else
    EXPECT_EQ(saved.toString(), c.saved.toString());
}

const char kFusionEntry[] = "Fusion – mittlere Taste verschiebt, Umschalt+Mitte dreht";
const char kSoftwareEntry[] = "Software (Mesa llvmpipe – stabil, langsamer)";

// Names are matched with their case: "Fusion" is not "fusion", so the default entry is shown and
// "solidedge" is saved. Mesh values match with a small tolerance: 0.0500000001 selects "Mittel"
// and is saved as 0.05. A value that matches nothing goes to the coarse entry and not to its
// nearest neighbour: 0.03 lies between 0.02 and 0.05, yet it is shown as "Grob" and saved as 0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValue,
    ::testing::Values(StoredCase{"NavOtherCase", "nav", QStringLiteral("Fusion"), kNavEntry, kNavEntry,
                                 QStringLiteral("solidedge")},
                      StoredCase{"NavFusion", "nav", QStringLiteral("fusion"), kNavEntry, kFusionEntry,
                                 QStringLiteral("fusion")},
                      StoredCase{"TouchpadZoom", "touchpad", QStringLiteral("zoom"), kTouchEntry,
                                 "Zwei Finger wischen zoomt (wie ein Mausrad)", QStringLiteral("zoom")},
                      StoredCase{"TouchpadOtherCase", "touchpad", QStringLiteral("Zoom"), kTouchEntry,
                                 kTouchEntry, QStringLiteral("rotate")},
                      StoredCase{"MeshNearlyMedium", "meshQuality", 0.0500000001, "Fein", "Mittel", 0.05},
                      StoredCase{"MeshCoarser", "meshQuality", 0.2, "Fein", "Grob (kleine Dateien)", 0.1},
                      StoredCase{"MeshBetween", "meshQuality", 0.03, "Fein", "Grob (kleine Dateien)", 0.1},
                      StoredCase{"MeshVeryFine", "meshQuality", 0.005, "Fein", "Sehr fein", 0.005},
                      StoredCase{"GlSoftware", "gl", QStringLiteral("software"), kGlEntry, kSoftwareEntry,
                                 QStringLiteral("software")},
                      StoredCase{"GlHardware", "gl", QStringLiteral("hardware"), kGlEntry,
                                 "Grafikkarte (OpenGL-Hardware)", QStringLiteral("hardware")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Settings, SaveWritesTheFourKeysAndAsksNothingWhileTheGraphicsOutputStays) {
  SettingsDialog dialog(nullptr);
  // Unchecked because the default is checked: only a value really taken from the box can come out
  // as false. The read below passes true as its fallback, so a missing key would fail too.
  dialog.findChild<QCheckBox*>()->setChecked(false);
  // Stands ready before the click. If a message box did appear, it would be answered and noted
  // instead of blocking the test.
  ModalAnswer box(QStringLiteral("OK"));
  button(dialog, QStringLiteral("Speichern"))->click();
  QApplication::processEvents();
  EXPECT_FALSE(box.seen().shown);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const QSettings settings;
  EXPECT_EQ(settings.value(QStringLiteral("nav")).toString(), QStringLiteral("solidedge"));
  EXPECT_EQ(settings.value(QStringLiteral("touchpad")).toString(), QStringLiteral("rotate"));
  EXPECT_DOUBLE_EQ(settings.value(QStringLiteral("meshQuality")).toDouble(), 0.02);
  EXPECT_FALSE(settings.value(QStringLiteral("checkUpdates"), true).toBool());
  // An unchanged graphics output is not written at all, so the key stays absent and the other four
  // are the ones stored.
  EXPECT_FALSE(settings.contains(QStringLiteral("gl")));
}

TEST_F(Settings, AnotherGraphicsOutputIsWrittenAndAnnouncedOnce) {
  QSettings().setValue(QStringLiteral("gl"), QStringLiteral("auto"));
  SettingsDialog dialog(nullptr);
  QComboBox* gl = listWith(dialog, QString::fromUtf8(kGlEntry));
  // The entry is chosen by its text, so the test does not depend on the order of the list.
  gl->setCurrentIndex(gl->findText(QStringLiteral("Grafikkarte (OpenGL-Hardware)")));
  // Two answers stand by, so that a second box would be answered and counted.
  ModalAnswer first(QStringLiteral("OK"));
  ModalAnswer second(QStringLiteral("OK"));
  button(dialog, QStringLiteral("Speichern"))->click();
  QApplication::processEvents();
  // The sum is 1 only if exactly one box appeared: 0 means no announcement, 2 a repeated one.
  // Which of the two answers met the box is left open, so the next line takes the one that did.
  ASSERT_EQ(int(first.seen().shown) + int(second.seen().shown), 1);
  const ModalSeen& box = first.seen().shown ? first.seen() : second.seen();
  EXPECT_EQ(box.title, QStringLiteral("Grafikausgabe"));
  EXPECT_EQ(box.text, QStringLiteral("Die Grafikausgabe wird beim nächsten Start von Tarvik umgestellt."));
  EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(QSettings().value(QStringLiteral("gl")).toString(), QStringLiteral("hardware"));
}

TEST_F(Settings, CancelWritesNothing) {
  SettingsDialog dialog(nullptr);
  listWith(dialog, QString::fromUtf8(kNavEntry))->setCurrentIndex(1);
  QComboBox* gl = listWith(dialog, QString::fromUtf8(kGlEntry));
  gl->setCurrentIndex(gl->findText(QString::fromUtf8(kSoftwareEntry)));
  dialog.show();
  button(dialog, QStringLiteral("Abbrechen"))->click();
  // A QDialog that was never closed reports Rejected as well, so this line proves little by
  // itself. The empty store below shows that neither of the two changed lists was written.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// What the application knows about its graphics mode and the line the dialog must show for it. The
// renderer comes last and has a default, so rows without a driver name can leave it out.
struct ModeCase {
  const char* label;
  const char* softwareGl;
  const char* chosen;  // stored graphics output, which must not matter
  const char* line;
  const char* renderer = "";  // what the 3D view's driver reported
};

class ModeLine : public Settings, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // The properties sit on the application object, which outlives the test. Setting an invalid
  // QVariant removes a dynamic property. The override replaces the base version, so clearing the
  // settings has to be called explicitly.
  void TearDown() override {
    qApp->setProperty("softwareGl", QVariant());
    qApp->setProperty("glRenderer", QVariant());
    Settings::TearDown();
  }
};

TEST_P(ModeLine, TellsTheModeOfTheRunningProgram) {
  const ModeCase& c = GetParam();
  qApp->setProperty("softwareGl", QString::fromUtf8(c.softwareGl));
  qApp->setProperty("glRenderer", QString::fromUtf8(c.renderer));
  // In the first two rows the stored choice contradicts the running mode: "software" is stored
  // while the line names the card, and the other way round. A dialog that read the setting would
  // fail there.
  QSettings().setValue(QStringLiteral("gl"), QString::fromLatin1(c.chosen));
  SettingsDialog dialog(nullptr);
  EXPECT_TRUE(hints(dialog).contains(QString::fromUtf8(c.line))) << hints(dialog).join('|').toStdString();
}

// A reason in softwareGl gives the software line with that reason. With an empty reason the
// driver's name decides: llvmpipe and the Microsoft basic driver count as drawing without a card,
// while the Intel name and an empty one count as a card.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeLine,
    ::testing::Values(ModeCase{"CardChosenSoftware", "", "software", "Zurzeit: Grafikkarte"},
                      ModeCase{"VirtualMachine", "virtuelle Maschine (QEMU)", "hardware",
                               "Zurzeit: Software-Rendering – Grund: virtuelle Maschine (QEMU)"},
                      ModeCase{"Setting", "Einstellung", "auto",
                               "Zurzeit: Software-Rendering – Grund: Einstellung"},
                      ModeCase{"CardDriver", "", "auto", "Zurzeit: Grafikkarte",
                               "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"},
                      ModeCase{"DriverFellBackToLlvmpipe", "", "auto",
                               "Zurzeit: Software-Rendering – der Treiber zeichnet ohne Grafikkarte "
                               "(llvmpipe (LLVM 15.0.6, 256 bits))",
                               "llvmpipe (LLVM 15.0.6, 256 bits)"},
                      ModeCase{"WindowsBasicDriver", "", "auto",
                               "Zurzeit: Software-Rendering – der Treiber zeichnet ohne Grafikkarte "
                               "(Microsoft Basic Render Driver)",
                               "Microsoft Basic Render Driver"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tvk::test
