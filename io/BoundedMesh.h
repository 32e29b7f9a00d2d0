// Meshing within bounds. The kernel's mesher takes what a fine quality on a
// large curved face asks for: a terrain of one B-spline face at 0.02 mm ran
// for minutes and took many gigabytes. Its work is estimated first and
// refused above what the meshing budget holds; what runs, runs under that
// budget, reports progress and stops when asked to.
#pragma once

#include "io/ImportResult.h"

#include <QString>

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <vector>

namespace tvk::io {

// Memory meshing on one thread may take on top of what the process holds; a
// run in parallel has in addition what its threads' allocators keep of what
// they freed.
qint64 meshBudget();

// Threads the kernel's parallel loops run on in this process: as many as
// the process may use (its processor set, taskset, a container's limit),
// which may be fewer than the machine has.
int kernelThreads();

// Most triangles one meshing run may make within that budget.
qint64 meshTriangleLimit();

// About how many triangles the kernel's mesher makes for the shape at that
// linear (mm) and angular (rad) deflection, from the curvature and extent of
// its faces and edges and, on spline faces, how the mesher's refinement
// takes their parametrisation; inside a face at the deflection the mesher
// holds there, never finer than twice the face's tolerance. Meant as an
// upper estimate, within a factor of a few.
qint64 estimatedTriangles(const TopoDS_Shape& shape, double linearDeflection, double angularDeflection);

// The same estimate for one face from its curvature alone, without the
// points the mesher adds on the knot lines of a B-spline face at fine
// deflections: what a coarse net of that face comes to.
qint64 estimatedCurvedFaceTriangles(const TopoDS_Face& face, double linearDeflection,
                                    double angularDeflection);

// "Netz zu fein für dieses Modell (…) – bitte eine gröbere Netzqualität wählen".
QString meshTooFineMessage(qint64 estimated);

// Meshes the shape as the kernel's incremental mesher does (absolute
// deflection, the triangles of a run on one thread) on the kernel thread,
// within meshBudget: faces in parallel, except those whose estimate takes a
// large share of the budget, which are meshed one at a time on one thread
// beside them. The caller's thread hears of progress; cancelled is asked on
// the kernel's threads, between its steps. The mesher leaves a face it fails
// on bare and calls the run done; such faces are meshed again, the whole
// shape on one thread, then face by face with other parameters. Returns an empty text, or
// the German reason the shape was not meshed (too fine, stopped, out of
// memory, a kernel failure); then faces may be left with or without a mesh.
// Faces no attempt could mesh are left bare: facesWithoutMesh tells them.
QString meshWithinBudget(const TopoDS_Shape& shape, double linearDeflection, double angularDeflection,
                         const ProgressCallback& progress = {}, const std::function<bool()>& cancelled = {});

// The faces of the shape with a surface but without triangles, each
// geometry once, in the order the shape lists them.
std::vector<TopoDS_Face> facesWithoutMesh(const TopoDS_Shape& shape);

}  // namespace tvk::io
