#include "app/startup/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace tvk::app {

namespace {

QCommandLineOption option(const char* name, const QString& help, const QString& valueName = {},
                          const QString& defaultValue = {}) {
  QCommandLineOption o(QString::fromLatin1(name), help, valueName, defaultValue);
  return o;
}

}  // namespace

void setupCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Tarvik – parametrisches 3D-CAD"));
  parser.addHelpOption();
  parser.addVersionOption();

  QCommandLineOption crash(
      QStringLiteral("test-crash"),
      QStringLiteral("Absturz beim Start der 3D-Ansicht auslösen (Test des Absturzberichts)"));
  crash.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(crash);

  parser.addOptions({
      option("demo", QStringLiteral("Beispielmodell laden (bracket, flange, housing)"),
             QStringLiteral("name")),
      option("screenshot", QStringLiteral("Bildschirmfoto speichern und beenden"), QStringLiteral("png")),
      option("size", QStringLiteral("Fenstergröße BxH"), QStringLiteral("size"), QStringLiteral("1600x980")),
      option("edit-sketch", QStringLiteral("Skizze Nr. bearbeiten (für Vorschaubilder)"),
             QStringLiteral("n")),
      option("command", QStringLiteral("Feature-Befehl öffnen (für Vorschaubilder)"), QStringLiteral("typ")),
      option("sketch-tool", QStringLiteral("Skizzenwerkzeug wählen"), QStringLiteral("n")),
      option("render-icon", QStringLiteral("Programmsymbol als PNG schreiben (Paketbau): GRÖSSE:DATEI"),
             QStringLiteral("spec")),
      option("convert",
             QStringLiteral("Datei umwandeln und beenden: EINGABE:AUSGABE (z. B. teil.par:teil.step)"),
             QStringLiteral("spec")),
      option("drawing", QStringLiteral("Zeichnung öffnen (Vorschaubild)")),
      option("render",
             QStringLiteral("Fotorealistisch rendern und als Bild speichern: MODUS:BREITExHÖHE:DATEI "
                            "(Modus 1 = Raytracing, 2 = Pfadverfolgung)"),
             QStringLiteral("spec")),
      option("simulate",
             QStringLiteral("Beispielstudie rechnen und als Bild speichern: static|thermal|modal:DATEI"),
             QStringLiteral("spec")),
      option("batch",
             QStringLiteral("Ordner umwandeln und beenden: QUELLORDNER:ZIELORDNER:FORMAT "
                            "(step, igs, stl, 3mf, glb, obj, brep)"),
             QStringLiteral("spec")),
      option("analysis",
             QStringLiteral("Analyse anzeigen und Bild speichern (Vorschaubild): "
                            "wall|draft|distance|compare[@DATEI]:BILD"),
             QStringLiteral("spec")),
      option("turntable", QStringLiteral("Drehteller-Video schreiben und beenden: DATEI.gif|DATEI.mp4"),
             QStringLiteral("file")),
      option("drawing-extras",
             QStringLiteral(
                 "Zeichnung: Einzelheit, Ausbruch, Toleranzen, Positionsnummern setzen (Vorschaubild)")),
      option(
          "drawing-export",
          QStringLiteral("Zeichnung als PDF (alle Blätter) samt Prüfplan (PDF, CSV) schreiben und beenden"),
          QStringLiteral("pdf")),
      option("sketch-extras",
             QStringLiteral("Neue Skizze mit Ellipse, Spline, Text, Spiegeln, Muster, DXF und Bild "
                            "(Vorschaubild): DXF:BILD"),
             QStringLiteral("spec")),
      option(
          "cam",
          QStringLiteral("CAM-Beispiel rechnen, G-Code schreiben (und mit --screenshot ein Bild): DATEI.ngc"),
          QStringLiteral("file")),
      option("macro", QStringLiteral("Makro ausführen und beenden (nach dem Laden der Datei/des Beispiels)"),
             QStringLiteral("datei.tvmacro")),
      option("topopt-demo", QStringLiteral("Topologieoptimierung eines Kragträgers als Vorschaubild")),
      option("doc-extras",
             QStringLiteral("3D-Beschriftungen, Anmerkungen und Freigabe setzen (Vorschaubild)")),
      option("instructions", QStringLiteral("Montageanleitung schreiben und beenden (PDF oder DOCX)"),
             QStringLiteral("datei")),
  });

  parser.addPositionalArgument(
      QStringLiteral("datei"),
      QStringLiteral("Bauteil (.tvpart) oder Import (STEP, IGES, STL, OBJ, glTF, Solid Edge, Fusion)"),
      QString());
}

bool parseArguments(QCommandLineParser& parser, int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  setupCommandLine(parser);
  return parser.parse(arguments);
}

const QStringList& commandLineActionOptions() {
  static const QStringList names = {QStringLiteral("demo"),           QStringLiteral("sketch-extras"),
                                    QStringLiteral("edit-sketch"),    QStringLiteral("sketch-tool"),
                                    QStringLiteral("command"),        QStringLiteral("drawing"),
                                    QStringLiteral("drawing-extras"), QStringLiteral("drawing-export"),
                                    QStringLiteral("simulate"),       QStringLiteral("analysis"),
                                    QStringLiteral("instructions"),   QStringLiteral("topopt-demo"),
                                    QStringLiteral("doc-extras"),     QStringLiteral("cam"),
                                    QStringLiteral("screenshot"),     QStringLiteral("turntable"),
                                    QStringLiteral("render")};
  return names;
}

}  // namespace tvk::app
