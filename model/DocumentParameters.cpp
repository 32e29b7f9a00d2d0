// The document's side of the expression language: name lookup, evaluation,
// circular definitions and the update of all user parameters.
#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

#include "model/Document.h"
#include "model/ParameterName.h"
#include "model/expr/Expression.h"
#include "model/expr/NumberText.h"
#include "sketch/Angles.h"
#include "sketch/Sketch.h"

namespace tvk::model {

namespace {

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// Every constraint of every sketch, in feature and constraint order, whatever
// the feature's position, suppression or the rollback.
template <typename Visit>
void forEachDimension(const Document& doc, Visit visit) {
  for (const auto& feature : doc.features)
    if (feature->sketch)
      for (const tvk::sketch::Constraint& constraint : feature->sketch->constraints) visit(constraint);
}

}  // namespace

bool isParameterName(const QString& name) {
  return isValidName(utf8(name));
}

QString invalidParameterNameText() {
  return QStringLiteral("Ungültiger Name");
}

double Document::dimensionValue(const tvk::sketch::Constraint& c) {
  if (c.type == tvk::sketch::Angle) return toDegrees(std::abs(c.value));
  return c.value;
}

std::optional<double> Document::resolveVariable(const std::string& name) const {
  const QString qname = QString::fromUtf8(name.data(), qsizetype(name.size()));
  for (const Parameter& p : parameters)
    if (p.name == qname) return p.value;
  const tvk::sketch::Constraint* found = nullptr;
  forEachDimension(*this, [&](const tvk::sketch::Constraint& c) {
    if (!found && c.name == name) found = &c;
  });
  if (!found) return std::nullopt;
  return dimensionValue(*found);
}

double Document::eval(const QString& text) const {
  return evaluateExpression(utf8(text), [this](const std::string& name) { return resolveVariable(name); });
}

namespace {

// The value of a plain number of millimetres ("50", "12.5 mm"), the most
// common text of a feature's dimensions, as the expression parser would give
// it (the same decimal conversion, times the unit's 1); nothing for any other
// text, which goes to the parser.
std::optional<double> plainMillimetres(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  if (end - begin >= 2 && text[end - 1] == QLatin1Char('m') && text[end - 2] == QLatin1Char('m')) {
    end -= 2;
    while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  }
  std::string digits;
  bool point = false;
  for (qsizetype i = begin; i < end; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= u'0' && c <= u'9') {
      digits += char(c);
    } else if (c == u'.' && !point && i > begin && i + 1 < end) {
      point = true;
      digits += '.';
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty() || digits.size() > 32) return std::nullopt;
  return parseDecimal(digits);
}

}  // namespace

std::optional<double> Document::tryEval(const QString& text, QString* message) const {
  if (const std::optional<double> plain = plainMillimetres(text)) return plain;
  std::string failure;
  const std::optional<double> value = tryEvaluateExpression(
      utf8(text), [this](const std::string& name) { return resolveVariable(name); }, &failure);
  if (!value && message) *message = QString::fromUtf8(failure.data(), qsizetype(failure.size()));
  return value;
}

std::optional<double> Document::tryEvalFinite(const QString& text, QString* message) const {
  const std::optional<double> value = tryEval(text, message);
  if (!value || std::isfinite(*value)) return value;
  if (message) *message = QStringLiteral("Ergebnis ist keine endliche Zahl");
  return std::nullopt;
}

namespace {

// Which names each name's expressions mention: every parameter of the name and
// every sketch dimension of the name counts. Names are numbered and each link
// is kept once, so that the long parameter tables of a file from outside cost
// time and memory in proportion to their size instead of its square.
class NameGraph {
 public:
  explicit NameGraph(const Document& doc) {
    for (const Parameter& p : doc.parameters) {
      const int node = id(utf8(p.name));
      std::vector<int> names = ids(expressionNames(utf8(p.expr)));
      link(node, names);
      parameters_.push_back({node, std::move(names)});
    }
    forEachDimension(doc, [this](const tvk::sketch::Constraint& c) {
      if (!c.expression.empty()) link(id(c.name), ids(expressionNames(c.expression)));
    });
    for (std::vector<int>& list : edges_) unique(list);
  }

  // Whether following names from start ever reaches target.
  bool reaches(const std::vector<std::string>& start, const std::string& target) const {
    if (std::find(start.begin(), start.end(), target) != start.end()) return true;
    const auto t = ids_.find(target);
    if (t == ids_.end()) return false;  // no name leads to a name without links
    std::vector<char> visited(edges_.size(), 0);
    std::vector<int> work;
    for (const std::string& name : start)
      if (const auto it = ids_.find(name); it != ids_.end()) work.push_back(it->second);
    while (!work.empty()) {
      const int node = work.back();
      work.pop_back();
      if (node == t->second) return true;
      if (visited[node]) continue;
      visited[node] = 1;
      work.insert(work.end(), edges_[node].begin(), edges_[node].end());
    }
    return false;
  }

  // For each parameter in list order, whether its expression leads back to its
  // name. A name the expression mentions leads back exactly when it lies on a
  // cycle with the parameter's name, because the parameter's name links to it.
  std::vector<bool> circularParameters() const {
    const std::vector<int> component = components();
    std::vector<bool> circular;
    circular.reserve(parameters_.size());
    for (const auto& [node, names] : parameters_) {
      // A copy: clang 14 lets no lambda capture a structured binding.
      const int own = component[node];
      circular.push_back(
          std::any_of(names.begin(), names.end(), [&](int name) { return component[name] == own; }));
    }
    return circular;
  }

  // The numbered names each parameter's expression mentions, in list order.
  const std::vector<int>& parameterNames(std::size_t i) const { return parameters_[i].second; }
  int parameterNode(std::size_t i) const { return parameters_[i].first; }
  std::size_t nodeCount() const { return edges_.size(); }

 private:
  int id(const std::string& name) {
    const auto [it, added] = ids_.emplace(name, int(edges_.size()));
    if (added) edges_.emplace_back();
    return it->second;
  }

  static void unique(std::vector<int>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  std::vector<int> ids(const std::vector<std::string>& names) {
    std::vector<int> out;
    out.reserve(names.size());
    for (const std::string& name : names) out.push_back(id(name));
    unique(out);
    return out;
  }

  void link(int node, const std::vector<int>& names) {
    edges_[node].insert(edges_[node].end(), names.begin(), names.end());
  }

  // The strongly connected component of every name (Tarjan, without recursion
  // so that long chains cannot exhaust the stack).
  std::vector<int> components() const {
    const int n = int(edges_.size());
    std::vector<int> index(n, -1), low(n, 0), component(n, -1), stack;
    std::vector<std::pair<int, std::size_t>> calls;
    int counter = 0, components = 0;
    for (int root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      calls.emplace_back(root, 0);
      while (!calls.empty()) {
        auto& [v, next] = calls.back();
        if (next == 0) {
          index[v] = low[v] = counter++;
          stack.push_back(v);
        }
        if (next < edges_[v].size()) {
          const int w = edges_[v][next++];
          if (index[w] < 0)
            calls.emplace_back(w, 0);
          else if (component[w] < 0)
            low[v] = std::min(low[v], index[w]);
          continue;
        }
        if (low[v] == index[v]) {
          int w;
          do {
            w = stack.back();
            stack.pop_back();
            component[w] = components;
          } while (w != v);
          ++components;
        }
        const int done = v;
        calls.pop_back();
        if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      }
    }
    return component;
  }

  std::unordered_map<std::string, int> ids_;
  std::vector<std::vector<int>> edges_;                       // by name number
  std::vector<std::pair<int, std::vector<int>>> parameters_;  // name and expression names
};

// The names of the document as resolveVariable finds them, in hash maps
// instead of linear walks, for the many evaluations of one update.
class NameIndex {
 public:
  explicit NameIndex(const Document& doc) : parameters_(doc.parameters) {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
      if (!first_.contains(parameters_[i].name)) first_.insert(parameters_[i].name, i);
    forEachDimension(doc, [this](const tvk::sketch::Constraint& c) {
      dimensions_.emplace(c.name, Document::dimensionValue(c));
    });
  }

  // Reads the parameter values as they are at the call, so values stored
  // earlier in a pass are seen later in it.
  std::optional<double> operator()(const std::string& name) const {
    const auto p = first_.find(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (p != first_.end()) return parameters_[p.value()].value;
    const auto d = dimensions_.find(name);
    if (d != dimensions_.end()) return d->second;
    return std::nullopt;
  }

 private:
  const std::vector<Parameter>& parameters_;
  QHash<QString, std::size_t> first_;  // the first parameter of each name
  std::unordered_map<std::string, double> dimensions_;
};

// Parameters in an order where each comes after the parameters its expression
// reads (lookups take the first parameter of a name), ties in list order. Any
// order reaches the same settled values; this one gets there in one pass
// instead of one pass per link of a chain written backwards.
std::vector<std::size_t> evaluationOrder(const NameGraph& graph, const std::vector<bool>& circular) {
  const std::size_t count = circular.size();
  std::vector<std::size_t> firstOf(graph.nodeCount(), count);
  for (std::size_t i = count; i-- > 0;) firstOf[std::size_t(graph.parameterNode(i))] = i;
  std::vector<std::vector<std::size_t>> reads(count);
  for (std::size_t i = 0; i < count; ++i)
    for (const int name : graph.parameterNames(i)) {
      const std::size_t dep = firstOf[std::size_t(name)];
      if (dep < count && !circular[dep]) reads[i].push_back(dep);
    }
  std::vector<std::size_t> order;
  order.reserve(count);
  std::vector<char> state(count, 0);  // 0 new, 1 on the stack, 2 placed
  for (std::size_t root = 0; root < count; ++root) {
    if (circular[root] || state[root]) continue;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{root, 0}};
    state[root] = 1;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next < reads[node].size()) {
        const std::size_t dep = reads[node][next++];
        if (!state[dep]) {
          state[dep] = 1;
          stack.emplace_back(dep, 0);
        }
        continue;
      }
      state[node] = 2;
      order.push_back(node);
      stack.pop_back();
    }
  }
  return order;
}

}  // namespace

bool Document::hasCircularReference(const QString& expr, const Parameter& parameter) const {
  return NameGraph(*this).reaches(expressionNames(utf8(expr)), utf8(parameter.name));
}

void Document::updateParameters() {
  for (Parameter& p : parameters) p.error.clear();
  if (parameters.empty()) return;
  // Expressions do not change while values settle, so loops are found once.
  const NameGraph graph(*this);
  const std::vector<bool> circular = graph.circularParameters();
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (circular[i]) parameters[i].error = QStringLiteral("Zirkulärer Bezug");
  const std::vector<std::size_t> order = evaluationOrder(graph, circular);
  const NameIndex names(*this);
  for (std::size_t pass = 0;; ++pass) {
    bool changed = false;
    for (const std::size_t i : order) {
      Parameter& p = parameters[i];
      std::string error;
      const std::optional<double> value = tryEvaluateExpression(utf8(p.expr), std::cref(names), &error);
      if (!value) {
        p.error = QString::fromUtf8(error.data(), qsizetype(error.size()));
      } else if (std::isnan(*value)) {
        // A NaN never compares as a change, so it would silently keep the
        // old value; say so instead.
        p.error = QStringLiteral("Ergebnis ist keine Zahl");
      } else {
        p.error.clear();
        if (std::abs(*value - p.value) > 1e-12) {
          p.value = *value;
          changed = true;
        }
      }
    }
    if (!changed || pass >= parameters.size()) break;
  }
}

}  // namespace tvk::model
