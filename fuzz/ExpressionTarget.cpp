// An expression with two known names.
#include "fuzz/FuzzInput.h"

#include "model/expr/Expression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tvk::VariableResolver names = [](const std::string& name) -> std::optional<double> {
    if (name == "Dicke") return 8.0;
    if (name == "Breite") return 40.0;
    return std::nullopt;
  };
  std::string error;
  (void)tvk::tryEvaluateExpression(text, names, &error);
  (void)tvk::expressionNames(text);
  return 0;
}
