// The bare kernel doing a small conversion's work as a process of its own:
// read a STEP file through an XCAF document, count the faces, shells, solids
// and open edges and measure the volume of each free shape, write BREP. The
// yardstick bench_convert_process starts beside "tarvik --convert".
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Controller.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <cmath>
#include <cstdio>

#include "BodyCounts.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  STEPControl_Controller::Init();
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  STEPCAFControl_Reader reader;
  reader.SetNameMode(true);
  reader.SetColorMode(true);
  if (reader.ReadFile(argv[1]) != IFSelect_RetDone || !reader.Transfer(document)) return 1;
  TDF_LabelSequence free;
  XCAFDoc_DocumentTool::ShapeTool(document->Main())->GetFreeShapes(free);
  BRep_Builder builder;
  TopoDS_Compound all;
  builder.MakeCompound(all);
  for (int i = 1; i <= free.Length(); ++i) {
    const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(free(i));
    builder.Add(all, shape);
    const BodyCounts counts = countBody(shape);
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props, Standard_False, Standard_False, Standard_False);
    std::printf("  %d: %d Flächen, %d Schalen, %d Volumen, %d offene Kanten, Volumen %.1f mm³\n", i,
                counts.faces, counts.shells, counts.solids, counts.openEdges, std::abs(props.Mass()));
  }
  if (!BRepTools::Write(all, argv[2])) return 1;
  document->Close();
  return 0;
}
