#include "app/startup/WindowlessRuns.h"

#include "app/startup/KernelMessages.h"

#include <QCommandLineParser>

#include <cstring>

namespace tvk::app {
namespace {

constexpr const char* kWindowlessOptions[] = {"macro", "batch", "convert", "render-icon"};

}  // namespace

bool asksWindowless(const QCommandLineParser& parser) {
  for (const char* name : kWindowlessOptions) {
    if (parser.isSet(QString::fromLatin1(name))) return true;
  }
  return false;
}

bool argumentsAskWindowless(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) != 0) continue;
    for (const char* name : kWindowlessOptions) {
      const std::size_t length = std::strlen(name);
      if (std::strncmp(arg + 2, name, length) == 0 && (arg[2 + length] == '\0' || arg[2 + length] == '='))
        return true;
    }
  }
  return false;
}

std::optional<int> runWindowless(const QCommandLineParser& parser) {
  if (!asksWindowless(parser)) return std::nullopt;
  quietWindowlessRun();
  if (parser.isSet(QStringLiteral("macro"))) {
    return runMacroCommand(
        parser.value(QStringLiteral("macro")), parser.positionalArguments().value(0),
        parser.isSet(QStringLiteral("demo")) ? parser.value(QStringLiteral("demo")) : QString());
  }
  if (parser.isSet(QStringLiteral("batch"))) return runBatchCommand(parser.value(QStringLiteral("batch")));
  if (parser.isSet(QStringLiteral("convert")))
    return runConvertCommand(parser.value(QStringLiteral("convert")));
  if (parser.isSet(QStringLiteral("render-icon")))
    return runRenderIconCommand(parser.values(QStringLiteral("render-icon")));
  return std::nullopt;
}

}  // namespace tvk::app
