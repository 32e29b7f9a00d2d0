// The Gmsh mesh file the FE meshing reads back from its scratch folder,
// which other programs can write to.
#include "fuzz/FuzzInput.h"

#include "sim/Meshing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QString path = tvk::fuzz::asFile(tvk::fuzz::bytesOf(data, size), QStringLiteral("model.msh"));
  tvk::sim::Mesh mesh;
  QString error;
  (void)tvk::sim::readGmshMesh(path, mesh, &error);
  return 0;
}
