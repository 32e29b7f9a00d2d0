// Running a macro: the bounds of the text, the line loop with the statement
// dispatch, and the statements that need no more than a few lines.
#include <QFileInfo>
#include <QJsonObject>

#include "model/Document.h"
#include "model/macro/Macro.h"
#include "model/macro/MacroLimits.h"
#include "model/macro/MacroLine.h"
#include "model/macro/MacroStatements.h"

namespace tvk::model {

namespace macro {

bool fail(MacroRun& run, int index, const QString& message) {
  run.error = message;
  run.errorLine = index + 1;
  return false;
}

bool mayCreateParameter(MacroRun& run, int index, const QString& name) {
  if (run.parametersAdded < macrolimits::kMaxNewParameters) return true;
  for (const Parameter& p : run.document->parameters)
    if (p.name == name) return true;
  return fail(
      run, index,
      QStringLiteral("Makro legt zu viele Parameter an (höchstens %1)").arg(macrolimits::kMaxNewParameters));
}

namespace {

const QString kParameterUsage = QStringLiteral("parameter NAME = AUSDRUCK");

bool runParameter(MacroRun& run, int index, const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return fail(run, index, kParameterUsage);
  const qsizetype start = line.indexOf(QLatin1Char(' ')) + 1;  // 0 without a blank
  const QString name = start <= eq ? line.mid(start, eq - start).trimmed() : QString();
  const QString expression = line.mid(eq + 1).trimmed();
  if (name.isEmpty() || expression.isEmpty()) return fail(run, index, kParameterUsage);
  if (!mayCreateParameter(run, index, name)) return false;
  setMacroParameter(run, name, expression);
  run.document->recompute();
  for (const Parameter& p : run.document->parameters)
    if (p.name == name && !p.error.isEmpty()) return fail(run, index, name + QStringLiteral(": ") + p.error);
  return true;
}

// The count alone left the user searching the part for what failed.
bool runRecompute(MacroRun& run, int index) {
  const int failed = run.document->recompute();
  if (failed <= 0) return true;
  return fail(
      run, index,
      QStringLiteral("%1 Feature(s) mit Fehlern – %2").arg(failed).arg(failingFeatures(*run.document)));
}

bool runVariant(MacroRun& run, int index, const QStringList& words) {
  const QString name = words.value(1);
  const int found = run.document->findVariant(name);
  if (found < 0) return fail(run, index, QStringLiteral("Variante „%1“ gibt es nicht").arg(name));
  QString error;
  if (!run.document->applyVariant(found, &error)) return fail(run, index, error);
  return true;
}

using FileCallback = std::function<bool(const QString&, QString*)>;

bool runFile(MacroRun& run, int index, const QStringList& words, const FileCallback& callback) {
  QString name;
  if (!expandLine(run, index, words.value(1), &name)) return false;
  if (name.isEmpty()) return fail(run, index, QStringLiteral("Dateiname fehlt"));
  const QString path = resolveMacroPath(run, name);
  if (!callback) return fail(run, index, QStringLiteral("Befehl hier nicht verfügbar"));
  QString error;
  const bool opened = &callback == &run.host->open;
  const bool ok = callback(path, &error);
  // Also after a failed open: the host may have replaced the document
  // before the file let it down.
  if (opened && run.host->currentDocument)
    if (Document* current = run.host->currentDocument()) run.document = current;
  if (!ok) return fail(run, index, name + QStringLiteral(": ") + error);
  if (run.host->log) run.host->log(QStringLiteral("✓ ") + QFileInfo(path).fileName());
  return true;
}

bool runMessage(MacroRun& run, int index, const QString& line) {
  if (!run.host->log) return true;
  const qsizetype blank = line.indexOf(QLatin1Char(' '));
  QString text = blank < 0 ? line : line.mid(blank + 1).trimmed();
  text.remove(QLatin1Char('"'));
  QString expanded;
  if (!expandLine(run, index, text, &expanded)) return false;
  run.host->log(expanded);
  return true;
}

bool isRecompute(const QString& key, const QStringList& words) {
  return (key == QLatin1String("neu") &&
          normalizeMacroKeyword(words.value(1)) == QLatin1String("berechnen")) ||
         key == QLatin1String("berechne") || key == QLatin1String("recompute");
}

bool runStatement(MacroRun& run, int index, const QString& line, const QStringList& words) {
  const QString first = words.value(0);
  const QString key = normalizeMacroKeyword(first);
  const auto is = [&key](const char* a, const char* b) {
    return key == QLatin1String(a) || key == QLatin1String(b);
  };
  if (is("parameter", "param")) return runParameter(run, index, line);
  if (is("feature", "element")) return runFeature(run, index, words);
  if (isRecompute(key, words)) return runRecompute(run, index);
  if (is("variante", "variant")) return runVariant(run, index, words);
  if (is("exportiere", "export")) return runFile(run, index, words, run.host->exportFile);
  if (is("speichere", "save")) return runFile(run, index, words, run.host->save);
  if (is("oeffne", "open")) return runFile(run, index, words, run.host->open);
  if (is("meldung", "print") || key == QLatin1String("echo")) return runMessage(run, index, line);
  return fail(run, index, QStringLiteral("Unbekannter Befehl „%1“").arg(first));
}

// The bounds that the text itself must keep, checked before anything runs so
// that a refused macro changes nothing.
bool checkText(MacroRun& run, qsizetype length) {
  if (length > macrolimits::kMaxTextLength) return fail(run, 0, macrolimits::tooLargeText());
  if (run.lines.size() > macrolimits::kMaxLines)
    return fail(run, macrolimits::kMaxLines,
                QStringLiteral("Makro hat zu viele Zeilen (höchstens %1)").arg(macrolimits::kMaxLines));
  for (int i = 0; i < run.lines.size(); ++i)
    if (run.lines[i].size() > macrolimits::kMaxLineLength)
      return fail(run, i,
                  QStringLiteral("Zeile zu lang (mehr als %1 Zeichen)").arg(macrolimits::kMaxLineLength));
  return true;
}

}  // namespace
}  // namespace macro

bool executeMacroLines(MacroRun& run, int from, int to) {
  to = std::min(to, int(run.lines.size()));
  for (int i = std::max(from, 0); i < to; ++i) {
    run.characters += run.lines[i].size() + 1;
    if (run.characters > macrolimits::kMaxCharacters)
      return macro::fail(run, i, QStringLiteral("Makro zu aufwendig – abgebrochen"));
    const QString line = prepareMacroLine(run.lines[i]);
    if (line.isEmpty() || line == QLatin1String("}")) continue;
    const QStringList words = splitMacroWords(line);
    if (macro::isLoopKeyword(normalizeMacroKeyword(words.value(0)))) {
      int next = i + 1;
      if (!macro::runLoop(run, i, line, words, &next)) return false;
      i = next - 1;
    } else if (!macro::runStatement(run, i, line, words)) {
      return false;
    }
  }
  return true;
}

bool runMacro(Document& doc, const QString& text, MacroHost* host, QString* message, int* line) {
  MacroHost none;
  MacroRun run;
  run.document = &doc;
  run.host = host ? host : &none;
  if (text.size() <= macrolimits::kMaxTextLength) run.lines = text.split(QLatin1Char('\n'));
  if (macro::checkText(run, text.size()) && executeMacroLines(run, 0, int(run.lines.size()))) return true;
  if (message) *message = run.error;
  if (line) *line = run.errorLine;
  return false;
}

namespace {

// Each failing feature as the pattern gives its name (%1) and message (%2).
QStringList failing(const Document& doc, const QString& pattern) {
  QStringList named;
  for (const std::unique_ptr<Feature>& feature : doc.features) {
    if (!feature->error.isEmpty()) named.append(pattern.arg(feature->name, feature->error));
  }
  return named;
}

}  // namespace

QString failingFeatures(const Document& doc) {
  return failing(doc, QStringLiteral("„%1“: %2")).join(QStringLiteral("; "));
}

QString failingFeaturesWarning(const Document& doc) {
  const QStringList named = failing(doc, QStringLiteral("%1 – %2"));
  if (named.isEmpty()) return {};
  const QString count = named.size() == 1 ? QStringLiteral("1 Feature mit Fehler")
                                          : QStringLiteral("%1 Features mit Fehlern").arg(named.size());
  return QStringLiteral("⚠ Fertig, aber %1: %2").arg(count, named.join(QStringLiteral("; ")));
}

}  // namespace tvk::model
