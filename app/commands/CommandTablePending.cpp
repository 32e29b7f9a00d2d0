// Stand-in for the command table: every command id the ribbon, the menus and
// the title bar use is registered with its text, icon, shortcut and tool tip;
// undo and redo reach the document controller, the other commands do nothing
// until their implementations exist.
#include "app/commands/CommandWiring.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "model/FeatureType.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace tvk::app {

namespace {

struct Command {
  const char* id;
  const char* text;
  const char* icon;  // null: the id
  QKeySequence shortcut;
  const char* tooltip;  // null: derived from text and shortcut
};

QString text(const char* utf8) {
  return utf8 ? QString::fromUtf8(utf8) : QString();
}

// In the order the table registers them, features apart.
const std::vector<Command>& fileCommands() {
  static const std::vector<Command> table = {
      {"new", "Neu", nullptr, QKeySequence::New, nullptr},
      {"open", "Öffnen …", nullptr, QKeySequence::Open, nullptr},
      {"save", "Speichern", nullptr, QKeySequence::Save, nullptr},
      {"saveas", "Speichern unter …", nullptr, QKeySequence(QStringLiteral("Ctrl+Shift+S")), nullptr},
      {"import", "Import", nullptr, QKeySequence(QStringLiteral("Ctrl+I")), nullptr},
      {"export", "Export", nullptr, QKeySequence(QStringLiteral("Ctrl+E")), nullptr},
      {"undo", "Rückgängig", nullptr, QKeySequence::Undo, nullptr},
      {"redo", "Wiederholen", nullptr, QKeySequence(QStringLiteral("Ctrl+Y")), nullptr},
      {"quit", "Beenden", "cancel", QKeySequence::Quit, nullptr},
      {"parameters", "Parameter", nullptr, QKeySequence(QStringLiteral("Ctrl+P")), nullptr},
      {"settings", "Einstellungen", nullptr, {}, nullptr},
      {"about", "Über Tarvik", "help", QKeySequence::HelpContents, nullptr},
      {"updates", "Nach Updates suchen", "update", {}, nullptr},
      {"sketch", "Skizze", nullptr, QKeySequence(QStringLiteral("S")),
       "Neue Skizze auf Ebene oder Fläche (S)"},
  };
  return table;
}

const std::vector<Command>& otherCommands() {
  static const std::vector<Command> table = {
      {"sk_line", "Linie", "line", {}, "Linie (L)"},
      {"sk_rect", "Rechteck", "rect", {}, "Rechteck über zwei Ecken (R)"},
      {"sk_rect_center", "Rechteck Mitte", "rect_center", {}, nullptr},
      {"sk_circle", "Kreis", "circle", {}, "Kreis über Mittelpunkt (C)"},
      {"sk_circle3", "Kreis 3 Pkt.", "circle3", {}, nullptr},
      {"sk_arc3", "Bogen", "arc", {}, "Bogen über drei Punkte (A)"},
      {"sk_arc_center", "Bogen Mitte", "arc_center", {}, nullptr},
      {"sk_point", "Punkt", "point", {}, "Punkt (P) – z. B. für Bohrungen"},
      {"sk_polygon", "Polygon", "polygon", {}, nullptr},
      {"sk_slot", "Langloch", "slot", {}, nullptr},
      {"sk_ellipse", "Ellipse", "ellipse", {}, "Ellipse über Mitte und zwei Halbachsen (E)"},
      {"sk_spline",
       "Spline",
       "spline",
       {},
       "Freiformkurve durch Punkte (S) – Klick auf den ersten Punkt schließt"},
      {"sk_offset", "Versatz", "offset2d", {}, "Gewählte Kurven parallel versetzen (O)"},
      {"sk_mirror",
       "Spiegeln",
       "mirror",
       {},
       "Gewählte Elemente an einer Linie spiegeln (bleiben symmetrisch)"},
      {"sk_pattern",
       "Muster",
       "pattern_rect",
       {},
       "Gewählte Elemente rechteckig oder kreisförmig vervielfältigen"},
      {"sk_text", "Text", "text", {}, "Text als Kurven in die Skizze (z. B. zum Gravieren)"},
      {"sk_dxf", "DXF", "import", {}, "2D-Zeichnung (DXF) in die Skizze übernehmen"},
      {"sk_image", "Bild einfügen …", "image", {}, "Foto oder Scan als Vorlage hinterlegen und nachzeichnen"},
      {"sk_image_cal",
       "Bild kalibrieren",
       "dimension",
       {},
       "Zwei Punkte einer bekannten Strecke anklicken, wahre Länge eingeben"},
      {"sk_image_move", "Bild verschieben", "move", {}, nullptr},
      {"sk_image_opacity", "Deckkraft …", "eye", {}, nullptr},
      {"sk_image_remove", "Bild entfernen", "delete", {}, nullptr},
      {"sk_trim", "Stutzen", "trim", {}, "Stutzen (T)"},
      {"sk_fillet", "Verrunden", "fillet2d", {}, nullptr},
      {"sk_construction", "Konstruktion", "construction", {}, "Konstruktionslinie umschalten (X)"},
      {"sk_project", "Projizieren", "project", {}, "Modellkanten in die Skizze übernehmen"},
      {"sk_dimension", "Bemaßung", "dimension", {}, "Bemaßung (D)"},
      {"sk_select", "Auswählen", "move", {}, nullptr},
      {"c_horizontal", "Horizontal", nullptr, {}, "Horizontal (H)"},
      {"c_vertical", "Vertikal", nullptr, {}, "Vertikal (V)"},
      {"c_coincident", "Deckungsgleich", nullptr, {}, nullptr},
      {"c_parallel", "Parallel", nullptr, {}, nullptr},
      {"c_perpendicular", "Senkrecht", nullptr, {}, nullptr},
      {"c_tangent", "Tangential", nullptr, {}, nullptr},
      {"c_equal", "Gleich", nullptr, {}, nullptr},
      {"c_midpoint", "Mittelpunkt", nullptr, {}, nullptr},
      {"c_concentric", "Konzentrisch", nullptr, {}, nullptr},
      {"c_collinear", "Kollinear", nullptr, {}, nullptr},
      {"c_symmetric", "Symmetrisch", nullptr, {}, nullptr},
      {"c_fix", "Fixieren", nullptr, {}, nullptr},
      {"sk_finish", "Skizze beenden", "finish", {}, nullptr},
      {"sk_cancel", "Abbrechen", "cancel", {}, nullptr},
      {"asm_insert", "Einfügen", "component", QKeySequence(QStringLiteral("Ctrl+Shift+I")),
       "Komponente aus Datei einfügen (Tarvik, Solid Edge, Fusion, STEP, STL …)"},
      {"asm_move", "Bewegen", "move", {}, "Gewählte Komponente verschieben/drehen"},
      {"asm_ground", "Fixieren", "ground", {}, "Komponente fixieren bzw. lösen"},
      {"mate_planar", "Planar", "mate", {}, "Flächen gegenüberliegend aufeinander (mit Abstand)"},
      {"mate_flush", "Bündig", "c_collinear", {}, "Flächen bündig ausrichten"},
      {"mate_concentric", "Konzentrisch", "c_concentric", {}, "Achsen von Bohrung und Welle fluchten"},
      {"mate_angle", "Winkel", "c_perpendicular", {}, "Winkel zwischen Flächen"},
      {"mate_point", "Punkt", "point", {}, "Punkte deckungsgleich / Punkt auf Fläche"},
      {"asm_bom", "Stückliste", "parameters", {}, nullptr},
      {"drawing", "Zeichnung", nullptr, QKeySequence(QStringLiteral("Ctrl+D")),
       "2D-Zeichnung ableiten (Ansichten, Bemaßung, PDF/DXF)"},
      {"asm_explode", "Explosion", "explode", {}, nullptr},
      {"measure", "Messen", nullptr, QKeySequence(QStringLiteral("M")), "Messen (M)"},
      {"mass", "Masse", nullptr, {}, nullptr},
      {"section", "Schnitt", nullptr, {}, nullptr},
      {"interference", "Kollision", nullptr, {}, nullptr},
      {"appearance", "Material", nullptr, {}, nullptr},
      {"calc_fit", "Passung", "fitcalc", {}, "Passungsrechner nach ISO 286: Spiel, Übermaß, Passungsart"},
      {"calc_chain",
       "Toleranzkette",
       "chain",
       {},
       "Schließmaß einer Maßkette: ungünstigster Fall und statistisch"},
      {"calc_bolt", "Schraube", "bolt", {}, "Vorspannkraft und Anziehmoment nach VDI 2230"},
      {"calc_spring", "Feder", "coil", {}, "Druckfeder: Federrate, Kraft, Spannung, Blocklänge"},
      {"section_props",
       "Querschnitt",
       nullptr,
       {},
       "Querschnittswerte: Fläche, Schwerpunkt, Trägheits- und Widerstandsmomente"},
      {"an_wall",
       "Wandstärke",
       "wallthick",
       {},
       "Wandstärke farbig anzeigen, dünne Stellen finden (Guss, Spritzguss, 3D-Druck)"},
      {"an_draft",
       "Entformbarkeit",
       "draft",
       {},
       "Formschrägen und Hinterschnitte zur Entformrichtung prüfen"},
      {"an_dist", "Abstand", "distance", {}, "Kleinster Abstand zwischen zwei Körpern"},
      {"an_compare",
       "Vergleichen",
       "compare",
       {},
       "Mit einer älteren Version vergleichen: hinzugekommen grün, weggefallen rot"},
      {"batch", "Stapelumwandlung", nullptr, {}, "Ganze Ordner in STEP, STL, 3MF, IGES … umwandeln"},
      {"turntable", "Drehteller-Video", nullptr, {}, "Rundum-Animation als GIF oder MP4"},
      {"cam", "CAM Fräsen", nullptr, {}, "2,5D-Fräsbahnen (Planfräsen, Kontur, Tasche, Bohren) und G-Code"},
      {"nesting",
       "Verschachteln",
       nullptr,
       {},
       "Ebene Teile (z. B. Abwicklungen) auf Blechtafeln anordnen, DXF"},
      {"printcheck",
       "3D-Druck prüfen",
       nullptr,
       {},
       "Überhänge, Stützfläche, Wandstärke, Druckzeit und beste Aufbaurichtung"},
      {"cost",
       "Kosten && CO₂",
       nullptr,
       {},
       "Herstellkosten je Stück und CO₂-Fußabdruck nach Verfahren und Losgröße"},
      {"variants",
       "Varianten",
       nullptr,
       {},
       "Variantentabelle: Parametersätze anlegen, aktivieren, alle exportieren"},
      {"macro", "Makros", nullptr, {}, "Abläufe als Makro aufzeichnen, bearbeiten und ausführen"},
      {"topopt",
       "Topologie",
       nullptr,
       {},
       "Topologieoptimierung: steifste Form mit wenig Material im Bauraum"},
      {"motion",
       "Bewegung",
       nullptr,
       {},
       "Beziehung antreiben, Bewegung abspielen, Kollisionen prüfen, als Video"},
      {"instructions",
       "Montageanleitung",
       nullptr,
       {},
       "Schritt-für-Schritt-Anleitung mit Bildern aus den Beziehungen (PDF oder Word)"},
      {"pmi",
       "3D-Beschriftung",
       nullptr,
       {},
       "Hinweise, Maße, Toleranzen und Rauheiten direkt am 3D-Modell (PMI)"},
      {"comments", "Anmerkungen", "comment", {}, "Anmerkungen am Modell für Abstimmung und Prüfung"},
      {"approval", "Freigabe", nullptr, {}, "Prüfen, freigeben, Revisionen verwalten"},
      {"cutlist",
       "Zuschnittliste",
       nullptr,
       {},
       "Profile, Rohre, Schweißnähte und Platten mit Längen, Gehrungen und Massen"},
      {"flat_dxf",
       "Abwicklung DXF",
       "export",
       {},
       "Kontur der Blechabwicklung mit Biegelinien für Laser/Stanze"},
      {"cmd_search", "Befehl suchen", "search", QKeySequence(QStringLiteral("Ctrl+K")),
       "Jeden Befehl über seinen Namen finden (Strg+K)"},
      {"sim_panel", "Simulation", "simulation", {}, "Festigkeit, Wärme und Eigenfrequenzen berechnen (FEM)"},
      {"sim_new_static",
       "Statik",
       "simulation",
       {},
       "Neue Studie: Spannungen und Verformung unter Kräften und Druck"},
      {"sim_new_thermal", "Wärme", "thermal", {}, "Neue Studie: stationäre Temperaturverteilung"},
      {"sim_new_thermomech", "Thermomechanik", "thermal", {}, "Neue Studie: Wärmespannungen"},
      {"sim_new_modal",
       "Eigenfrequenzen",
       "simulation",
       {},
       "Neue Studie: Eigenfrequenzen und Schwingungsformen"},
      {"sim_fixed", "Einspannung", "ground", {}, "Gewählte Flächen fest einspannen"},
      {"sim_force", "Kraft", "arrow_down", {}, "Kraft auf die gewählten Flächen"},
      {"sim_pressure", "Druck", "arrow_down", {}, "Druck (bar) senkrecht auf die gewählten Flächen"},
      {"sim_gravity", "Eigengewicht", "mass", {}, "Eigengewicht des Bauteils"},
      {"sim_temp", "Temperatur", "thermal", {}, "Feste Temperatur auf den gewählten Flächen"},
      {"sim_flux", "Wärmestrom", "thermal", {}, "Wärmestromdichte auf die gewählten Flächen"},
      {"sim_conv", "Konvektion", "thermal", {}, "Wärmeübergang an Luft oder Wasser"},
      {"sim_source", "Wärmequelle", "thermal", {}, "Wärmeleistung im Bauteil"},
      {"sim_run", "Berechnen", "simulation", QKeySequence(QStringLiteral("F5")), "Studie berechnen (F5)"},
      {"sim_report", "Bericht", "export", {}, "Simulationsbericht als PDF"},
      {"render", "Rendern", nullptr, QKeySequence(QStringLiteral("Ctrl+R")),
       "Fotorealistische Darstellung mit Schatten und Spiegelungen, Bild speichern"},
      {"copy", "Kopieren", nullptr, QKeySequence::Copy, "Gewählte Körper in die Zwischenablage"},
      {"paste", "Einfügen", nullptr, QKeySequence::Paste, "Körper aus der Zwischenablage einfügen"},
      {"fit", "Alles zeigen", nullptr, QKeySequence(QStringLiteral("F")), "Alles zeigen (F)"},
      {"view_iso", "Isometrisch", nullptr, QKeySequence(QStringLiteral("0")), "Isometrisch (0)"},
      {"view_front", "Vorne", nullptr, QKeySequence(QStringLiteral("1")), "Vorne (1)"},
      {"view_top", "Oben", nullptr, QKeySequence(QStringLiteral("7")), "Oben (7)"},
      {"view_right", "Rechts", nullptr, QKeySequence(QStringLiteral("3")), "Rechts (3)"},
      {"delete", "Löschen", nullptr, QKeySequence::Delete, nullptr},
  };
  return table;
}

}  // namespace

void MainWindow::buildActions() {
  const auto add = [this](const Command& c, std::function<void()> callback = {}) {
    const QString id = QString::fromLatin1(c.id);
    makeAction(id, text(c.text), c.icon ? QString::fromLatin1(c.icon) : id, std::move(callback), c.shortcut,
               text(c.tooltip));
  };
  for (const Command& c : fileCommands()) {
    const QLatin1String id(c.id);
    if (id == QLatin1String("undo"))
      add(c, [this] {
        if (sketchEditor)
          sketchEditor->undo();
        else if (!busy())
          documentController->undo();
      });
    else if (id == QLatin1String("redo"))
      add(c, [this] {
        if (sketchEditor)
          sketchEditor->redo();
        else if (!busy())
          documentController->redo();
      });
    else if (id == QLatin1String("sketch"))
      add(c, [this] { startSketch({}); });
    else
      add(c);
  }

  for (const model::FeatureType& type : model::featureRegistry()) {
    if (type.key == QLatin1String("sketch")) continue;
    makeAction(QStringLiteral("f_") + type.key, type.label, type.icon,
               [this, key = type.key] { createFeature(key, {}); });
  }
  const auto adjust = [this](const char* id, const char* label, const char* tooltip) {
    QAction* action = actions.value(QString::fromLatin1(id));
    if (!action) return;
    if (label) action->setText(text(label));
    if (tooltip) action->setToolTip(text(tooltip));
  };
  adjust("f_extrude", nullptr, "Extrusion (E) – Profil linear austragen");
  if (QAction* extrude = actions.value(QStringLiteral("f_extrude")))
    extrude->setShortcut(QKeySequence(QStringLiteral("E")));
  adjust("f_revolve", nullptr, "Rotation – Profil um eine Achse drehen");
  if (QAction* hole = actions.value(QStringLiteral("f_hole")))
    hole->setShortcut(QKeySequence(QStringLiteral("H")));
  if (QAction* fillet = actions.value(QStringLiteral("f_fillet")))
    fillet->setShortcut(QKeySequence(QStringLiteral("Shift+F")));
  if (QAction* import = actions.value(QStringLiteral("f_import"))) import->setVisible(false);
  adjust("f_pattern_rect", "Rechteck", "Rechteckmuster");
  adjust("f_pattern_circ", "Kreis", "Kreismuster");
  adjust("f_combine", "Boolesch", "Körper kombinieren (verbinden, ausschneiden, schneiden)");

  for (const Command& c : otherCommands()) {
    const QLatin1String id(c.id);
    if (id == QLatin1String("sk_finish"))
      add(c, [this] { finishSketch(true); });
    else if (id == QLatin1String("sk_cancel"))
      add(c, [this] { finishSketch(false); });
    else
      add(c);
  }

  const QList<QToolButton*> buttons = findChildren<QToolButton*>(QStringLiteral("TitleButton"));
  for (QToolButton* button : buttons) {
    const QString act = button->property("act").toString();
    if (!act.isEmpty())
      connect(button, &QToolButton::clicked, this, [this, act] {
        if (QAction* action = actions.value(act)) action->trigger();
      });
    if (!button->property("fileMenu").toBool()) continue;
    auto* menu = new QMenu(button);
    const auto put = [this, menu](const char* id) {
      menu->addAction(actions.value(QString::fromLatin1(id)));
    };
    for (const char* id : {"new", "open", "save", "saveas"}) put(id);
    menu->addSeparator();
    menu->addMenu(Theme::instance().icon(QStringLiteral("open")), QStringLiteral("Zuletzt geöffnet"));
    menu->addSeparator();
    put("import");
    put("export");
    menu->addSeparator();
    QMenu* examples =
        menu->addMenu(Theme::instance().icon(QStringLiteral("component")), QStringLiteral("Beispiele"));
    for (const char* name : {"Lagerbock", "Flansch", "Gehäuse"}) examples->addAction(text(name));
    examples->addSeparator();
    for (const char* name :
         {"Blechwinkel mit Abwicklung", "Gestell aus Profilen", "Möbelkorpus", "Elektronikgehäuse"})
      examples->addAction(text(name));
    menu->addSeparator();
    put("updates");
    put("about");
    menu->addSeparator();
    put("quit");
    button->setMenu(menu);
  }
  wireFileCommands(*this);
  wireSketchCommands(*this);
  wireWindowCommands(*this);
}

}  // namespace tvk::app
