#include "app/startup/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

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
  // Qt's help and version options describe themselves in English.
  parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Diese Hilfe anzeigen")));
  parser.addOption(QCommandLineOption(QStringLiteral("help-all"),
                                      QStringLiteral("Diese Hilfe anzeigen, mit den Optionen von Qt")));
  parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                      QStringLiteral("Versionsangabe anzeigen")));

  QCommandLineOption crash(
      QStringLiteral("test-crash"),
      QStringLiteral("Absturz beim Start der 3D-Ansicht auslösen (Test des Absturzberichts)"));
  crash.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(crash);

  parser.addOptions({
      option(
          "demo",
          QStringLiteral("Beispielmodell laden (bracket, flange, housing, sheet, frame, cabinet, enclosure)"),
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

QString germanHelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const std::pair<const char*, const char*> headings[] = {{"Usage: ", "Aufruf: "},
                                                          {" [options]", " [Optionen]"},
                                                          {"\nOptions:\n", "\nOptionen:\n"},
                                                          {"\nArguments:\n", "\nArgumente:\n"}};
  for (const auto& [english, german] : headings) {
    const qsizetype at = text.indexOf(QLatin1String(english));
    if (at >= 0) text.replace(at, qsizetype(std::strlen(english)), QString::fromUtf8(german));
  }
  return text;
}

namespace {

// The parser's refusals, whose texts Qt writes in English.
QString germanParserError(const QString& error) {
  static const std::pair<const char*, const char*> patterns[] = {
      {"^Unknown option '(.*)'\\.$", "Unbekannte Option „%1“"},
      {"^Unknown options: (.*)\\.$", "Unbekannte Optionen: %1"},
      {"^Missing value after '(.*)'\\.$", "Wert fehlt nach „%1“"},
      {"^Unexpected value after '(.*)'\\.$", "Unerwarteter Wert nach „%1“"},
  };
  for (const auto& [pattern, german] : patterns) {
    const QRegularExpressionMatch match = QRegularExpression(QString::fromLatin1(pattern)).match(error);
    if (match.hasMatch()) return QString::fromUtf8(german).arg(match.captured(1));
  }
  return error;
}

void printAndExit(const QString& text, std::FILE* stream, int code) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
  std::exit(code);
}

}  // namespace

void processCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
  if (!parser.parse(arguments)) {
    printAndExit(QCoreApplication::applicationName() + QStringLiteral(": ") +
                     germanParserError(parser.errorText()) + QLatin1Char('\n'),
                 stderr, 1);
  }
  if (parser.isSet(QStringLiteral("version"))) {
    printAndExit(QCoreApplication::applicationName() + QLatin1Char(' ') +
                     QCoreApplication::applicationVersion() + QLatin1Char('\n'),
                 stdout, 0);
  }
  if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
    printAndExit(germanHelpText(parser), stdout, 0);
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
