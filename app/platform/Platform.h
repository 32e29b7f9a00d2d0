// Where the program keeps its settings and files: the user's profile, or the
// folder of a portable installation carried on a removable drive. Every
// function here works before the application object exists.
#pragma once

#include <QString>

namespace tvk::app::platform {

// The folder "Tarvik-Daten" beside the program when "portable.txt" lies there
// and the folder can be written; empty for an installed program. Decided once
// per process, on the first call from any thread.
QString portableRoot();
// The one-time decision behind portableRoot.
void detectPortableRoot();

// Sends every settings store opened afterwards into the portable folder as INI
// files; changes nothing for an installed program. Runs before any store exists.
void initSettingsLocation();

// Where the program keeps its own files (logs, crash notes): the portable
// folder, else the user's application-data folder. Created when missing; the
// path comes back even when it cannot be created.
QString dataFolder();

// Where the program keeps files it may lose (reports, working files of
// studies): "Zwischenspeicher" in the portable folder, else the user's cache
// folder. Created when missing; the path comes back even when it cannot be.
QString scratchFolder();

// The compact layout: TARVIK_COMPACT holds an integer other than 0. Read on
// every call; a word counts as 0.
bool compactMode();

// The machine's host name as the operating system reports it.
QString deviceName();

}  // namespace tvk::app::platform
