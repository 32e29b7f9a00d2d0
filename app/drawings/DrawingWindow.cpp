#include "app/drawings/DrawingWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "drawing/ProjectionJob.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

// The dynamic properties that mark the tool buttons, with their tool.
const std::pair<const char*, int> kToolButtons[] = {
    {"toolSelect", DrawingWindow::ToolSelect}, {"toolDim", DrawingWindow::ToolDimension},
    {"toolNote", DrawingWindow::ToolNote},     {"toolSurface", DrawingWindow::ToolSurface},
    {"toolTol", DrawingWindow::ToolGdt},       {"toolDatum", DrawingWindow::ToolDatum},
};

QString toolPrompt(int tool, int dimMode) {
  switch (tool) {
    case DrawingWindow::ToolSelect:
      return QStringLiteral(
          "Ziehen verschiebt Ansichten und Maße · Doppelklick bearbeitet ein Maß · Rechtsklick: Menü · Entf "
          "löscht");
    case DrawingWindow::ToolDimension:
      return dimMode == 0
                 ? QStringLiteral(
                       "Bemaßen: Kante, Kreis, Bogen oder Eckpunkt anklicken (Strg: Kantenmitte) · Esc "
                       "beendet")
                 : QStringLiteral(
                       "Erstes Maß wie gewohnt setzen, danach nur noch Punkte anklicken · Esc beendet");
    case DrawingWindow::ToolNote:
      return QStringLiteral("Hinweis: Bezugspunkt anklicken");
    case DrawingWindow::ToolSurface:
      return QStringLiteral("Oberflächenangabe: Kante anklicken");
    case DrawingWindow::ToolDetail:
      return QStringLiteral("Einzelheit: Mitte des Ausschnitts in einer Ansicht anklicken");
    case DrawingWindow::ToolBreakout:
      return QStringLiteral("Ausbruch: erste Ecke des Bereichs in einer Ansicht anklicken");
    case DrawingWindow::ToolGdt:
      return QStringLiteral(
          "Form-/Lagetoleranz: Kante oder Punkt anklicken, auf den sich die Toleranz bezieht");
    case DrawingWindow::ToolDatum:
      return QStringLiteral("Bezug: Kante anklicken, die Bezugselement wird");
    case DrawingWindow::ToolBalloon:
      return QStringLiteral("Positionsnummer: Punkt auf dem Teil anklicken, dann Lage der Nummer");
    default:
      return {};
  }
}

// The entry whose data equals the value, else the first.
int entryOf(const QComboBox* combo, const QVariant& value) {
  const int i = combo->findData(value);
  return i < 0 ? 0 : i;
}

}  // namespace

DrawingWindow::DrawingWindow(DocumentController* controller, int sheetIndex, QWidget* parent)
    : QMainWindow(parent), controller(controller), sheetIndex(sheetIndex < 0 ? 0 : sheetIndex) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Zeichnung – %1 – Tarvik").arg(controller->title()));
  setWindowIcon(Theme::instance().appIcon());
  buildUi();
  titleBlockValues();
  resize(1400, 900);
}

DrawingWindow::~DrawingWindow() {
  cancelBackground();
}

drawing::Sheet& DrawingWindow::currentSheet() {
  std::vector<drawing::Sheet>& sheets = controller->document().drawings;
  if (std::size_t(sheetIndex) >= sheets.size()) sheets.resize(std::size_t(sheetIndex) + 1);
  return sheets[std::size_t(sheetIndex)];
}

drawing::View* DrawingWindow::findView(int id) {
  for (drawing::View& view : currentSheet().views)
    if (view.id == id) return &view;
  return nullptr;
}

void DrawingWindow::addRibbonButton(const QString& label, const QString& icon, const QString& tooltip,
                                    const char* toolProperty, QToolButton** made) {
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("RibbonButton"));
  button->setIcon(Theme::instance().icon(icon));
  button->setIconSize(QSize(24, 24));
  button->setText(label);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setToolTip(tooltip);
  if (toolProperty) {
    button->setCheckable(true);
    button->setProperty(toolProperty, true);
  }
  button->setMinimumWidth(std::max(56, QFontMetrics(button->font()).horizontalAdvance(label) + 16));
  ribbonRow_->addWidget(button);
  if (made) *made = button;
}

void DrawingWindow::buildUi() {
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("Central"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* ribbon = new QWidget;
  ribbon->setObjectName(QStringLiteral("Ribbon"));
  ribbon->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(ribbon);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  ribbonRow_ = row;
  column->addWidget(ribbon);

  const auto label = [row](const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    row->addWidget(l);
  };
  label(QStringLiteral("TVK"), "Brand");
  label(QStringLiteral("/ZEICHNUNG"), "BrandAccent");
  row->addSpacing(16);
  label(QStringLiteral("Blatt"), "Hint");
  formatCombo = new QComboBox;
  for (const char* format : {"A4", "A3", "A2", "A1", "A0"})
    formatCombo->addItem(QStringLiteral("%1 quer").arg(QLatin1String(format)), QString::fromLatin1(format));
  row->addWidget(formatCombo);
  label(QStringLiteral("Maßstab"), "Hint");
  scaleCombo = new QComboBox;
  for (double scale : {5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01})
    scaleCombo->addItem(drawing::scaleText(scale), scale);
  row->addWidget(scaleCombo);
  row->addSpacing(10);

  QToolButton* viewButton = nullptr;
  addRibbonButton(QStringLiteral("Ansicht"), QStringLiteral("view_iso"),
                  QStringLiteral("Ansichten hinzufügen, anordnen, Einzelheit, Ausbruch, Schnitt"), nullptr,
                  &viewButton);
  fillViewMenu(viewButton);
  QToolButton* selectButton = nullptr;
  addRibbonButton(QStringLiteral("Auswählen"), QStringLiteral("move"),
                  QStringLiteral("Ansichten verschieben, Maße wählen (Entf löscht)"), "toolSelect",
                  &selectButton);
  selectButton->setChecked(true);
  connect(selectButton, &QToolButton::clicked, this, [this] { setTool(ToolSelect); });
  QToolButton* button = nullptr;
  addRibbonButton(
      QStringLiteral("Bemaßen"), QStringLiteral("dimension"),
      QStringLiteral("Intelligente Bemaßung: Kante → Länge, zwei Kanten → Abstand/Winkel, Kreis → ⌀, "
                     "Bogen → R, Punkte → Abstand.\nDoppelklick auf ein Maß bearbeitet es (Toleranz, "
                     "Passung, Vorsatz), Rechtsklick zeigt ein Menü."),
      "toolDim", &button);
  connect(button, &QToolButton::clicked, this, [this] { setTool(ToolDimension); });

  dimModeCombo = new QComboBox;
  dimModeCombo->addItem(QStringLiteral("Einzelmaß"), 0);
  dimModeCombo->addItem(QStringLiteral("Kettenmaß"), 1);
  dimModeCombo->addItem(QStringLiteral("Bezugsmaß"), 2);
  dimModeCombo->setToolTip(QStringLiteral(
      "Kettenmaß: jedes weitere Maß schließt an das vorige an.\nBezugsmaß: alle Maße von einer "
      "Bezugskante, gestaffelt im Abstand 7 mm (ISO 129)."));
  row->addWidget(dimModeCombo);
  connect(dimModeCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
    dimMode = dimModeCombo->itemData(i).toInt();
    resetDimensionChain();
    setTool(ToolDimension);
  });

  addRibbonButton(QStringLiteral("Hinweis"), QStringLiteral("text"),
                  QStringLiteral("Text mit Bezugslinie: Bezugspunkt, dann Textlage anklicken"), "toolNote",
                  &button);
  connect(button, &QToolButton::clicked, this, [this] { setTool(ToolNote); });
  addRibbonButton(QStringLiteral("Oberfläche"), QStringLiteral("surface"),
                  QStringLiteral("Oberflächenangabe nach ISO 1302 (Ra) auf eine Kante setzen"), "toolSurface",
                  &button);
  connect(button, &QToolButton::clicked, this, [this] { setTool(ToolSurface); });
  addRibbonButton(QStringLiteral("Auto-Maße"), QStringLiteral("parameters"),
                  QStringLiteral("Außenmaße, Bohrungslagen als Bezugsmaße und Durchmesser (gleiche "
                                 "zusammengefasst) eintragen"),
                  nullptr, &button);
  connect(button, &QToolButton::clicked, this, [this] { runCommand([this] { autoDimensionCommand(); }); });
  addRibbonButton(QStringLiteral("Stil"), QStringLiteral("settings"),
                  QStringLiteral("Bemaßungsstil: Schrifthöhe, Nachkommastellen, Pfeillänge"), nullptr,
                  &button);
  connect(button, &QToolButton::clicked, this, [this] { runCommand([this] { editStyle(); }); });
  addRibbonButton(
      QStringLiteral("Form/Lage"), QStringLiteral("gdt"),
      QStringLiteral("Form- und Lagetoleranz nach ISO 1101: Bezugspunkt auf einer Kante, dann Lage des "
                     "Toleranzrahmens"),
      "toolTol", &button);
  connect(button, &QToolButton::clicked, this, [this] { setTool(ToolGdt); });
  addRibbonButton(QStringLiteral("Bezug"), QStringLiteral("datum"),
                  QStringLiteral("Bezugsbuchstabe (A, B, C …) an eine Kante setzen"), "toolDatum", &button);
  connect(button, &QToolButton::clicked, this, [this] { setTool(ToolDatum); });
  addRibbonButton(QStringLiteral("Positionen"), QStringLiteral("balloon"),
                  QStringLiteral("Positionsnummern und Stückliste (Baugruppenzeichnung)"), nullptr, &button);
  fillBalloonMenu(button);
  addRibbonButton(QStringLiteral("Prüfplan"), QStringLiteral("inspection"),
                  QStringLiteral("Prüfmerkmale nummerieren und Prüfplan (PDF/CSV) mit Nenn-, Grenzmaßen und "
                                 "Prüfmitteln erstellen"),
                  nullptr, &button);
  connect(button, &QToolButton::clicked, this, [this] { runCommand([this] { showInspectionPlan(); }); });
  addRibbonButton(QStringLiteral("Schriftfeld"), QStringLiteral("titleblock"),
                  QStringLiteral("Schriftfeld ausfüllen, Firmenlogo und Firmenvorgaben"), nullptr, &button);
  connect(button, &QToolButton::clicked, this, [this] { runCommand([this] { editTitleBlock(); }); });
  addRibbonButton(QStringLiteral("Export"), QStringLiteral("export"),
                  QStringLiteral("Als PDF, SVG, DXF oder PNG speichern"), nullptr, &button);
  connect(button, &QToolButton::clicked, this, [this] { runCommand([this] { exportDrawing(); }); });
  row->addStretch(1);

  canvas = new SheetCanvas(this);
  column->addWidget(canvas, 1);

  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("StatusBar"));
  status->setAttribute(Qt::WA_StyledBackground);
  status->setFixedHeight(30);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(12, 0, 12, 0);
  sheetTabs = new QTabBar;
  sheetTabs->setObjectName(QStringLiteral("SheetTabs"));
  sheetTabs->setDrawBase(false);
  sheetTabs->setExpanding(false);
  sheetTabs->setDocumentMode(true);
  sheetTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  statusRow->addWidget(sheetTabs);
  auto* plus = new QToolButton;
  plus->setIcon(Theme::instance().icon(QStringLiteral("plus")));
  plus->setAutoRaise(true);
  plus->setToolTip(QStringLiteral("Neues Blatt"));
  connect(plus, &QToolButton::clicked, this, [this] { runCommand([this] { newSheet(); }); });
  statusRow->addWidget(plus);
  statusRow->addSpacing(12);
  hintLabel = new QLabel;
  hintLabel->setObjectName(QStringLiteral("Hint"));
  hintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusRow->addWidget(hintLabel, 1);
  // While exact projections are computed: their progress and a way to stop them.
  progressLabel = new QLabel;
  progressLabel->setObjectName(QStringLiteral("Hint"));
  progressLabel->hide();
  statusRow->addWidget(progressLabel);
  cancelButton = new QToolButton;
  cancelButton->setText(QStringLiteral("Abbrechen"));
  cancelButton->setAutoRaise(true);
  cancelButton->hide();
  connect(cancelButton, &QToolButton::clicked, this, [this] {
    cancelBackground();
    setHint(QStringLiteral("Berechnung abgebrochen – die Ansichten zeigen die Vorschau"));
  });
  statusRow->addWidget(cancelButton);
  column->addWidget(status);

  connect(sheetTabs, &QTabBar::currentChanged, this, [this](int i) {
    if (i >= 0 && i != sheetIndex) runCommand([this, i] { showSheet(i); });
  });
  connect(sheetTabs, &QTabBar::tabBarDoubleClicked, this,
          [this](int i) { runCommand([this, i] { renameSheet(i); }); });
  connect(sheetTabs, &QTabBar::customContextMenuRequested, this,
          [this](const QPoint& pos) { runCommand([this, pos] { showSheetTabMenu(pos); }); });

  setCentralWidget(central);
  if (currentSheet().views.empty()) runCommand([this] { insertStandardViews(); });

  formatCombo->setCurrentIndex(entryOf(formatCombo, currentSheet().format));
  connect(formatCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
    runCommand([this, i] {
      currentSheet().format = formatCombo->itemData(i).toString();
      insertStandardViews();
      recordChange(QStringLiteral("Blattformat ändern"));
    });
  });
  scaleCombo->setCurrentIndex(entryOf(scaleCombo, currentSheet().scale));
  // Only a user's choice acts; choosing the sheet's own scale again leaves it be.
  connect(scaleCombo, &QComboBox::activated, this, [this](int i) {
    runCommand([this, i] {
      const double scale = scaleCombo->itemData(i).toDouble();
      if (currentSheet().scale == scale) return;
      currentSheet().scale = scale;
      insertStandardViews();
      recordChange(QStringLiteral("Maßstab ändern"));
    });
  });
  updateSheetTabs();
  setTool(ToolSelect);
}

void DrawingWindow::fillViewMenu(QToolButton* button) {
  auto* menu = new QMenu(button);
  const Theme& theme = Theme::instance();
  menu->addAction(theme.icon(QStringLiteral("view_iso")), QStringLiteral("Standardansichten anordnen"), this,
                  [this] {
                    runCommand([this] {
                      currentSheet().scale = 0;
                      insertStandardViews();
                      recordChange(QStringLiteral("Ansichten anordnen"));
                    });
                  });
  menu->addSeparator();
  for (int type = drawing::ViewFront; type <= drawing::ViewIso; ++type)
    menu->addAction(drawing::viewTypeName(type) + QStringLiteral(" einfügen"), this,
                    [this, type] { runCommand([this, type] { insertView(type, 0); }); });
  menu->addAction(theme.icon(QStringLiteral("explode")),
                  QStringLiteral("Explosionsansicht (Isometrie) einfügen"), this, [this] {
                    if (controller->document().components.empty())
                      setHint(QStringLiteral("Explosionsansichten gibt es für Baugruppen"));
                    else
                      runCommand([this] { insertView(drawing::ViewIso, 1.0); });
                  });
  menu->addSeparator();
  menu->addAction(theme.icon(QStringLiteral("detail")),
                  QStringLiteral("Einzelheit (vergrößerter Ausschnitt)"), this,
                  [this] { setTool(ToolDetail); });
  menu->addAction(theme.icon(QStringLiteral("breakout")), QStringLiteral("Ausbruch (Teilschnitt)"), this,
                  [this] { setTool(ToolBreakout); });
  menu->addAction(theme.icon(QStringLiteral("section")), QStringLiteral("Schnitt A–A der gewählten Ansicht"),
                  this, [this] { runCommand([this] { toggleSection(); }); });
  menu->addAction(theme.icon(QStringLiteral("eye_off")), QStringLiteral("Verdeckte Kanten ein/aus"), this,
                  [this] { runCommand([this] { toggleHiddenEdges(); }); });
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
}

void DrawingWindow::fillBalloonMenu(QToolButton* button) {
  auto* menu = new QMenu(button);
  menu->addAction(QStringLiteral("Positionsnummern automatisch setzen"), this, [this] {
    runCommand([this] {
      autoBalloons();
      recordChange(QStringLiteral("Positionsnummern"));
    });
  });
  menu->addAction(QStringLiteral("Positionsnummer von Hand setzen"), this, [this] { setTool(ToolBalloon); });
  QAction* bom = menu->addAction(QStringLiteral("Stückliste über dem Schriftfeld"));
  bom->setCheckable(true);
  connect(menu, &QMenu::aboutToShow, this, [this, bom] { bom->setChecked(currentSheet().bom); });
  connect(bom, &QAction::triggered, this, [this](bool on) {
    runCommand([this, on] {
      currentSheet().bom = on;
      recordChange(on ? QStringLiteral("Stückliste einblenden") : QStringLiteral("Stückliste ausblenden"));
    });
  });
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
}

void DrawingWindow::toggleSection() {
  drawing::Sheet& sheet = currentSheet();
  drawing::View* target = nullptr;
  for (drawing::View& view : sheet.views)
    if (selectedView != 0 && view.id == selectedView) target = &view;
  if (selectedView == 0) {
    for (drawing::View& view : sheet.views)
      if (view.type == drawing::ViewFront && !view.isDetail()) {
        target = &view;
        break;
      }
  }
  if (!target || target->type == drawing::ViewIso || target->isDetail()) {
    setHint(QStringLiteral("Für einen Schnitt eine Normalansicht (nicht die Isometrie) auswählen"));
    return;
  }
  target->section = !target->section;
  recordChange(target->section ? QStringLiteral("Schnittansicht") : QStringLiteral("Schnittansicht aus"));
}

void DrawingWindow::toggleHiddenEdges() {
  drawing::Sheet& sheet = currentSheet();
  const bool on = sheet.views.empty() ? true : !sheet.views.front().hidden;
  for (drawing::View& view : sheet.views) view.hidden = on;
  recordChange(QStringLiteral("Verdeckte Kanten"));
}

void DrawingWindow::setHint(const QString& text) {
  hintLabel->setText(text);
}

void DrawingWindow::showWaitCancelled() {
  setHint(QStringLiteral("Abgebrochen – die Ansicht ist noch nicht genau berechnet"));
}

void DrawingWindow::setTool(int t) {
  tool = t;
  placePoints.clear();
  dimPickView = 0;
  dimPicks.clear();
  dimPlacing = false;
  notePoints.clear();
  surfacePick = DimPick{};
  resetDimensionChain();
  for (QToolButton* button : findChildren<QToolButton*>())
    for (const auto& [property, buttonTool] : kToolButtons)
      if (button->property(property).toBool()) button->setChecked(t == buttonTool);
  setHint(toolPrompt(t, dimMode));
  canvas->setCursor(t == ToolSelect ? Qt::ArrowCursor : Qt::CrossCursor);
  canvas->update();
}

void DrawingWindow::showSheet(int index) {
  if (index < 0 || std::size_t(index) >= controller->document().drawings.size()) return;
  sheetIndex = index;
  selectedDim = selectedView = selectedNote = 0;
  setTool(ToolSelect);
  const drawing::Sheet& sheet = currentSheet();
  const bool formatBlocked = formatCombo->blockSignals(true);
  const bool scaleBlocked = scaleCombo->blockSignals(true);
  formatCombo->setCurrentIndex(entryOf(formatCombo, sheet.format));
  scaleCombo->setCurrentIndex(entryOf(scaleCombo, sheet.scale));
  formatCombo->blockSignals(formatBlocked);
  scaleCombo->blockSignals(scaleBlocked);
  titleBlockValues();
  updateSheetTabs();
  canvas->fitSheet();
}

}  // namespace tvk::app
