// Every writer fails alike when the disk fills up half-way: with the message
// it gives for any other failed write, and with the previous file untouched.
#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <QDir>
#include <functional>

#include "io/Export.h"
#include "io/XlsxWriter.h"
#include "model/Document.h"
#include "tests/support/TestSupport.h"

using tvk::test::TempDir;

namespace {

struct Writer {
  const char* name;
  const char* file;
  // False with the writer's message on failure.
  std::function<bool(const QString& path, QString* message)> write;
  QString message;  // what every failed write says, up to the file system's reason
};

}  // namespace

TEST(FullDisk, EveryWriterFailsWithItsMessageAndKeepsTheOldFile) {
  tvk::model::Document doc;
  doc.addFeature(QStringLiteral("box"), {}, -1);
  const QList<tvk::io::ExportBody> bodies{
      {QStringLiteral("Quader"), BRepPrimAPI_MakeBox(10, 20, 30).Shape()}};
  const std::vector<tvk::io::XlsxSheet> sheets{
      {QStringLiteral("Teile"), {{"Name", "Anzahl"}, {"Quader", 2}}, {}, {}}};
  const auto exportTo = [&](const QString& path, QString* message) {
    return tvk::io::exportShapes(path, bodies, {}, message);
  };
  const Writer writers[] = {
      {"part file", "teil.tvpart",
       [&](const QString& path, QString* message) { return doc.saveDocument(path, message); },
       QStringLiteral("Die Datei kann nicht geschrieben werden: ")},
      {"STEP export", "teil.step", exportTo, QStringLiteral("STEP-Datei konnte nicht geschrieben werden")},
      {"IGES export", "teil.igs", exportTo, QStringLiteral("IGES-Datei konnte nicht geschrieben werden")},
      {"STL export", "teil.stl", exportTo, QStringLiteral("STL-Datei konnte nicht geschrieben werden")},
      {"STL text export", "teil.stl",
       [&](const QString& path, QString* message) {
         tvk::io::ExportOptions text;
         text.binaryStl = false;
         return tvk::io::exportShapes(path, bodies, text, message);
       },
       QStringLiteral("STL-Datei konnte nicht geschrieben werden")},
      {"BREP export", "teil.brep", exportTo, QStringLiteral("BREP-Datei konnte nicht geschrieben werden")},
      {"glTF export", "teil.glb", exportTo, QStringLiteral("glTF-Datei konnte nicht geschrieben werden")},
      {"OBJ export", "teil.obj", exportTo, QStringLiteral("OBJ-Datei konnte nicht geschrieben werden")},
      {"PLY export", "teil.ply", exportTo, QStringLiteral("PLY-Datei konnte nicht geschrieben werden")},
      {"3MF export", "teil.3mf", exportTo, QStringLiteral("3MF-Datei konnte nicht geschrieben werden")},
      {"XLSX", "teile.xlsx", [&](const QString& path, QString*) { return tvk::io::saveXlsx(path, sheets); },
       QString()},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    QString message;
    // Without the limit the writer works, and a folder that is missing fails it.
    ASSERT_TRUE(w.write(TempDir().file(w.file), &message)) << message.toStdString();
    TempDir dir;
    EXPECT_FALSE(w.write(dir.file(QStringLiteral("fehlt/") + w.file), &message));
    EXPECT_TRUE(message.startsWith(w.message)) << message.toStdString();

    const QString path = dir.write(w.file, "alter Inhalt");
    message.clear();
    EXPECT_FALSE(tvk::test::withFullDisk([&] { return w.write(path, &message); }));
    EXPECT_TRUE(message.startsWith(w.message)) << message.toStdString();
    EXPECT_EQ(tvk::test::readAll(path), QByteArray("alter Inhalt"));
    // Neither a temporary file nor a scratch folder is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{w.file});
  }
}
