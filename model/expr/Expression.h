// The expression language of every value field: arithmetic with unit words,
// the constant pi and a few standard functions; lengths in millimetres and
// angles in degrees. Texts and messages are UTF-8 byte strings.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvk {

// Every failure of the language, with a German message.
class ExprError : public std::runtime_error {
 public:
  explicit ExprError(const std::string& message) : std::runtime_error(message) {}
  ~ExprError() override;
};

// Looks a name up; an empty result means there is no such name. May be empty
// (hold no function), then every name is unknown.
using VariableResolver = std::function<std::optional<double>(const std::string&)>;

// Throws ExprError on every failure of the language; what the resolver throws
// passes through unchanged.
double evaluateExpression(const std::string& text, const VariableResolver& resolver);

// On failure returns nothing and, when message is given, replaces it by the
// text of the standard exception that ended the evaluation. On success the
// message stays as it was.
std::optional<double> tryEvaluateExpression(const std::string& text, const VariableResolver& resolver,
                                            std::string* message = nullptr);

// The names the text uses as values, in order of appearance with repeats
// ("pi", function names and unit words are none). Only a syntax error ends the
// list early, so every name the value can depend on is reported. Never fails.
std::vector<std::string> expressionNames(const std::string& text);

// Whether the text may name a user parameter.
bool isValidName(const std::string& name);

// Unit word to its factor into millimetres or degrees; built once.
const std::map<std::string, double>& unitTable();

// The value with the given decimals, trailing zeros and a trailing point
// removed, never "-0"; the decimal point is '.' whatever the process locale.
std::string formatValue(double value, int decimals);

}  // namespace tvk
