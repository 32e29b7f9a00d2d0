#include "model/expr/Expression.h"

#include "model/expr/Characters.h"
#include "model/expr/ExprParser.h"

#include <exception>

namespace tvk {

ExprError::~ExprError() = default;

double evaluateExpression(const std::string& text, const VariableResolver& resolver) {
  ExprParser parser{text, resolver};
  return parser.parse();
}

std::optional<double> tryEvaluateExpression(const std::string& text, const VariableResolver& resolver,
                                            std::string* message) {
  try {
    return evaluateExpression(text, resolver);
  } catch (const std::exception& e) {
    if (message) *message = e.what();
    return std::nullopt;
  }
}

std::vector<std::string> expressionNames(const std::string& text) {
  std::vector<std::string> names;
  const VariableResolver none;
  try {
    ExprParser parser{text, none, &names};
    parser.parse();
  } catch (const std::exception&) {
    // A syntax error ends the list; the names before it are still used.
  }
  return names;
}

bool isValidName(const std::string& name) {
  if (name.empty() || !expr::isIdentStart(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name)
    if (!expr::isIdentPart(static_cast<unsigned char>(c))) return false;
  return !unitTable().count(name) && name != "pi" && name != "PI";
}

const std::map<std::string, double>& unitTable() {
  // A function-local static: concurrent first calls build it once.
  static const std::map<std::string, double> table{
      {"mm", 1},    {"cm", 10},    {"m", 1000}, {"um", 0.001},
      {"in", 25.4}, {"ft", 304.8}, {"deg", 1},  {"rad", 57.29577951308232},
      {"°", 1},
  };
  return table;
}

}  // namespace tvk
