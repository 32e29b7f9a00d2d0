// Finding and running the outside programs Gmsh and CalculiX, and choosing
// between CalculiX and the built-in solver.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace tvk::sim {

// Full path of the executable `name` (lower case, no suffix), or empty.
QString findTool(const QString& name);

// Runs `program` with `arguments` (no shell) in `folder`. True only when it
// started, ended by itself within `timeoutMs` and exited with 0. Everything it
// printed is appended to `output` in every case but a failed start. A set
// `cancel` flag kills the program and its children within 100 ms.
bool runProcess(const QString& program, const QStringList& arguments, const QString& folder, QString* output,
                int timeoutMs, const std::atomic<bool>* cancel = nullptr);

// "Tarvik" for the built-in solver, otherwise "CalculiX".
QString solverName();

// The thread count handed to the outside programs: the idle cores, at least 1.
int programThreads();

// The file name of a program in the installation folders.
QString programFileName(const QString& name);

}  // namespace tvk::sim
