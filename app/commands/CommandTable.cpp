// The command table: the looks of every command of the window (text, icon,
// shortcut, tool tip) in the order the window lists them, which every module
// takes when it registers its commands. The commands module's own rows are
// registered here: undo, redo, delete, sketch and feature creation, finishing
// a sketch, the command search and the camera; the sketch tools and the file
// commands in files of their own.
#include "app/commands/CommandWiring.h"
#include "app/commands/TitleBarWiring.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/shell/StepStatus.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Viewer.h"
#include "model/FeatureType.h"

#include <QAction>
#include <QHash>

#include <functional>
#include <utility>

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

// Written as the platform writes keys, so that the table reads like the menus.
QKeySequence key(const char* keys) {
  return QKeySequence::fromString(QString::fromLatin1(keys), QKeySequence::NativeText);
}

// In the order the table registers them: those before the feature commands,
// then those after them.
const std::vector<Command>& commandsBeforeFeatures() {
  static const std::vector<Command> table = {
      {"new", "Neu", nullptr, QKeySequence::New, nullptr},
      {"open", "Öffnen …", nullptr, QKeySequence::Open, nullptr},
      {"save", "Speichern", nullptr, QKeySequence::Save, nullptr},
      {"saveas", "Speichern unter …", nullptr, key("Ctrl+Shift+S"), nullptr},
      {"import", "Import", nullptr, key("Ctrl+I"), nullptr},
      {"export", "Export", nullptr, key("Ctrl+E"), nullptr},
      {"undo", "Rückgängig", nullptr, QKeySequence::Undo, nullptr},
      {"redo", "Wiederholen", nullptr, key("Ctrl+Y"), nullptr},
      {"quit", "Beenden", "cancel", QKeySequence::Quit, nullptr},
      {"parameters", "Parameter", nullptr, key("Ctrl+P"), nullptr},
      {"settings", "Einstellungen", nullptr, {}, nullptr},
      {"about", "Über Tarvik", "help", QKeySequence::HelpContents, nullptr},
      {"updates", "Nach Updates suchen", "update", {}, nullptr},
      {"sketch", "Skizze", nullptr, key("S"), "Neue Skizze auf Ebene oder Fläche (S)"},
  };
  return table;
}

const std::vector<Command>& commandsAfterFeatures() {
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
      {"asm_insert", "Einfügen", "component", key("Ctrl+Shift+I"),
       "Komponente aus Datei einfügen (Tarvik, Solid Edge, Fusion, STEP, STL …)"},
      {"asm_move", "Bewegen", "move", {}, "Gewählte Komponente verschieben/drehen"},
      {"asm_ground", "Fixieren", "ground", {}, "Komponente fixieren bzw. lösen"},
      {"mate_planar", "Planar", "mate", {}, "Flächen gegenüberliegend aufeinander (mit Abstand)"},
      {"mate_flush", "Bündig", "c_collinear", {}, "Flächen bündig ausrichten"},
      {"mate_concentric", "Konzentrisch", "c_concentric", {}, "Achsen von Bohrung und Welle fluchten"},
      {"mate_angle", "Winkel", "c_perpendicular", {}, "Winkel zwischen Flächen"},
      {"mate_point", "Punkt", "point", {}, "Punkte deckungsgleich / Punkt auf Fläche"},
      {"asm_bom", "Stückliste", "parameters", {}, nullptr},
      {"drawing", "Zeichnung", nullptr, key("Ctrl+D"),
       "2D-Zeichnung ableiten (Ansichten, Bemaßung, PDF/DXF)"},
      {"asm_explode", "Explosion", "explode", {}, nullptr},
      {"measure", "Messen", nullptr, key("M"), "Messen (M)"},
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
      {"cmd_search", "Befehl suchen", "search", key("Ctrl+K"),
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
      {"sim_run", "Berechnen", "simulation", key("F5"), "Studie berechnen (F5)"},
      {"sim_report", "Bericht", "export", {}, "Simulationsbericht als PDF"},
      {"render", "Rendern", nullptr, key("Ctrl+R"),
       "Fotorealistische Darstellung mit Schatten und Spiegelungen, Bild speichern"},
      {"copy", "Kopieren", nullptr, QKeySequence::Copy, "Gewählte Körper in die Zwischenablage"},
      {"paste", "Einfügen", nullptr, QKeySequence::Paste, "Körper aus der Zwischenablage einfügen"},
      {"fit", "Alles zeigen", nullptr, key("F"), "Alles zeigen (F)"},
      {"view_iso", "Isometrisch", nullptr, key("0"), "Isometrisch (0)"},
      {"view_front", "Vorne", nullptr, key("1"), "Vorne (1)"},
      {"view_top", "Oben", nullptr, key("7"), "Oben (7)"},
      {"view_right", "Rechts", nullptr, key("3"), "Rechts (3)"},
      {"delete", "Löschen", nullptr, QKeySequence::Delete, nullptr},
  };
  return table;
}

// Looks that the registry does not give its feature commands. Shortcuts set
// here leave the tool tip as the registry's label made it.
struct FeatureLook {
  const char* id;
  const char* text;     // null: the registry's label
  const char* tooltip;  // null: unchanged
  const char* shortcut;
};

const std::vector<FeatureLook>& featureLooks() {
  static const std::vector<FeatureLook> table = {
      {"f_extrude", nullptr, "Extrusion (E) – Profil linear austragen", "E"},
      {"f_revolve", nullptr, "Rotation – Profil um eine Achse drehen", nullptr},
      {"f_hole", nullptr, nullptr, "H"},
      {"f_fillet", nullptr, nullptr, "Shift+F"},
      {"f_pattern_rect", "Rechteck", "Rechteckmuster", nullptr},
      {"f_pattern_circ", "Kreis", "Kreismuster", nullptr},
      {"f_combine", "Boolesch", "Körper kombinieren (verbinden, ausschneiden, schneiden)", nullptr},
  };
  return table;
}

// Every row of the table by id, with its place in the order above.
QHash<QString, CommandRow> tableRows() {
  QHash<QString, CommandRow> rows;
  int place = 0;
  const auto put = [&rows, &place](const Command& c) {
    const QString id = QString::fromLatin1(c.id);
    rows.insert(id, {.id = id,
                     .text = text(c.text),
                     .icon = c.icon ? QString::fromLatin1(c.icon) : id,
                     .shortcut = c.shortcut,
                     .tooltip = text(c.tooltip),
                     .place = place++});
  };
  for (const Command& c : commandsBeforeFeatures()) put(c);
  QHash<QString, const FeatureLook*> featureLook;
  for (const FeatureLook& look : featureLooks()) featureLook.insert(QString::fromLatin1(look.id), &look);
  for (const model::FeatureType& type : model::featureRegistry()) {
    if (type.key == QLatin1String("sketch")) continue;
    const QString id = QStringLiteral("f_") + type.key;
    CommandRow row{.id = id, .text = type.label, .icon = type.icon, .tooltip = type.label, .place = place++};
    if (const FeatureLook* look = featureLook.value(id)) {
      if (look->text) row.text = text(look->text);
      if (look->tooltip) row.tooltip = text(look->tooltip);
      if (look->shortcut) row.shortcut = key(look->shortcut);
    }
    rows.insert(id, row);
  }
  for (const Command& c : commandsAfterFeatures()) put(c);
  return rows;
}

}  // namespace

CommandRow commandLooks(const QString& id) {
  static const QHash<QString, CommandRow> rows = tableRows();
  const auto found = rows.constFind(id);
  return found != rows.cend() ? *found : CommandRow{.id = id};
}

void buildCommandTable(WindowContext& context) {
  context.commands().setLooks(commandLooks);
  // The sketch editor has a history of its own while it lives; outside it, a
  // feature open in the panel is settled by its own Return and Esc. The
  // status line says which step went back or came again, until the next
  // change (StepStatus.h).
  const auto undo = [&context] {
    DocumentController* controller = context.document();
    if (SketchEditor* editor = context.sketchEditor()) {
      // Nothing left to undo in the sketch: the step before was its start
      // ("Skizze" on a plane, or opening it to edit), which cancelling takes
      // back as one step.
      if (editor->undoStack().empty())
        context.finishSketch(false);
      else
        editor->undo();
    } else if (!context.busy() && controller->canUndo()) {
      const QString label = controller->undoLabel();
      controller->undo();
      context.setStatusText(stepStatusText(true, label));
    }
  };
  const auto redo = [&context] {
    DocumentController* controller = context.document();
    if (context.sketchEditor()) {
      context.sketchEditor()->redo();
    } else if (!context.busy() && controller->canRedo()) {
      const QString label = controller->redoLabel();
      controller->redo();
      context.setStatusText(stepStatusText(false, label));
    }
  };
  const auto view = [&context](V3d_TypeOfOrientation orientation) {
    return [&context, orientation] { context.viewer()->setStandardView(orientation, true); };
  };
  const std::pair<const char*, std::function<void()>> own[] = {
      {"undo", undo},
      {"redo", redo},
      {"sk_finish", [&context] { context.finishSketch(true); }},
      {"sk_cancel", [&context] { context.finishSketch(false); }},
      {"fit", [&context] { context.viewer()->fitAll(true); }},
      // The popup deletes itself when it closes.
      {"cmd_search",
       [&context] { (new CommandSearch(&context.commands().actions(), context.parent()))->show(); }},
      {"view_iso", view(V3d_XposYnegZpos)},
      {"view_front", view(V3d_Yneg)},
      {"view_top", view(V3d_Zpos)},
      {"view_right", view(V3d_Xpos)},
      // Outside a sketch the key deletes nothing: features go through the
      // model tree and the timeline, bodies through their features.
      {"delete",
       [&context] {
         if (context.sketchEditor()) context.sketchEditor()->deleteSelection();
       }},
  };
  for (const auto& [id, run] : own) addCommand(context, QString::fromLatin1(id), run);

  // A new sketch or feature waits for the edit that is open to end.
  const std::function<bool()> noEditOpen = whenNoEditIsOpen(context);
  addCommand(
      context, QStringLiteral("sketch"), [&context] { context.startSketch({}); }, noEditOpen);
  for (const model::FeatureType& type : model::featureRegistry()) {
    if (type.key == QLatin1String("sketch")) continue;
    addCommand(
        context, QStringLiteral("f_") + type.key,
        [&context, key = type.key] { context.createFeature(key, {}); }, noEditOpen);
  }
  // Foreign files come in through "import", which builds the same feature.
  context.commands().action(QStringLiteral("f_import"))->setVisible(false);

  wireFileCommands(context);
  wireSketchCommands(context);
}

}  // namespace tvk::app
