// The parts of the milling benchmarks: a block with many tools cut out of it
// in one Boolean, as fast as the kernel makes such a part.
#pragma once

#include <BRepAlgoAPI_Cut.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>

namespace tvk::bench {

inline TopoDS_Shape cutAll(const TopoDS_Shape& block, const TopTools_ListOfShape& tools) {
  TopTools_ListOfShape arguments;
  arguments.Append(block);
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(arguments);
  cut.SetTools(tools);
  cut.Build();
  return cut.Shape();
}

}  // namespace tvk::bench
