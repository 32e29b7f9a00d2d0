// A document with a macro host whose log collects the lines, and a box
// executor that really builds, so macros can produce bodies.
#pragma once

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/macro/Macro.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/TestSupport.h"

namespace tvk::test {

// A box of the feature's length, width and height at the origin.
inline void buildTestBox(tvk::model::ExecContext& ctx) {
  const QJsonObject& p = ctx.feature->params;
  const auto size = [&](const char* key) { return ctx.document->eval(p.value(key).toString()); };
  tvk::model::Body body;
  body.id = ctx.feature->id * 100 + 1;
  body.owner = ctx.feature->id;
  body.name = ctx.feature->name;
  body.shape = BRepPrimAPI_MakeBox(size("length"), size("width"), size("height")).Shape();
  ctx.state->bodies[body.id] = body;
}

class MacroTest : public ::testing::Test {
 protected:
  tvk::model::Document doc;
  tvk::model::MacroHost host;
  QStringList log;
  QString error;
  int line = 0;
  TempDir dir;

  MacroTest() {
    host.log = [this](const QString& text) { log << text; };
    host.save = [this](const QString& path, QString* e) { return doc.saveDocument(path, e); };
    host.folder = dir.path();
  }

  // Runs the text; error and line hold what the run reported.
  bool run(const QString& text) {
    error.clear();
    line = 0;
    return tvk::model::runMacro(doc, text, &host, &error, &line);
  }

  QStringList parameterNames() const {
    QStringList names;
    for (const auto& p : doc.parameters) names << p.name;
    return names;
  }

  const tvk::model::Parameter* parameter(const QString& name) const {
    for (const auto& p : doc.parameters)
      if (p.name == name) return &p;
    return nullptr;
  }
};

}  // namespace tvk::test
