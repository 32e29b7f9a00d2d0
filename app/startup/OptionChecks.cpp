#include "app/startup/OptionChecks.h"

#include "app/startup/InteractiveRun.h"
#include "app/startup/OutputSteps.h"
#include "app/view/RenderLimits.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace tvk::app {

namespace {

// Runs without a window: each ends the process by itself.
constexpr const char* kWindowless[] = {"macro", "batch", "convert", "render-icon"};
// Window steps that end the run with their output, in the order they run;
// the first of them ends it before any later one has its turn.
constexpr const char* kOutputs[] = {"drawing-export", "simulate", "analysis",  "instructions", "cam",
                                    "turntable",      "render",   "screenshot"};
// Steps that prepare the picture of a later output.
constexpr const char* kPreparations[] = {"topopt-demo", "doc-extras"};
// Outputs that end the run before the preparations have their turn.
constexpr const char* kEndBeforePreparations[] = {"drawing-export", "simulate", "analysis", "instructions"};
// Pairs whose outcome is settled and documented: the milling run's picture
// shows the panel with its toolpaths, the drawing export ends the run without
// a picture, and a macro run leaves the batch conversion out.
constexpr std::pair<const char*, const char*> kSettledPairs[] = {
    {"cam", "screenshot"}, {"drawing-export", "screenshot"}, {"macro", "batch"}};

bool isSet(const QCommandLineParser& parser, const char* option) {
  return parser.isSet(QLatin1String(option));
}

bool settled(const char* first, const char* second) {
  return std::any_of(std::begin(kSettledPairs), std::end(kSettledPairs), [&](const auto& pair) {
    return QLatin1String(pair.first) == QLatin1String(first) &&
           QLatin1String(pair.second) == QLatin1String(second);
  });
}

QString dashed(const char* option) {
  return QStringLiteral("--") + QLatin1String(option);
}

QString combinationRefusal(const char* first, const char* second, const QString& why) {
  return QStringLiteral("Fehler: %1 und %2 lassen sich nicht verbinden: %3 (je Aufruf eine Ausgabe)")
      .arg(dashed(first), dashed(second), why);
}

QString windowlessRefusal(const QCommandLineParser& parser) {
  for (const char* windowless : kWindowless) {
    if (!isSet(parser, windowless)) continue;
    const QString why = dashed(windowless) + QStringLiteral(" läuft ohne Fenster und endet allein");
    const auto clash = [&](const auto& options) -> const char* {
      for (const char* other : options)
        if (other != windowless && isSet(parser, other) && !settled(windowless, other) &&
            !settled(other, windowless))
          return other;
      return nullptr;
    };
    for (const char* other : {clash(kWindowless), clash(kOutputs), clash(kPreparations)})
      if (other) return combinationRefusal(windowless, other, why);
  }
  return {};
}

QString outputsRefusal(const QCommandLineParser& parser) {
  const char* first = nullptr;
  for (const char* output : kOutputs) {
    if (!isSet(parser, output)) continue;
    if (first && settled(first, output)) continue;
    if (first)
      return combinationRefusal(first, output,
                                dashed(first) + QStringLiteral(" beendet den Aufruf, bevor ") +
                                    dashed(output) + QStringLiteral(" an der Reihe ist"));
    first = output;
  }
  for (const char* preparation : kPreparations) {
    if (!isSet(parser, preparation)) continue;
    for (const char* output : kEndBeforePreparations)
      if (isSet(parser, output))
        return combinationRefusal(output, preparation,
                                  dashed(output) + QStringLiteral(" beendet den Aufruf, bevor ") +
                                      dashed(preparation) + QStringLiteral(" an der Reihe ist"));
  }
  return {};
}

QString valueRefusal(const QCommandLineParser& parser) {
  if (isSet(parser, "doc-extras") && !isSet(parser, "screenshot") && !isSet(parser, "render") &&
      !isSet(parser, "turntable") && !isSet(parser, "cam"))
    return QStringLiteral(
        "Fehler: --doc-extras setzt Anmerkungen für ein Bild: mit --screenshot, --render, --turntable oder "
        "--cam aufrufen");
  if (isSet(parser, "simulate") &&
      parseSimulationSpec(parser.value(QStringLiteral("simulate"))).file.isEmpty())
    return QStringLiteral("Simulation: FEHLER – kein Bild angegeben (static|thermal|modal:DATEI)");
  if (isSet(parser, "render")) {
    const RenderSpec spec = parseRenderSpec(parser.value(QStringLiteral("render")));
    if (spec.width < 1 || spec.height < 1 || spec.width > kMaxRenderSide || spec.height > kMaxRenderSide ||
        qint64(spec.width) * spec.height > kMaxRenderPixels)
      return QStringLiteral(
                 "Render: FEHLER – Bildgröße %1 × %2 Pixel geht nicht: je Seite 1 bis %3 Pixel, zusammen "
                 "höchstens %4 Pixel")
          .arg(spec.width)
          .arg(spec.height)
          .arg(kMaxRenderSide)
          .arg(kMaxRenderPixels);
    if (spec.file.isEmpty())
      return QStringLiteral("Render: FEHLER – kein Bild angegeben (MODUS:BREITExHÖHE:DATEI)");
  }
  // The drawing and its inspection plan are PDF files whatever the name says.
  if (isSet(parser, "drawing-export") &&
      QFileInfo(parser.value(QStringLiteral("drawing-export"))).suffix().toLower() != QLatin1String("pdf"))
    return QStringLiteral("Zeichnung: FEHLER – „%1“ wird nicht geschrieben – nur .pdf")
        .arg(parser.value(QStringLiteral("drawing-export")));
  if (isSet(parser, "instructions")) {
    const QString suffix = QFileInfo(parser.value(QStringLiteral("instructions"))).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("docx"))
      return QStringLiteral("Montageanleitung: „%1“ wird nicht geschrieben – nur .pdf oder .docx")
          .arg(parser.value(QStringLiteral("instructions")));
  }
  return {};
}

}  // namespace

QString commandLineRefusal(const QCommandLineParser& parser) {
  // Said first: an export without its drawing is no output at all.
  if (isSet(parser, "drawing-export") && !isSet(parser, "drawing"))
    return QStringLiteral(
        "Zeichnung: FEHLER – --drawing-export schreibt die Zeichnung von --drawing: beide angeben");
  for (const QString& refusal : {windowlessRefusal(parser), outputsRefusal(parser), valueRefusal(parser)})
    if (!refusal.isEmpty()) return refusal;
  const QString screenshot = screenshotSizeRefusal(parser);
  return screenshot.isEmpty() ? QString() : QStringLiteral("Fehler: ") + screenshot;
}

}  // namespace tvk::app
