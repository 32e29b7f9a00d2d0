// The commands that choose a drawing tool of the sketch editor: the command
// table wires them, and the ribbon marks the one of the tool in use.
#pragma once

#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

struct SketchToolCommand {
  const char* id;
  SketchEditor::Tool tool;
};

inline constexpr SketchToolCommand kSketchToolCommands[] = {
    {"sk_line", SketchEditor::Line},
    {"sk_rect", SketchEditor::Rect},
    {"sk_rect_center", SketchEditor::RectCenter},
    {"sk_circle", SketchEditor::Circle},
    {"sk_circle3", SketchEditor::Circle3},
    {"sk_arc3", SketchEditor::Arc3},
    {"sk_arc_center", SketchEditor::ArcCenter},
    {"sk_point", SketchEditor::Point},
    {"sk_polygon", SketchEditor::Polygon},
    {"sk_slot", SketchEditor::Slot},
    {"sk_ellipse", SketchEditor::Ellipse},
    {"sk_spline", SketchEditor::Spline},
    {"sk_image_cal", SketchEditor::ImageCalibrate},
    {"sk_image_move", SketchEditor::ImageMove},
    {"sk_trim", SketchEditor::Trim},
    {"sk_project", SketchEditor::Project},
    {"sk_dimension", SketchEditor::Dimension},
    {"sk_select", SketchEditor::Select},
};

}  // namespace tvk::app
