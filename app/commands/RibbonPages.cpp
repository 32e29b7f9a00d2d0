// The ribbon's content: nine pages of command groups on the registry's rows,
// so that a command looks and behaves alike wherever it shows.
#include "app/commands/CommandWiring.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonGroup.h"
#include "app/shell/WindowContext.h"
#include "app/theme/Theme.h"

#include <QMenu>

#include <vector>

namespace tvk::app {

namespace {

// One entry of a group: a command button, or a menu button when `menu` lists
// the commands of its menu.
struct Entry {
  const char* id;  // the command, or the menu button's text
  const char* icon = nullptr;
  std::vector<const char*> menu = {};
};

struct Group {
  const char* title;
  std::vector<Entry> entries;
  bool small = false;
};

struct Page {
  const char* title;
  std::vector<Group> groups;
};

const std::vector<Page>& pages() {
  static const std::vector<Page> table = {
      {"Volumenkörper",
       {{"Erstellen",
         {{"sketch"},
          {"f_extrude"},
          {"f_revolve"},
          {"f_sweep"},
          {"f_loft"},
          {"f_hole"},
          {"f_thread"},
          {"f_rib"},
          {"f_gear"},
          {"f_stdpart"},
          {"f_text"},
          {"Grundkörper", "box", {"f_box", "f_cylinder", "f_sphere", "f_torus", "f_coil"}}}},
        {"Ändern",
         {{"f_fillet"},
          {"f_chamfer"},
          {"f_shell"},
          {"f_draft"},
          {"f_combine"},
          {"Mehr", "move", {"f_split", "f_move", "f_scale", "f_thicken"}}}},
        {"Direkt", {{"f_offset_faces"}, {"f_delete_faces"}}},
        {"Muster", {{"f_pattern_rect"}, {"f_pattern_circ"}, {"f_pattern_path"}, {"f_mirror"}}},
        {"Konstruktion", {{"f_plane"}, {"f_axis"}}},
        {"Prüfen", {{"drawing"}, {"measure"}, {"appearance"}, {"parameters"}}}}},
      {"Skizze",
       {{"Zeichnen",
         {{"sk_line"},
          {"sk_rect"},
          {"sk_circle"},
          {"sk_arc3"},
          {"Formen",
           "polygon",
           {"sk_rect_center", "sk_circle3", "sk_arc_center", "sk_polygon", "sk_slot", "sk_ellipse"}},
          {"sk_spline"},
          {"sk_point"}}},
        {"Ändern",
         {{"sk_trim"},
          {"sk_fillet"},
          {"sk_offset"},
          {"sk_mirror"},
          {"sk_pattern"},
          {"sk_construction"},
          {"sk_project"}}},
        {"Einfügen",
         {{"sk_text"},
          {"sk_dxf"},
          {"Bild",
           "image",
           {"sk_image", "sk_image_cal", "sk_image_move", "sk_image_opacity", "sk_image_remove"}}}},
        {"Bemaßung", {{"sk_dimension"}}},
        {"Bedingungen",
         {{"c_horizontal"},
          {"c_vertical"},
          {"c_coincident"},
          {"c_parallel"},
          {"c_perpendicular"},
          {"c_tangent"}},
         true},
        // The second row of constraints carries no caption of its own.
        {" ",
         {{"c_equal"}, {"c_midpoint"}, {"c_concentric"}, {"c_collinear"}, {"c_symmetric"}, {"c_fix"}},
         true},
        {"Skizze", {{"sk_finish"}, {"sk_cancel"}}}}},
      {"Baugruppe",
       {{"Komponente", {{"asm_insert"}, {"asm_move"}, {"asm_ground"}}},
        {"Beziehungen",
         {{"mate_planar"}, {"mate_flush"}, {"mate_concentric"}, {"mate_angle"}, {"mate_point"}}},
        {"Prüfen", {{"interference"}, {"asm_bom"}, {"asm_explode"}}},
        {"Ablauf", {{"motion"}, {"instructions"}}}}},
      {"Prüfen",
       {{"Analyse", {{"measure"}, {"mass"}, {"section"}, {"interference"}}},
        {"Darstellung", {{"appearance"}, {"render"}, {"fit"}}},
        {"Dokumentation", {{"pmi"}, {"comments"}, {"approval"}}}}},
      {"Simulation",
       {{"Neue Studie", {{"sim_new_static"}, {"sim_new_thermal"}, {"sim_new_thermomech"}, {"sim_new_modal"}}},
        {"Lagerung und Lasten", {{"sim_fixed"}, {"sim_force"}, {"sim_pressure"}, {"sim_gravity"}}},
        {"Wärme", {{"sim_temp"}, {"sim_flux"}, {"sim_conv"}, {"sim_source"}}},
        {"Lösen", {{"sim_run"}, {"sim_report"}}},
        {"Optimieren", {{"topopt"}}}}},
      {"Werkzeuge",
       {{"Rechner", {{"calc_fit"}, {"calc_chain"}, {"calc_bolt"}, {"calc_spring"}}},
        {"Analyse", {{"section_props"}, {"mass"}, {"an_wall"}, {"an_draft"}, {"an_dist"}, {"an_compare"}}},
        {"Stapel", {{"batch"}}},
        {"Automatisierung", {{"variants"}, {"macro"}}},
        {"Netz", {{"f_mesh_solid"}}},
        {"Suche", {{"cmd_search"}}}}},
      {"Industrie",
       {{"Blech", {{"f_sheet_base"}, {"f_sheet_flange"}, {"f_sheet_flat"}, {"flat_dxf"}}},
        {"Profile & Rohre", {{"f_frame"}, {"f_pipe"}}},
        {"Kunststoff", {{"f_boss"}, {"f_snaphook"}, {"f_vents"}}},
        {"Schweißen", {{"f_weld"}}},
        {"Möbel", {{"f_cabinet"}}},
        {"Elektronik", {{"f_enclosure"}}},
        {"Leichtbau", {{"f_lattice"}}},
        {"Listen", {{"cutlist"}}}}},
      {"Fertigung",
       {{"Zerspanen", {{"cam"}}},
        {"Blech & Platten", {{"nesting"}, {"flat_dxf"}}},
        {"Additiv", {{"printcheck"}, {"f_lattice"}}},
        {"Kalkulation", {{"cost"}, {"cutlist"}}}}},
      {"Ausgabe",
       {{"Datei", {{"open"}, {"save"}, {"saveas"}}},
        {"Zeichnung", {{"drawing"}}},
        {"Bild", {{"render"}, {"turntable"}}},
        {"Austausch", {{"import"}, {"export"}}}}},
  };
  return table;
}

}  // namespace

void buildRibbonPages(WindowContext& context) {
  for (const Page& page : pages()) {
    const QString title = QString::fromUtf8(page.title);
    const int index = context.ribbon()->addPage(title);
    for (const Group& group : page.groups) {
      RibbonGroup* target = context.ribbon()->addGroup(index, QString::fromUtf8(group.title));
      for (const Entry& entry : group.entries) {
        // A command of a module the window goes without has no button.
        if (entry.menu.empty()) {
          if (QAction* action = context.commands().action(QString::fromLatin1(entry.id)))
            Ribbon::makeButton(target, action, !group.small);
          continue;
        }
        auto* menu = new QMenu(context.parent());
        for (const char* id : entry.menu)
          if (QAction* action = context.commands().action(QString::fromLatin1(id))) menu->addAction(action);
        Ribbon::makeMenuButton(target, QString::fromUtf8(entry.id),
                               Theme::instance().icon(QString::fromLatin1(entry.icon)), menu);
      }
    }
    context.ribbon()->addStretch(index);
    if (title == QStringLiteral("Volumenkörper")) context.ribbonPages().solidPage = index;
    if (title == QStringLiteral("Skizze")) {
      context.ribbonPages().sketchPage = index;
      context.ribbon()->setPageVisible(index, false);
    }
    if (title == QStringLiteral("Prüfen")) context.ribbonPages().checkPage = index;
    if (title == QStringLiteral("Ausgabe")) context.ribbonPages().outputPage = index;
    if (title == QStringLiteral("Baugruppe")) context.ribbonPages().assemblyPage = index;
  }
  context.ribbon()->setCurrentPage(context.ribbonPages().solidPage);
}

}  // namespace tvk::app
