// Counted loops and loops over the variants. A body is run by the same
// routine as the whole macro, so loops nest and line numbers stay those of the
// whole text.
#include <QJsonObject>
#include <algorithm>
#include <optional>

#include "model/Document.h"
#include "model/expr/Expression.h"
#include "model/macro/Macro.h"
#include "model/macro/MacroLimits.h"
#include "model/macro/MacroStatements.h"

namespace tvk::model::macro {

namespace {

const QString kUsage = QStringLiteral("Schleife: für i von 1 bis 5 { … }");

// Index of the "}" that closes the block opened at index, or -1. Lines are
// only trimmed here: a header with a comment after its "{" opens no block.
int findBlockEnd(const QStringList& lines, int index) {
  int depth = 1;
  for (int j = index + 1; j < lines.size(); ++j) {
    const QString line = lines[j].trimmed();
    if (line.endsWith(QLatin1Char('{')))
      ++depth;
    else if (line == QLatin1String("}") && --depth == 0)
      return j;
  }
  return -1;
}

// Counts one pass against the run's bound; false after storing the message.
bool takePass(MacroRun& run, int index) {
  if (run.passes >= macrolimits::kMaxRunPasses)
    return fail(
        run, index,
        QStringLiteral("Makro zu lang: mehr als %1 Schleifendurchläufe").arg(macrolimits::kMaxRunPasses));
  ++run.passes;
  return true;
}

bool runBody(MacroRun& run, int header, int close) {
  ++run.depth;
  const bool ok = executeMacroLines(run, header + 1, close);
  --run.depth;
  return ok;
}

bool runCountedLoop(MacroRun& run, int index, int close, const QStringList& words) {
  const Document& doc = *run.document;  // only for the header: a body may open another document
  const QString variable = words.value(1);
  const QString third = words.value(2);
  const QString thirdKey = normalizeMacroKeyword(third);
  const int f =
      (third == QLatin1String("=") || thirdKey == QLatin1String("von") || thirdKey == QLatin1String("from"))
          ? 1
          : 0;
  const std::optional<double> start = doc.tryEval(words.value(2 + f));
  const QString toWord = normalizeMacroKeyword(words.value(3 + f));
  const std::optional<double> end = doc.tryEval(words.value(4 + f));
  double step = 1;
  const QString stepWord = normalizeMacroKeyword(words.value(5 + f));
  if (stepWord == QLatin1String("schritt") || stepWord == QLatin1String("step"))
    step = doc.tryEval(words.value(6 + f)).value_or(1.0);
  // A variable no expression could name would only leave a useless parameter.
  if (!start || !end || (toWord != QLatin1String("bis") && toWord != QLatin1String("to")) || step == 0 ||
      !tvk::isValidName(variable.toStdString()))
    return fail(run, index, kUsage);

  // A parameter of the user's that the loop borrows as its variable comes
  // back as it was: removing it would take the user's expression, unit and
  // comment and break every feature that names it.
  std::optional<Parameter> borrowed;
  for (const Parameter& p : doc.parameters)
    if (p.name == variable) {
      borrowed = p;
      break;
    }

  double v = *start;
  for (int pass = 0; step > 0 ? v <= *end + 1e-9 : v >= *end - 1e-9; ++pass) {
    if (pass == macrolimits::kMaxLoopPasses) return fail(run, index, QStringLiteral("Schleife zu lang"));
    if (!takePass(run, index) || !mayCreateParameter(run, index, variable)) return false;
    setMacroParameter(run, variable, QString::fromStdString(tvk::formatValue(v, 9)));
    run.document->recompute();
    if (!runBody(run, index, close)) return false;  // the variable stays, showing the failing pass
    v += step;
  }

  auto& parameters = run.document->parameters;
  const auto named = [&](const Parameter& p) { return p.name == variable; };
  if (borrowed) {
    // A file opened in the body may have replaced the parameters altogether.
    const auto it = std::find_if(parameters.begin(), parameters.end(), named);
    if (it != parameters.end()) *it = *borrowed;
  } else {
    const auto removed = std::remove_if(parameters.begin(), parameters.end(), named);
    run.parametersAdded -= int(parameters.end() - removed);
    parameters.erase(removed, parameters.end());
  }
  run.document->recompute();
  return true;
}

bool runVariantLoop(MacroRun& run, int index, int close) {
  // Looked up at every pass: a body that opens a file goes on with its variants.
  for (int j = 0; j < run.document->variants.size(); ++j) {
    Document& doc = *run.document;
    if (!takePass(run, index)) return false;
    QString error;
    if (!doc.applyVariant(j, &error)) {
      const QString name = doc.variants.at(j).toObject().value(QStringLiteral("name")).toString();
      return fail(run, index, QStringLiteral("Variante ") + name + QStringLiteral(": ") + error);
    }
    if (!runBody(run, index, close)) return false;
  }
  return true;
}

}  // namespace

bool isLoopKeyword(const QString& k) {
  return k == QLatin1String("fuer") || k == QLatin1String("for") || k == QLatin1String("wiederhole") ||
         k == QLatin1String("repeat");
}

bool runLoop(MacroRun& run, int index, const QString& prepared, const QStringList& words, int* next) {
  if (!prepared.endsWith(QLatin1Char('{')))
    return fail(run, index, QStringLiteral("Schleife braucht „{“ am Zeilenende"));
  const int close = findBlockEnd(run.lines, index);
  if (close < 0) return fail(run, index, QStringLiteral("Schließende „}“ fehlt"));
  // The scan reads lines without preparing them, again at every pass of an
  // enclosing loop, also when this loop runs no pass; count them as work too.
  for (int j = index + 1; j <= close; ++j) run.characters += run.lines[j].size() + 1;
  if (run.depth >= macrolimits::kMaxLoopDepth)
    return fail(
        run, index,
        QStringLiteral("Schleifen zu tief verschachtelt (höchstens %1)").arg(macrolimits::kMaxLoopDepth));
  *next = close + 1;
  const QString second = normalizeMacroKeyword(words.value(1));
  if (second == QLatin1String("jede") || second == QLatin1String("each"))
    return runVariantLoop(run, index, close);
  return runCountedLoop(run, index, close, words);
}

}  // namespace tvk::model::macro
