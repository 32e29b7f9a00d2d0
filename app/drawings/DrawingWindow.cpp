/*
 * Sets up the drawing window around the sheets of one document: ribbon on top, canvas in the
 * middle, tabs, hint line and progress below. Building the ribbon also registers the commands,
 * because its buttons and the plus button take their actions from the shared map by id. Menu
 * entries, tabs and combo boxes run their edits through runCommand, and those handlers end in
 * recordChange. The sheet index, the current tool and the three selected ids are shared by nearly
 * all methods. When the controller reports a change, followDocument brings them back into line
 * with the document before anything is shown.
 */
#include "app/drawings/DrawingWindow.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/drawings/DrawingTools.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/ClickToolStack.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/shell/RibbonScroll.h"
#include "app/theme/Theme.h"
#include "drawing/ProjectionJob.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

// The commands that switch to a click tool, with their tool; their buttons
// show which one is in use.
const std::pair<const char*, int> kToolCommands[] = {
    {"dr_select", DrawingWindow::ToolSelect}, {"dr_dimension", DrawingWindow::ToolDimension},
    {"dr_note", DrawingWindow::ToolNote},     {"dr_surface", DrawingWindow::ToolSurface},
    {"dr_gdt", DrawingWindow::ToolGdt},       {"dr_datum", DrawingWindow::ToolDatum},
};

// The ribbon after the sheet's format and scale, left to right; null marks
// the place of the dimension mode.
const char* const kRibbonCommands[] = {
    "dr_undo",     "dr_redo",       "dr_view",       "dr_select", "dr_dimension", nullptr,
    "dr_note",     "dr_surface",    "dr_autodim",    "dr_style",  "dr_gdt",       "dr_datum",
    "dr_balloons", "dr_inspection", "dr_titleblock", "dr_export",
};

constexpr int kRibbonIcon = 24;
// Widths in pixels at addRibbonButton: the caption's own width plus the padding, but at least the
// minimum.
constexpr int kRibbonButtonMinWidth = 56;
constexpr int kRibbonTextPadding = 16;

// Shown whenever activeTool finds nothing, since selecting has no DrawingTool of its own that
// could supply a prompt.
const QString kSelectPrompt = QStringLiteral(
    "Ziehen verschiebt Ansichten und Maße · Doppelklick bearbeitet ein Maß · Rechtsklick: Menü · Entf "
    "löscht");

// The click tools' names on the window's tool stack.
const std::pair<int, const char*> kToolNames[] = {
    {DrawingWindow::ToolDimension, "Bemaßen"},  {DrawingWindow::ToolNote, "Hinweis"},
    {DrawingWindow::ToolSurface, "Oberfläche"}, {DrawingWindow::ToolDetail, "Einzelheit"},
    {DrawingWindow::ToolBreakout, "Ausbruch"},  {DrawingWindow::ToolGdt, "Form/Lage"},
    {DrawingWindow::ToolDatum, "Bezug"},        {DrawingWindow::ToolBalloon, "Positionsnummer"},
};

QString windowTitleOf(const DocumentController& controller) {
  return QStringLiteral("Zeichnung – %1 – Tarvik").arg(controller.title());
}

// The entry whose data equals the value, else the first.
int entryOf(const QComboBox* combo, const QVariant& value) {
  // The loop below serves doubles only and its tolerance is relative: for 0.2 it is 2e-10, so a
  // 0.2 that is off in its last bits still finds its entry, while 0.21 does not. A format is text
  // and has to match exactly.
  int i = combo->findData(value);
  // A scale worked out by a fit may differ from the list's in the last bits.
  if (i < 0 && value.typeId() == QMetaType::Double)
    for (int k = 0; k < combo->count() && i < 0; ++k)
      if (std::abs(combo->itemData(k).toDouble() - value.toDouble()) <= 1e-9 * std::abs(value.toDouble()))
        i = k;
  // findData answers -1 for no match; the result is never negative, so a combo box with entries
  // never goes blank.
  return i < 0 ? 0 : i;
}

}  // namespace

// The click tools and the tool stack must exist before buildUi, whose last step is setTool: that
// resets each tool, enters the stack and may ask a tool for its prompt. A negative first sheet
// means the first one; an index past the end is allowed, as currentSheet then adds the sheet.
DrawingWindow::DrawingWindow(DocumentController* documentController, int firstSheet, QWidget* parent)
    : QMainWindow(parent),
      controller_(documentController),
      document_(&documentController->document()),
      sheetIndex_(firstSheet < 0 ? 0 : firstSheet),
      toolStack_(std::make_unique<ActiveTools>()) {
  addTool<DimensionTool>();
  addTool<NoteTool>();
  addTool<SurfaceTool>();
  addTool<DetailTool>();
  addTool<BreakoutTool>();
  addTool<GdtTool>();
  addTool<DatumTool>();
  addTool<BalloonTool>();
  // close() therefore also destroys the window, so whoever opened it must not keep using a plain
  // pointer to it afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(windowTitleOf(*controller_));
  setWindowIcon(Theme::instance().appIcon());
  buildUi();
  titleBlockValues();
  connect(controller_, &DocumentController::changed, this, [this] { followDocument(); });
  // The controller outlives a change of document, so the title it reports may already be that of
  // the next one; the window then keeps its old title until it closes.
  connect(controller_, &DocumentController::titleChanged, this, [this] {
    if (ownDocument()) setWindowTitle(windowTitleOf(*controller_));
  });
  // The sheets went with the document they belong to. As the sketch editor
  // and the motion study do, the window ends with it rather than go on under
  // the old name on a document the user did not open it for.
  connect(controller_, &DocumentController::replaced, this, [this] {
    // Qt deletes a closed window only once control is back in the event loop. Cancelling here
    // stops the work at once instead of leaving it running until the destructor.
    cancelBackground();
    close();
  });
  // buildRibbon names the scroll area, and the lookup works only after buildUi. The fixed height
  // is the one the filled ribbon asks for, so the canvas gets the rest of the window.
  if (auto* area = findChild<QScrollArea*>(QStringLiteral("RibbonArea")))
    area->setFixedHeight(area->widget()->sizeHint().height());
  // Never wider or taller than the screen it opens on.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // With no screen known the fallback equals the preferred size and changes nothing. On an
  // available area of 1280 × 720 the window opens at 1280 × 720, on 1920 × 1040 at 1400 × 900.
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1400, 900);
  resize(std::min(1400, room.width()), std::min(900, room.height()));
}

// Members are destroyed after this body, so the background work is cancelled while everything it
// may report to still exists.
DrawingWindow::~DrawingWindow() {
  cancelBackground();
}

// Reading the current sheet can change the document: a missing sheet is added on the spot. The
// reference points into the vector of drawings and is invalid once that vector grows or shrinks,
// so fetch it again after anything that may add or remove sheets.
drawing::Sheet& DrawingWindow::currentSheet() {
  std::vector<drawing::Sheet>& sheets = controller_->document().drawings;
  // With index 2 and one sheet the vector grows to three, sheets 1 and 2 being empty. The index
  // must not be negative, as the cast would turn it into a huge size.
  if (std::size_t(sheetIndex_) >= sheets.size()) sheets.resize(std::size_t(sheetIndex_) + 1);
  return sheets[std::size_t(sheetIndex_)];
}

// Searches the current sheet only; null when no view there has the id. The pointer refers to the
// sheet's own entry, so use it before views are added or removed.
drawing::View* DrawingWindow::findView(int id) {
  for (drawing::View& view : currentSheet().views)
    if (view.id == id) return &view;
  return nullptr;
}

// Has to run before any button is made, since addRibbonButton and buildStatusRow look the actions
// up by id. The helper lambdas capture each other by reference, which holds only because they are
// used within this call; what is stored in a command captures this and plain values.
void DrawingWindow::registerCommands() {
  commands_ = std::make_unique<CommandRegistry>(this, &actions_);
  const auto add = [this](const char* id, const char* text, const char* icon, const char* tooltip,
                          std::function<void()> run, bool checkable = false) {
    commands_->add({.id = QString::fromLatin1(id),
                    .text = QString::fromUtf8(text),
                    .icon = QString::fromLatin1(icon),
                    .shortcut = {},
                    .tooltip = QString::fromUtf8(tooltip),
                    .run = std::move(run),
                    .isActive = {},
                    .checkable = checkable});
  };
  // Checkable, but setTool decides which command is checked, not the click. Unlike the sheet
  // commands below, a change of tool does not pass through runCommand.
  const auto tool = [this, &add](const char* id, const char* text, const char* icon, const char* tooltip,
                                 Tool t) {
    add(
        id, text, icon, tooltip, [this, t] { setTool(t); }, true);
  };
  // Takes a member function without arguments and stores the pointer by value, so one wrapper puts
  // each of these commands through runCommand.
  const auto sheetCommand = [this, &add](const char* id, const char* text, const char* icon,
                                         const char* tooltip, void (DrawingWindow::*run)()) {
    add(id, text, icon, tooltip, [this, run] { runCommand([this, run] { (this->*run)(); }); });
  };
  // Run from elsewhere than its button (the command search), a menu opens at
  // the button; the button itself only opens it, never runs the command.
  const auto menu = [this, &add](const char* id, const char* text, const char* icon, const char* tooltip) {
    // The button is found by its caption, which addRibbonButton copied from this command's text.
    // Giving a menu button another text would leave the command without a button to open. The
    // check for a menu passes over the buttons that run commands.
    add(id, text, icon, tooltip, [this, caption = QString::fromUtf8(text)] {
      for (QToolButton* button : findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
        if (button->menu() && button->text() == caption) button->showMenu();
    });
  };

  menu("dr_view", "Ansicht", "view_iso", "Ansichten hinzufügen, anordnen, Einzelheit, Ausbruch, Schnitt");
  tool("dr_select", "Auswählen", "move", "Ansichten verschieben, Maße wählen (Entf löscht)", ToolSelect);
  tool("dr_dimension", "Bemaßen", "dimension",
       "Intelligente Bemaßung: Kante → Länge, zwei Kanten → Abstand/Winkel, Kreis → ⌀, Bogen → R, Punkte → "
       "Abstand.\nDoppelklick auf ein Maß bearbeitet es (Toleranz, Passung, Vorsatz), Rechtsklick zeigt ein "
       "Menü.",
       ToolDimension);
  tool("dr_note", "Hinweis", "text", "Text mit Bezugslinie: Bezugspunkt, dann Textlage anklicken", ToolNote);
  tool("dr_surface", "Oberfläche", "surface", "Oberflächenangabe nach ISO 1302 (Ra) auf eine Kante setzen",
       ToolSurface);
  sheetCommand("dr_autodim", "Auto-Maße", "parameters",
               "Außenmaße, Bohrungslagen als Bezugsmaße und Durchmesser (gleiche zusammengefasst) eintragen",
               &DrawingWindow::autoDimensionCommand);
  sheetCommand("dr_style", "Stil", "settings", "Bemaßungsstil: Schrifthöhe, Nachkommastellen, Pfeillänge",
               &DrawingWindow::editStyle);
  tool("dr_gdt", "Form/Lage", "gdt",
       "Form- und Lagetoleranz nach ISO 1101: Bezugspunkt auf einer Kante, dann Lage des Toleranzrahmens",
       ToolGdt);
  tool("dr_datum", "Bezug", "datum", "Bezugsbuchstabe (A, B, C …) an eine Kante setzen", ToolDatum);
  menu("dr_balloons", "Positionen", "balloon", "Positionsnummern und Stückliste (Baugruppenzeichnung)");
  sheetCommand(
      "dr_inspection", "Prüfplan", "inspection",
      "Prüfmerkmale nummerieren und Prüfplan (PDF/CSV) mit Nenn-, Grenzmaßen und Prüfmitteln erstellen",
      &DrawingWindow::showInspectionPlan);
  sheetCommand("dr_titleblock", "Schriftfeld", "titleblock",
               "Schriftfeld ausfüllen, Firmenlogo und Firmenvorgaben", &DrawingWindow::editTitleBlock);
  sheetCommand("dr_export", "Export", "export", "Als PDF, SVG, DXF oder PNG speichern",
               &DrawingWindow::exportDrawing);
  // Has no place in kRibbonCommands; its button is the plus beside the sheet tabs.
  sheetCommand("dr_new_sheet", "Neues Blatt", "plus", "Neues Blatt", &DrawingWindow::newSheet);
  registerHistoryCommands();
}

void DrawingWindow::registerHistoryCommands() {
  // The main window's history: an edit made here is undone here too.
  const auto historyStep = [this](const char* id, const char* text, const char* icon, const char* key,
                                  const char* keyText, bool back) {
    commands_->add(
        {.id = QString::fromLatin1(id),
         .text = QString::fromUtf8(text),
         .icon = QString::fromLatin1(icon),
         .shortcut = QKeySequence(QString::fromLatin1(key)),
         .tooltip = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(text), QString::fromUtf8(keyText)),
         .run = [this, back] { stepHistory(back); },
         .isActive =
             [this, back] {
               // A step must exist in that direction and editing must be allowed; with no
               // editsAllowed_ callback set, it is. stepHistory makes the same test itself, so
               // calls from elsewhere obey it too.
               return (back ? controller_->canUndo() : controller_->canRedo()) &&
                      (!editsAllowed_ || editsAllowed_());
             },
         .checkable = false});
  };
  historyStep("dr_undo", "Rückgängig", "undo", "Ctrl+Z", "Strg+Z", true);
  historyStep("dr_redo", "Wiederholen", "redo", "Ctrl+Y", "Strg+Y", false);
  commands_->add({.id = QStringLiteral("cmd_search"),
                  .text = QStringLiteral("Befehl suchen"),
                  .icon = QStringLiteral("search"),
                  .shortcut = QKeySequence(QStringLiteral("Ctrl+K")),
                  .tooltip = QStringLiteral("Jeden Befehl über seinen Namen finden (Strg+K)"),
                  // The popup deletes itself when it closes.
                  .run = [this] { (new CommandSearch(&actions_, this))->show(); },
                  .isActive = {},
                  .checkable = false});
}

// The id must be registered and ribbonRow_ set before the call. With opensMenu the caller still
// has to attach the menu to the returned button.
QToolButton* DrawingWindow::addRibbonButton(const QString& id, bool opensMenu) {
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("RibbonButton"));
  QAction* action = actions_.value(id);
  if (opensMenu) {
    // The command's looks without the command: a click opens the menu only.
    button->setText(action->text());
    button->setIcon(action->icon());
    button->setToolTip(action->toolTip());
  } else {
    // With a default action the button follows the action's later changes, such as checked or
    // enabled; the menu buttons above copy text, icon and tooltip just once.
    button->setDefaultAction(action);
  }
  button->setIconSize(QSize(kRibbonIcon, kRibbonIcon));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // A caption 70 px wide gives a button of at least 86 px; one of 30 px would give 46 and gets the
  // minimum of 56.
  button->setMinimumWidth(
      std::max(kRibbonButtonMinWidth,
               QFontMetrics(button->font()).horizontalAdvance(button->text()) + kRibbonTextPadding));
  ribbonRow_->addWidget(button);
  return button;
}

// Returns the scroll area that holds the ribbon. The format and scale boxes are only filled here;
// buildUi selects the sheet's values and connects them afterwards, so filling them triggers no new
// layout.
QWidget* DrawingWindow::buildRibbon() {
  auto* ribbon = new QWidget;
  ribbon->setObjectName(QStringLiteral("Ribbon"));
  ribbon->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(ribbon);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  ribbonRow_ = row;
  // Scrolled sideways with arrows as the main window's ribbon is, so that
  // the window fits a screen narrower than all its buttons side by side.
  auto* ribbonArea = new QScrollArea;
  ribbonArea->setObjectName(QStringLiteral("RibbonArea"));
  ribbonArea->setWidget(ribbon);
  // Lets the ribbon widen with the window, where the stretch at its end keeps the buttons to the
  // left; in a narrower window it keeps its minimum width and scrolls.
  ribbonArea->setWidgetResizable(true);
  ribbonArea->setFrameShape(QFrame::NoFrame);
  new RibbonScroll(ribbonArea);

  const auto label = [row](const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    row->addWidget(l);
  };
  label(QStringLiteral("TVK"), "Brand");
  label(QStringLiteral("/ZEICHNUNG"), "BrandAccent");
  row->addSpacing(16);
  label(QStringLiteral("Blatt"), "Hint");
  formatCombo_ = new QComboBox;
  // The user reads "A3 quer", while the item's data is the bare "A3". The data is what goes into
  // the sheet's format and what entryOf looks for.
  for (const char* format : {"A4", "A3", "A2", "A1", "A0"})
    formatCombo_->addItem(QStringLiteral("%1 quer").arg(QLatin1String(format)), QString::fromLatin1(format));
  row->addWidget(formatCombo_);
  label(QStringLiteral("Maßstab"), "Hint");
  scaleCombo_ = new QComboBox;
  // The data is the factor itself as a double, which the scale handler writes to the sheet
  // unchanged.
  for (double scale : {5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01})
    scaleCombo_->addItem(drawing::scaleText(scale), scale);
  row->addWidget(scaleCombo_);
  row->addSpacing(10);

  dimModeCombo_ = new QComboBox;
  dimModeCombo_->addItem(QStringLiteral("Einzelmaß"), 0);
  dimModeCombo_->addItem(QStringLiteral("Kettenmaß"), 1);
  dimModeCombo_->addItem(QStringLiteral("Bezugsmaß"), 2);
  dimModeCombo_->setToolTip(QStringLiteral(
      "Kettenmaß: jedes weitere Maß schließt an das vorige an.\nBezugsmaß: alle Maße von einer "
      "Bezugskante, gestaffelt im Abstand 7 mm (ISO 129)."));
  // Connected only after the entries are in: the first addItem moves the index from -1 to 0, and
  // the handler would then call setTool before the canvas and the actions exist. Choosing a mode
  // also enters the dimension tool, which drops its pending picks.
  connect(dimModeCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
    dimMode_ = dimModeCombo_->itemData(i).toInt();
    setTool(ToolDimension);
  });

  registerCommands();
  for (const char* id : kRibbonCommands) {
    // Handled before anything else, because a null entry is no id and has no action to look up.
    if (!id) {
      row->addWidget(dimModeCombo_);
      continue;
    }
    const QLatin1String command(id);
    // These two were registered with the menu helper, so their buttons must get a menu: the helper
    // opens it when the command is run from elsewhere.
    const bool view = command == QLatin1String("dr_view");
    const bool balloons = command == QLatin1String("dr_balloons");
    QToolButton* button = addRibbonButton(command, view || balloons);
    if (view) fillViewMenu(button);
    if (balloons) fillBalloonMenu(button);
  }
  row->addStretch(1);
  return ribbonArea;
}

// Must follow buildRibbon, which registers the action that the plus button takes.
QWidget* DrawingWindow::buildStatusRow() {
  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("StatusBar"));
  status->setAttribute(Qt::WA_StyledBackground);
  status->setFixedHeight(30);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(12, 0, 12, 0);
  sheetTabs_ = new QTabBar;
  sheetTabs_->setObjectName(QStringLiteral("SheetTabs"));
  sheetTabs_->setDrawBase(false);
  sheetTabs_->setExpanding(false);
  sheetTabs_->setDocumentMode(true);
  // Without this policy the tab bar never emits customContextMenuRequested, which buildUi connects
  // to the tab menu.
  sheetTabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  statusRow->addWidget(sheetTabs_);
  auto* plus = new QToolButton;
  plus->setDefaultAction(actions_.value(QStringLiteral("dr_new_sheet")));
  plus->setAutoRaise(true);
  statusRow->addWidget(plus);
  statusRow->addSpacing(12);
  hintLabel_ = new QLabel;
  hintLabel_->setObjectName(QStringLiteral("Hint"));
  // Ignoring the text's width keeps a long hint from forcing the window wider; the stretch gives
  // the label whatever room is left.
  hintLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusRow->addWidget(hintLabel_, 1);
  // While exact projections are computed: their progress and a way to stop them.
  progressLabel_ = new QLabel;
  progressLabel_->setObjectName(QStringLiteral("Hint"));
  progressLabel_->hide();
  statusRow->addWidget(progressLabel_);
  cancelButton_ = new QToolButton;
  cancelButton_->setText(QStringLiteral("Abbrechen"));
  cancelButton_->setAutoRaise(true);
  cancelButton_->hide();
  connect(cancelButton_, &QToolButton::clicked, this, [this] {
    cancelBackground();
    setHint(QStringLiteral("Berechnung abgebrochen – die Ansichten zeigen die Vorschau"));
  });
  statusRow->addWidget(cancelButton_);
  return status;
}

// The order matters: the ribbon registers the actions, the status row uses them, and setTool at
// the end needs canvas, hint label and actions together.
void DrawingWindow::buildUi() {
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("Central"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildRibbon());
  canvas_ = new SheetCanvas(this);
  column->addWidget(canvas_, 1);
  column->addWidget(buildStatusRow());

  connect(sheetTabs_, &QTabBar::currentChanged, this, [this](int i) {
    // Qt reports -1 for a bar without tabs. Comparing with sheetIndex_ keeps a tab that is merely
    // selected to match the sheet on screen from showing that sheet again.
    if (i >= 0 && i != sheetIndex_) runCommand([this, i] { showSheet(i); });
  });
  connect(sheetTabs_, &QTabBar::tabBarDoubleClicked, this,
          [this](int i) { runCommand([this, i] { renameSheet(i); }); });
  connect(sheetTabs_, &QTabBar::customContextMenuRequested, this,
          [this](const QPoint& pos) { runCommand([this, pos] { showSheetTabMenu(pos); }); });

  setCentralWidget(central);
  // Only a sheet without views is laid out on opening; one that has views stays as it was saved.
  // No recordChange follows here, in contrast to the handlers below.
  if (currentSheet().views.empty()) runCommand([this] { insertStandardViews(); });

  // Selected before the signal is connected, so that showing the sheet's own format does not count
  // as a change of format and lay the sheet out anew.
  formatCombo_->setCurrentIndex(entryOf(formatCombo_, currentSheet().format));
  connect(formatCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
    runCommand([this, i] {
      // The notes' places must be taken while the views still stand where they were;
      // keepNotesBeside works from them once insertStandardViews has run.
      const NotePlaces notes = notePlaces();
      // The scale the user or the arrangement chose, as far as the paper
      // allows: smaller paper may need a smaller scale, and larger paper
      // gives back what smaller paper took.
      const double start = layoutStartScale();
      // Kept for layOutAgain, since the scale is overwritten two lines further on.
      // layoutStartScale is likewise called before format and scale change.
      const double before = currentSheet().scale;
      currentSheet().format = formatCombo_->itemData(i).toString();
      currentSheet().scale = start;
      insertStandardViews();
      keepNotesBeside(notes);
      layOutAgain(true, before);
      recordChange(QStringLiteral("Blattformat ändern"));
    });
  });
  scaleCombo_->setCurrentIndex(entryOf(scaleCombo_, currentSheet().scale));
  // Only a user's choice acts; choosing the sheet's own scale again leaves it be.
  connect(scaleCombo_, &QComboBox::activated, this, [this](int i) {
    runCommand([this, i] {
      const double scale = scaleCombo_->itemData(i).toDouble();
      if (currentSheet().scale == scale) return;
      const NotePlaces notes = notePlaces();
      currentSheet().scale = scale;
      // Remembered by sheet index, so each sheet keeps its own choice; code that removes or
      // reorders sheets has to keep these keys in step.
      chosenScale_[sheetIndex_] = scale;
      insertStandardViews();
      keepNotesBeside(notes);
      // The scale chosen stays; the hint names what it leaves outside.
      layOutAgain(false);
      recordChange(QStringLiteral("Maßstab ändern"));
    });
  });
  updateSheetTabs();
  // Last, when everything setTool touches is in place; it also writes the first prompt and checks
  // the select button.
  setTool(ToolSelect);
}

void DrawingWindow::fillViewMenu(QToolButton* button) {
  auto* menu = new QMenu(button);
  const Theme& theme = Theme::instance();
  menu->addAction(theme.icon(QStringLiteral("view_iso")), QStringLiteral("Standardansichten anordnen"), this,
                  [this] {
                    runCommand([this] {
                      const NotePlaces notes = notePlaces();
                      // Drops the present scale before the views are inserted, so this arrangement
                      // does not start from it; a change of format, by contrast, starts from
                      // layoutStartScale.
                      currentSheet().scale = 0;
                      insertStandardViews();
                      keepNotesBeside(notes);
                      // The largest scale at which the views fit with what
                      // belongs to them.
                      layOutAgain(true);
                      recordChange(QStringLiteral("Ansichten anordnen"));
                    });
                  });
  menu->addSeparator();
  // Relies on the view types being consecutive numbers from the front view to the isometric one. A
  // type added between them gets its menu entry by itself, one added after the isometric view does
  // not.
  for (int type = drawing::ViewFront; type <= drawing::ViewIso; ++type)
    menu->addAction(drawing::viewTypeName(type) + QStringLiteral(" einfügen"), this,
                    [this, type] { runCommand([this, type] { insertView(type, 0); }); });
  menu->addAction(theme.icon(QStringLiteral("explode")),
                  QStringLiteral("Explosionsansicht (Isometrie) einfügen"), this, [this] {
                    // Without components the request ends in a hint and never reaches runCommand,
                    // so the sheet stays untouched.
                    if (controller_->document().components.empty())
                      setHint(QStringLiteral("Explosionsansichten gibt es für Baugruppen"));
                    else
                      runCommand([this] { insertView(drawing::ViewIso, 1.0); });
                  });
  menu->addSeparator();
  // Detail and breakout are reached from this menu and are not in kToolCommands, so no ribbon
  // button appears checked while one of them is in use.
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
  // A plain click opens the menu, which suits a button that has no action of its own to run.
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
  // The tick is read from the sheet each time the menu opens, because undo or another sheet may
  // have changed it. setChecked does not emit triggered, so only a user's click reaches the edit
  // below.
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

// Acts on the selected view or, with nothing selected, on the sheet's first front view that is no
// detail. For a detail of the front, then the front, then a top view, the second is taken.
void DrawingWindow::toggleSection() {
  drawing::Sheet& sheet = currentSheet();
  drawing::View* target = nullptr;
  for (drawing::View& view : sheet.views)
    if (selectedView_ != 0 && view.id == selectedView_) target = &view;
  if (selectedView_ == 0) {
    for (drawing::View& view : sheet.views)
      if (view.type == drawing::ViewFront && !view.isDetail()) {
        target = &view;
        break;
      }
  }
  // Also catches a null target: a sheet without a front view, or a selected id that is not on it.
  // An unsuitable selection gets the hint rather than falling back to the front view.
  if (!target || target->type == drawing::ViewIso || target->isDetail()) {
    setHint(QStringLiteral("Für einen Schnitt eine Normalansicht (nicht die Isometrie) auswählen"));
    return;
  }
  target->section = !target->section;
  recordChange(target->section ? QStringLiteral("Schnittansicht") : QStringLiteral("Schnittansicht aus"));
}

// The first view decides for all, so mixed states become equal: on, off, off turns into off
// everywhere, and the next call turns all on. The test for an empty sheet keeps front() from being
// called on no views.
void DrawingWindow::toggleHiddenEdges() {
  drawing::Sheet& sheet = currentSheet();
  const bool on = sheet.views.empty() ? true : !sheet.views.front().hidden;
  for (drawing::View& view : sheet.views) view.hidden = on;
  recordChange(QStringLiteral("Verdeckte Kanten"));
}

void DrawingWindow::setHint(const QString& text) {
  hintLabel_->setText(text);
  // A long hint is cut at the window's edge; the whole text stays at hand.
  hintLabel_->setToolTip(text);
}

void DrawingWindow::showPrompt() {
  const DrawingTool* entered = activeTool();
  setHint(entered ? entered->prompt() : kSelectPrompt);
  // The prompt has replaced any problem text on the line, so the record of what was reported is
  // emptied with it.
  reportedProblems_.clear();
}

void DrawingWindow::showWaitCancelled() {
  setHint(QStringLiteral("Abgebrochen – die Ansicht ist noch nicht genau berechnet"));
}

// Null for ToolSelect and any other id without an entry in tools_; callers must check before use.
DrawingTool* DrawingWindow::activeTool() {
  const auto it = tools_.find(tool_);
  return it == tools_.end() ? nullptr : it->second.get();
}

bool DrawingWindow::toolEntered(int t) const {
  return clickToolEntered(*toolStack_, kToolNames, t);
}

// Resets all the tools, not just the one being left, so even choosing the current tool again drops
// its pending clicks. Callers that want another text on the hint line must set it after this call,
// which writes the prompt.
void DrawingWindow::setTool(int t) {
  tool_ = t;
  for (auto& [id, clickTool] : tools_) clickTool->reset();
  // The callback returns the window to selecting when the tool is left by way of the stack, as
  // escape does with closeTop.
  enterClickTool(*toolStack_, kToolNames, t, this, [this] { setTool(ToolSelect); });
  // Tools without a command in this table, such as the balloon, leave all of these unchecked.
  for (const auto& [id, commandTool] : kToolCommands)
    if (QAction* action = actions_.value(QString::fromLatin1(id))) action->setChecked(t == commandTool);
  const DrawingTool* entered = activeTool();
  setHint(entered ? entered->prompt() : kSelectPrompt);
  canvas_->setCursor(t == ToolSelect ? Qt::ArrowCursor : Qt::CrossCursor);
  canvas_->update();
}

// Works in two stages for tools that can drop clicks: with a detail's centre set, the first Escape
// clears it and the second leaves the tool. Note and surface tools answer false at once, so one
// Escape leaves them and setTool's reset clears what they held.
void DrawingWindow::escape() {
  if (DrawingTool* active = activeTool(); active && active->dropPending()) {
    // What was picked is gone, and so is the step that asked for more.
    setHint(active->prompt());
    canvas_->update();
    return;
  }
  // A tool set without being entered (a test, the sample drawing) is left too.
  if (!toolStack_->closeTop()) setTool(ToolSelect);
}

void DrawingWindow::stepHistory(bool back) {
  if ((back ? !controller_->canUndo() : !controller_->canRedo()) || (editsAllowed_ && !editsAllowed_()))
    return;
  // Every picked id may be gone with the state; followDocument shows it.
  selectedDim_ = selectedView_ = selectedNote_ = 0;
  // Done before the step, so that no tool still holds picks of views or edges from the state about
  // to be replaced.
  setTool(ToolSelect);
  if (back)
    controller_->undo();
  else
    controller_->redo();
  // After setTool, whose prompt would otherwise cover a problem found on the restored sheet.
  showSheetValues();
}

// Compares addresses only, against the pointer taken when the window was made.
bool DrawingWindow::ownDocument() const {
  return &controller_->document() == document_;
}

void DrawingWindow::followDocument() {
  // Another document took its place: the window closes and touches nothing of it.
  if (!ownDocument()) return;
  setWindowTitle(windowTitleOf(*controller_));
  // The sheet on screen may be gone (an undo in the main window), and every
  // picked id with it.
  const int count = int(controller_->document().drawings.size());
  // Must come before the first call of currentSheet, which would otherwise add back the very sheet
  // an undo has removed. With index 2 and two sheets left the index becomes 1; with none left it
  // becomes 0.
  if (sheetIndex_ >= count) {
    sheetIndex_ = std::max(0, count - 1);
    selectedDim_ = selectedView_ = selectedNote_ = 0;
    setTool(ToolSelect);
  }
  // Back before the first recorded edit of the drawing, which held its
  // first sheet: the window lays that out again as on opening, unrecorded.
  if (count == 0) runCommand([this] { insertStandardViews(); });
  // Fetched only now, since laying out an empty drawing above may have resized the vector of
  // sheets.
  const drawing::Sheet& sheet = currentSheet();
  // The index may still be valid while the selected item is gone, so each id is looked up on its
  // own; 0 means nothing is selected.
  if (selectedView_ != 0 && !findView(selectedView_)) selectedView_ = 0;
  if (std::none_of(sheet.dims.begin(), sheet.dims.end(),
                   [this](const drawing::Dim& d) { return d.id == selectedDim_; }))
    selectedDim_ = 0;
  if (std::none_of(sheet.notes.begin(), sheet.notes.end(),
                   [this](const drawing::Note& n) { return n.id == selectedNote_; }))
    selectedNote_ = 0;
  // A tool's prompt stays unless what the sheet cannot show has changed.
  followSheetValues();
  reportSheetProblems();
  canvas_->update();
  // Undo and redo depend on the history, which may have moved with this change.
  commands_->refresh();
}

// Writes a problem over whatever the hint line shows and stores the text, even when empty, as the
// last one reported. Without a problem the hint stays as it is.
void DrawingWindow::showSheetValues() {
  followSheetValues();
  const QString problems = sheetProblems();
  if (!problems.isEmpty()) setHint(problems);
  reportedProblems_ = problems;
}

void DrawingWindow::followSheetValues() {
  const drawing::Sheet& sheet = currentSheet();
  // Setting the format box would otherwise run its handler, which lays the sheet out again and
  // records a change. The earlier blocking state is put back rather than simply cleared, so a
  // caller that had blocked the signals keeps them blocked.
  const bool formatBlocked = formatCombo_->blockSignals(true);
  const bool scaleBlocked = scaleCombo_->blockSignals(true);
  formatCombo_->setCurrentIndex(entryOf(formatCombo_, sheet.format));
  scaleCombo_->setCurrentIndex(entryOf(scaleCombo_, sheet.scale));
  formatCombo_->blockSignals(formatBlocked);
  scaleCombo_->blockSignals(scaleBlocked);
  titleBlockValues();
  updateSheetTabs();
}

// An index outside the existing sheets is ignored, whereas currentSheet would create one. Selected
// ids belong to a single sheet and are therefore cleared.
void DrawingWindow::showSheet(int index) {
  if (index < 0 || std::size_t(index) >= controller_->document().drawings.size()) return;
  // Set before the tabs are updated, so that the tab bar's own signal finds the index already
  // equal and does not start a second switch.
  sheetIndex_ = index;
  selectedDim_ = selectedView_ = selectedNote_ = 0;
  setTool(ToolSelect);
  showSheetValues();
  canvas_->fitSheet();
}

}  // namespace tvk::app
