// What the user starts as "tarvik". Every run becomes the full program
// "tarvik-app" beside it, which loads about a hundred shared libraries
// (widgets, OpenGL, the kernel's visualisation) before its main runs. Only a
// run that asks for nothing but the version or the help is answered here,
// by the small module "tarvik-answer.so" beside it, which needs Qt Core
// alone, and a run that converts one file and asks for nothing else becomes
// "tarvik-convert" beside it, which links no widgets or OpenGL. The launcher
// itself links only the C library: a handed-on run must not pay for loading
// Qt twice.
#include "app/launcherAnswer.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kFullProgramName[] = "tarvik-app";
constexpr char kAnswerModuleName[] = "tarvik-answer.so";
constexpr char kConvertProgramName[] = "tarvik-convert";

// True when every argument is one of the version and help options as the
// full program's start-up spells them (it runs these without a display).
// Anything else goes to the full program, so that its texts, its settings
// and its failures stay exactly its own: a compacted "-vh", the full help
// (which lists the window system's options too) and any run with the crash
// log, which records every start.
bool asksVersionOrHelpOnly(int argc, char** argv) {
  if (argc < 2 || getenv("TARVIK_CRASHLOG") != nullptr) return false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcmp(argument, "--version") != 0 && strcmp(argument, "-v") != 0 &&
        strcmp(argument, "--help") != 0 && strcmp(argument, "-h") != 0)
      return false;
  }
  return true;
}

// True for "--convert WERT" and "--convert=WERT" alone. A value that looks
// like an option, and any further argument, go to the full program, whose
// window system takes some of them for its own.
bool asksConvertOnly(int argc, char** argv) {
  if (getenv("TARVIK_CRASHLOG") != nullptr) return false;
  if (argc == 2) return strncmp(argv[1], "--convert=", 10) == 0;
  return argc == 3 && strcmp(argv[1], "--convert") == 0 && argv[2][0] != '-';
}

// This program's own folder; neither the search path nor the working folder
// may decide which program or module runs. False when it cannot be read.
bool ownFolder(char (&folder)[PATH_MAX]) {
  const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof folder) return false;
  folder[length] = '\0';
  char* const slash = strrchr(folder, '/');
  if (slash == nullptr) return false;
  *slash = '\0';
  return true;
}

// "<own folder>/<name>", or the bare name when the folder is unknown (which
// then runs nothing: only paths with a slash are started or loaded).
void besideThisProgram(const char* name, char (&path)[PATH_MAX + 32]) {
  char folder[PATH_MAX];
  const bool known = ownFolder(folder);
  const int length = known ? snprintf(path, sizeof path, "%s/%s", folder, name) : -1;
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) snprintf(path, sizeof path, "%s", name);
}

// Returns only when the module is missing, fails to load or declines (the
// command line does not parse); the full program then answers instead.
void answerVersionOrHelp(int argc, char** argv) {
  char path[PATH_MAX + 32];
  besideThisProgram(kAnswerModuleName, path);
  if (strchr(path, '/') == nullptr) return;
  void* const module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return;
  const auto answer = reinterpret_cast<TarvikAnswerEntry>(dlsym(module, kTarvikAnswerEntryName));
  if (answer == nullptr) return;
  const int code = answer(argc, argv);
  if (code != kTarvikAnswerDeclined) exit(code);
}

// Replaces this process, so the process id, the open streams and the exit
// code callers wait for stay those of the run. argv[0] stays as the user
// typed it, for the usage texts.
int startFullProgram(char** argv) {
  char program[PATH_MAX + 32];
  besideThisProgram(kFullProgramName, program);
  if (strchr(program, '/') != nullptr) execv(program, argv);
  fprintf(stderr, "Tarvik kann nicht gestartet werden: %s fehlt oder ist nicht ausführbar\n", program);
  return 1;
}

// Returns only when the program is missing or cannot be started; the full
// program then converts instead.
void startConvertProgram(char** argv) {
  char program[PATH_MAX + 32];
  besideThisProgram(kConvertProgramName, program);
  if (strchr(program, '/') != nullptr) execv(program, argv);
}

// Adds "name=value" to the C library's tunables, unless the user set that
// tunable; the others the user set stay.
void addTunable(const char* name, const char* value) {
  char tunable[256];
  const int own = snprintf(tunable, sizeof tunable, "%s=%s", name, value);
  if (own < 0 || static_cast<size_t>(own) >= sizeof tunable) return;
  const char* const tunables = getenv("GLIBC_TUNABLES");
  if (tunables == nullptr || *tunables == '\0') {
    setenv("GLIBC_TUNABLES", tunable, 1);
    return;
  }
  char named[128];
  const int length = snprintf(named, sizeof named, "%s=", name);
  if (length < 0 || static_cast<size_t>(length) >= sizeof named || strstr(tunables, named) != nullptr) return;
  char joined[1024];
  const int total = snprintf(joined, sizeof joined, "%s:%s", tunables, tunable);
  if (total > 0 && static_cast<size_t>(total) < sizeof joined) setenv("GLIBC_TUNABLES", joined, 1);
}

// What the libraries read only while they load, before the handed-on
// program's main runs; values the user set stay.
void setLibraryEnvironment() {
  // CHOLMOD's OpenMP threads would otherwise spin between its parallel loops
  // and take the cores its BLAS threads need.
  setenv("OMP_WAIT_POLICY", "passive", 0);
  // Large blocks (the matrices, the factor) on huge pages: where the kernel
  // gives them only on request, touching the fresh memory of a factor cost
  // more than computing it (a 13 000-unknown study took 1.9 s, 0.8 s so).
  addTunable("glibc.malloc.hugetlb", "1");
  // The C library's AVX-512 copies and searches leave the vector registers
  // in a state in which the kernel's older (SSE) code runs many times slower
  // afterwards: a small STEP conversion spent 14 times as long in the
  // kernel's cylinder and circle evaluations, for the same instructions, and
  // took 1.4 times the bare kernel's time. Its AVX2 forms clean up after
  // themselves.
  addTunable("glibc.cpu.hwcaps", "-AVX512F,-AVX512VL");
}

}  // namespace

int main(int argc, char** argv) {
  if (asksVersionOrHelpOnly(argc, argv)) answerVersionOrHelp(argc, argv);
  setLibraryEnvironment();
  if (asksConvertOnly(argc, argv)) startConvertProgram(argv);
  return startFullProgram(argv);
}
