// A command line parsed as the start-up parses the program's arguments.
#pragma once

#include "app/startup/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {

inline std::unique_ptr<QCommandLineParser> parsed(const QStringList& args) {
  auto parser = std::make_unique<QCommandLineParser>();
  app::setupCommandLine(*parser);
  EXPECT_TRUE(parser->parse(QStringList{QStringLiteral("tarvik")} + args))
      << parser->errorText().toStdString();
  return parser;
}

}  // namespace tvk::test
