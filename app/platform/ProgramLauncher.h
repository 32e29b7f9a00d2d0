// Starting a program of its own as a detached process, through one place that
// tests can replace, so that they see program and arguments without a new
// process appearing.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tvk::app::platform {

// True when the process was started (or the replacement says so).
bool startDetached(const QString& program, const QStringList& arguments);

// Takes the place of the real start; an empty function brings it back.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
void setProgramLauncher(ProgramLauncher launcher);

}  // namespace tvk::app::platform
