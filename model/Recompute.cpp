// Recompute of a document's features with the bounded result cache.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <Standard_Failure.hxx>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "io/KernelGuard.h"

#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/FailureText.h"
#include "model/FeatureError.h"
#include "model/FeatureType.h"
#include "model/LongWork.h"
#include "model/Recompute.h"
#include "model/ResultReuse.h"
#include "model/ResultStore.h"
#include "model/StableHash.h"
#include "model/expr/Expression.h"
#include "sketch/Sketch.h"
#include "sketch/SketchJson.h"

namespace tvk::model {

namespace {

constexpr std::uint64_t kFirstKey = 0x51ed270b;
// The cache holds at least this many results, and two per non-sketch feature
// of longer documents: room for the results the document uses now and as
// many again for those of edits, so that an unchanged recompute of any
// document hits and an edit evicts none of the results the next one needs.
constexpr std::size_t kMinCacheSize = 400;
constexpr std::size_t kCachePerFeature = 2;

std::atomic<std::uint64_t> recomputeCount{0};

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

void collectNames(const std::string& expression, std::vector<std::string>& names) {
  for (std::string& name : tvk::expressionNames(expression)) names.push_back(std::move(name));
}

void collectNames(const QJsonValue& value, std::vector<std::string>& names) {
  if (value.isString()) {
    collectNames(utf8(value.toString()), names);
  } else if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) collectNames(item, names);
  } else if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) collectNames(it.value(), names);
  }
}

std::uint64_t hashParams(const QJsonObject& params) {
  const QByteArray json = QJsonDocument(params).toJson(QJsonDocument::Compact);
  return stableHash64(json.constData(), std::size_t(json.size()));
}

// The names the feature's texts use (its parameters, and a sketch's dimension
// expressions), and the hash of its JSON form. Untouched features answer from
// what was kept the last time; a sketch is read every time, as its content
// changes without its feature.
Feature::KeyText& keyText(const Feature& feature) {
  Feature::KeyText& kept = feature.keyText;
  if (!feature.sketch && kept.valid && kept.id == feature.id && kept.suppressed == feature.suppressed &&
      kept.type == feature.type && kept.name == feature.name && kept.params == feature.params)
    return kept;
  // The parameters are hashed and searched for names only when they changed:
  // a sketch's reference image makes them megabytes of text, which every
  // edit of the sketch would otherwise read again.
  if (!(kept.paramsValid && kept.params == feature.params)) {
    kept.paramsHash = hashParams(feature.params);
    kept.paramsNames.clear();
    for (auto it = feature.params.begin(); it != feature.params.end(); ++it)
      if (!(feature.sketch && it.key() == QLatin1String("image"))) collectNames(it.value(), kept.paramsNames);
  }
  // The stored form without the parameters (hashed above) and the sketch,
  // which enters as the hash of its packed content.
  QJsonObject rest = feature.toJson(false);
  rest.remove(QStringLiteral("params"));
  QByteArray json = QJsonDocument(rest).toJson(QJsonDocument::Compact);
  json.append(reinterpret_cast<const char*>(&kept.paramsHash), sizeof kept.paramsHash);
  if (feature.sketch) {
    const std::uint64_t content = sketchContentHash(*feature.sketch);
    json.append(reinterpret_cast<const char*>(&content), sizeof content);
  }
  std::vector<std::string> names = kept.paramsNames;
  if (feature.sketch)
    for (const tvk::sketch::Constraint& c : feature.sketch->constraints)
      if (!c.expression.empty()) collectNames(c.expression, names);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::uint64_t paramsHash = kept.paramsHash;
  std::vector<std::string> paramsNames = std::move(kept.paramsNames);
  kept = Feature::KeyText{!feature.sketch,
                          feature.id,
                          feature.suppressed,
                          feature.type,
                          feature.name,
                          feature.params,
                          stableHash64(json.constData(), std::size_t(json.size())),
                          std::move(names)};
  kept.paramsValid = true;
  kept.paramsHash = paramsHash;
  kept.paramsNames = std::move(paramsNames);
  return kept;
}

// The values a feature's key depends on: those of the names its texts use,
// and of the names their expressions use in turn, through user parameters and
// sketch dimensions of any sketch (also a later, suppressed or rolled-back
// one, which the chain of keys does not cover). Names resolve as expressions
// resolve them; each is looked up once until a sketch has run, which may
// change its dimensions.
//
// Most texts of a feature are no expressions ("new", a plane's key) and name
// nothing the document defines. Which names those are is worked out again
// only when the document's set of names changes, and they enter the key as
// unknown, so that a feature naming nothing defined costs no lookup, and
// defining one of its names later changes its key.
class NameValues {
 public:
  explicit NameValues(const Document& doc) : doc_(doc) {
    std::vector<std::string> names;
    for (const Parameter& p : doc.parameters) names.push_back(utf8(p.name));
    for (const auto& f : doc.features)
      if (f->sketch)
        for (const tvk::sketch::Constraint& c : f->sketch->constraints)
          if (!c.name.empty()) names.push_back(c.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QByteArray all;
    for (const std::string& name : names) {
      all += QByteArray::fromStdString(name);
      all += ';';
    }
    defined_ = std::unordered_set<std::string>(names.begin(), names.end());
    epoch_ = stableHash64(all.constData(), std::size_t(all.size())) | 1;  // never the 0 of a fresh feature
  }

  // Splits the names of the feature's texts into those the document defines
  // and the others, which go into the hash; kept with the feature while the
  // set of defined names stays.
  void split(Feature::KeyText& kept) const {
    if (kept.definedFor == epoch_) return;
    kept.defined.clear();
    QByteArray text(reinterpret_cast<const char*>(&kept.hash), sizeof kept.hash);
    for (const std::string& name : kept.names) {
      if (defined_.count(name)) {
        kept.defined.push_back(name);
      } else {
        text += QByteArray::fromStdString(name);
        text += "=?;";
      }
    }
    kept.withUndefined = text.size() == qsizetype(sizeof kept.hash)
                             ? kept.hash
                             : stableHash64(text.constData(), std::size_t(text.size()));
    kept.definedFor = epoch_;
  }

  // Values read so far may be out of date once a sketch has run.
  void forgetValues() { entries_.clear(); }

  // "name=value;" for every name reached, in name order; an unknown name
  // is written as such, so that defining it later changes the key.
  QByteArray text(const std::vector<std::string>& names) {
    std::set<std::string> reached;
    std::vector<std::string> work(names.begin(), names.end());
    while (!work.empty()) {
      std::string name = std::move(work.back());
      work.pop_back();
      if (!reached.insert(name).second) continue;
      const Entry& entry = lookup(name);
      work.insert(work.end(), entry.uses.begin(), entry.uses.end());
    }
    QByteArray out;
    for (const std::string& name : reached) {
      out += QByteArray::fromStdString(name);
      out += '=';
      const std::optional<double> value = lookup(name).value;
      out += value ? QByteArray::number(*value, 'f', 6) : QByteArrayLiteral("?");
      out += ';';
    }
    return out;
  }

 private:
  struct Entry {
    std::optional<double> value;
    std::vector<std::string> uses;  // names of the expression that gives the value
  };

  const Entry& lookup(const std::string& name) {
    if (const auto it = entries_.find(name); it != entries_.end()) return it->second;
    Entry entry;
    entry.value = doc_.resolveVariable(name);
    if (entry.value) {
      // The same lookup order as resolveVariable: parameters first.
      const QString qname = QString::fromStdString(name);
      const Parameter* parameter = nullptr;
      for (const Parameter& p : doc_.parameters)
        if (p.name == qname) {
          parameter = &p;
          break;
        }
      if (parameter) {
        collectNames(utf8(parameter->expr), entry.uses);
      } else if (const tvk::sketch::Constraint* c = firstDimension(name); c && !c->expression.empty()) {
        collectNames(c->expression, entry.uses);
      }
    }
    return entries_.emplace(name, std::move(entry)).first->second;
  }

  const tvk::sketch::Constraint* firstDimension(const std::string& name) const {
    for (const auto& f : doc_.features)
      if (f->sketch)
        for (const tvk::sketch::Constraint& c : f->sketch->constraints)
          if (c.name == name) return &c;
    return nullptr;
  }

  const Document& doc_;
  std::unordered_set<std::string> defined_;
  std::uint64_t epoch_ = 0;
  std::unordered_map<std::string, Entry> entries_;
};

// The key of the feature alone: its JSON form and the values it names.
std::uint64_t ownKey(const Feature& feature, NameValues& values) {
  Feature::KeyText& kept = keyText(feature);
  values.split(kept);
  std::uint64_t h = kept.withUndefined;
  if (!kept.defined.empty()) {
    QByteArray text(reinterpret_cast<const char*>(&h), sizeof h);
    text += values.text(kept.defined);
    h = stableHash64(text.constData(), std::size_t(text.size()));
  }
  return h;
}

std::uint64_t chained(std::uint64_t own, std::uint64_t previous) {
  return previous ^ (own + 0x9e3779b97f4a7c15ULL + (previous << 6) + (previous >> 2));
}

// Marks the sketch entry the feature left with the content of its sketch, so
// that results built on it can tell whether the sketch is still the same.
void stampSketch(const Feature& feature, BuildState& state) {
  const auto entry = std::as_const(state.sketches).find(feature.id);
  if (entry == state.sketches.end() || !entry->second.sketch) return;
  const std::uint64_t content = sketchContentHash(*entry->second.sketch);
  if (entry->second.content != content) state.sketches.at(feature.id).content = content;
}

// A result of the feature built on another state before it that can stand
// here, because the feature read nothing that differs; null when there is none.
const CachedResult* reusableResult(const Document& doc, std::uint64_t own, const BuildState& state) {
  const auto newest = doc.cacheByOwnKey.find(own);
  if (newest == doc.cacheByOwnKey.end()) return nullptr;
  const auto entry = doc.cache.find(newest->second);
  if (entry == doc.cache.end() || entry->second.own != own || !entry->second.inputs) return nullptr;
  return readsAgree(state, *entry->second.inputs) ? &entry->second : nullptr;
}

// The sketch of the first feature of each id, null for one without.
using LiveSketches = std::unordered_map<int, tvk::sketch::Sketch*>;

LiveSketches liveSketches(const Document& doc) {
  LiveSketches live;
  for (const auto& f : doc.features) live.emplace(f->id, f->sketch.get());
  return live;
}

// Points the state's sketch entries at the live sketches and drops the others;
// a state that already does so is left alone, still shared with its copies.
void attach(BuildState& state, const LiveSketches& live) {
  const auto current = [&](const auto& entry) {
    const auto it = live.find(entry.first);
    return it != live.end() && it->second && it->second == entry.second.sketch;
  };
  const auto& entries = std::as_const(state.sketches);
  if (std::all_of(entries.begin(), entries.end(), current)) return;
  for (auto it = state.sketches.begin(); it != state.sketches.end();) {
    const auto found = live.find(it->first);
    if (found != live.end() && found->second) {
      it->second.sketch = found->second;
      ++it;
    } else {
      it = state.sketches.erase(it);
    }
  }
}

// Moves the keys a recompute used to the end of the cache order and evicts the
// oldest beyond the capacity.
void evictOldResults(Document& doc, const std::vector<std::uint64_t>& used) {
  std::vector<std::uint64_t>& cacheOrder = doc.cacheOrder;
  const auto features =
      std::count_if(doc.features.begin(), doc.features.end(), [](const auto& f) { return !isSketch(*f); });
  const std::size_t capacity = std::max(kMinCacheSize, kCachePerFeature * std::size_t(features));
  // The results of this walk become the newest, in walk order, so that the
  // oldest are those no recompute has needed for longest. Evicting only after
  // the walk means no result is dropped before the walk has taken it.
  const bool usedAreNewest =
      used.size() <= cacheOrder.size() &&
      std::equal(used.begin(), used.end(), cacheOrder.end() - std::ptrdiff_t(used.size()));
  if (!used.empty() && !usedAreNewest) {
    std::unordered_set<std::uint64_t> now;
    now.reserve(used.size());
    std::vector<std::uint64_t> order;
    order.reserve(cacheOrder.size());
    for (const std::uint64_t k : used) now.insert(k);
    for (const std::uint64_t k : cacheOrder)
      if (!now.count(k)) order.push_back(k);
    for (const std::uint64_t k : used)
      if (now.erase(k)) order.push_back(k);
    cacheOrder = std::move(order);
  }
  if (cacheOrder.size() <= capacity) return;
  const std::size_t excess = cacheOrder.size() - capacity;
  for (std::size_t k = 0; k < excess; ++k) {
    const auto entry = doc.cache.find(cacheOrder[k]);
    if (entry == doc.cache.end()) continue;
    const auto newest = doc.cacheByOwnKey.find(entry->second.own);
    if (newest != doc.cacheByOwnKey.end() && newest->second == cacheOrder[k]) doc.cacheByOwnKey.erase(newest);
    doc.cache.erase(entry);
  }
  cacheOrder.erase(cacheOrder.begin(), cacheOrder.begin() + std::ptrdiff_t(excess));
}

// Runs the executor with kernel faults (signals included) turned into
// exceptions, and returns what failed as the feature's error text.
QString runExecutor(const Document& doc, Feature& feature, BuildState& state) {
  try {
    io::guarded([&] { doc.buildFeature(feature, state); });
    return {};
  } catch (...) {
    // A FeatureError is a standard exception: its message is the text.
    return currentFailureText();
  }
}

// A feature that exists to make or change bodies and left every body as it
// was (a hole whose points lie beside the part, a cut that misses) would
// otherwise pass without a word.
bool changesNoBody(const Feature& feature, const BuildState& before, const BuildState& after) {
  const FeatureType* type = findFeatureType(feature.type);
  if (!type || !type->makesSolids) return false;
  if (after.bodies.sharesWith(before.bodies)) return true;
  if (after.bodies.size() != before.bodies.size()) return false;
  auto a = before.bodies.begin();
  for (auto b = after.bodies.begin(); b != after.bodies.end(); ++a, ++b) {
    if (a->first != b->first || !a->second.shape.IsEqual(b->second.shape) || a->second.info != b->second.info)
      return false;
  }
  return true;
}

}  // namespace

std::uint64_t Document::featureKey(const Feature& feature, std::uint64_t previous) const {
  NameValues values(*this);
  return chained(ownKey(feature, values), previous);
}

void Document::buildFeature(Feature& feature, BuildState& state) const {
  const FeatureType* type = findFeatureType(feature.type);
  if (!type) throw FeatureError("Unbekannter Feature-Typ " + feature.type.toStdString());
  ExecContext ctx{this, &feature, &state};
  type->exec(ctx);  // an empty executor throws std::bad_function_call
}

bool isSketch(const Feature& feature) {
  return feature.type == QLatin1String("sketch");
}

std::vector<WalkKey> walkKeys(const Document& document) {
  std::vector<WalkKey> keys;
  const int n = int(document.features.size());
  const int limit = (document.rollback >= 0 && document.rollback < n) ? document.rollback : n;
  NameValues values(document);
  std::uint64_t key = kFirstKey;
  for (int i = 0; i < limit; ++i) {
    const Feature& f = *document.features[std::size_t(i)];
    if (f.suppressed) continue;
    const std::uint64_t own = ownKey(f, values);
    key = chained(own, key);
    const bool sketch = isSketch(f);
    keys.push_back({key, own, &f, sketch});
    if (sketch) values.forgetValues();
  }
  return keys;
}

std::uint64_t recomputations() {
  return recomputeCount.load();
}

BuildState buildAlone(Document& document, int position) {
  BuildState state = document.stateBefore(position);
  if (position < 0 || std::size_t(position) >= document.features.size()) return state;
  Feature& f = *document.features[std::size_t(position)];
  f.error.clear();
  f.warning.clear();
  if (f.suppressed) return state;
  BuildState before = state;
  const QString failure = runExecutor(document, f, state);
  if (!failure.isEmpty()) f.error = failure;
  if (!f.error.isEmpty()) return before;
  return state;
}

namespace {

// The allocator keeps freed small blocks unmerged and merges all of them on
// the next request of a kilobyte or more. After a recompute that dropped many
// results (a rebuild from an emptied cache frees every shape of the last run)
// that merge costs more than a whole recompute with nothing changed, and it
// fell on whatever came next. One such request here lets the recompute that
// freed the blocks pay for them; with nothing freed it costs next to nothing.
void mergeFreedBlocks() {
  void* volatile block = ::operator new(4096);
  ::operator delete(block);
}

}  // namespace

int Document::recompute() {
  ++recomputeCount;
  updateParameters();
  // The first recompute of a file read anew may find its results from an
  // earlier run; it keeps what it built for the next one.
  const bool firstAfterLoad = std::exchange(readFromFile, false);
  if (firstAfterLoad) restoreStoredResults(*this, walkKeys(*this));
  bool built = false;
  for (const auto& f : features)
    if (f->sketch && !f->sketch->dimensionNameGenerator)
      f->sketch->dimensionNameGenerator = dimensionNameGenerator();

  // Copies of the state share their maps until written, so the snapshots,
  // the copy kept against a failure and the cache entries cost next to
  // nothing. States from the cache may still point at sketch objects of an
  // earlier document content (after undo); they are re-pointed before an
  // executor reads them and before they leave recompute.
  // The running state. While cached results follow one another it is the
  // state of the last hit, used in place: the cache evicts only after the walk.
  BuildState state;
  const BuildState* hitState = nullptr;
  const auto current = [&]() -> const BuildState& { return hitState ? *hitState : state; };
  // Most states hold no sketch: the table is made for the first that does.
  std::optional<LiveSketches> live;
  const auto attachLive = [&](BuildState& s) {
    if (s.sketches.empty()) return;
    if (!live) live = liveSketches(*this);
    attach(s, *live);
  };

  // The snapshots are overwritten in place: most equal the ones they replace,
  // which costs nothing, and a long history keeps its vector.
  std::size_t taken = 0;
  const auto snapshot = [&] {
    if (taken < snapshots.size())
      snapshots[taken] = current();
    else
      snapshots.push_back(current());
    ++taken;
  };
  int errors = 0;
  const int n = int(features.size());
  const int limit = (rollback >= 0 && rollback < n) ? rollback : n;
  NameValues values(*this);
  std::uint64_t key = kFirstKey;
  std::vector<std::uint64_t> used;  // keys of results this walk took or stored, in walk order
  // After a cancelled feature the chain of keys no longer tells the states
  // apart, so the features after it are neither built nor taken from the cache.
  bool stopped = false;

  // The size is read on every round: an executor must not change the list,
  // but if one did the walk would still stay inside it.
  for (std::size_t i = 0; i < features.size(); ++i) {
    Feature& f = *features[i];
    snapshot();
    if (int(i) >= limit) {
      f.error.clear();  // a rolled-back feature keeps the warning of its last build
      continue;
    }
    if (f.suppressed) {
      f.error.clear();
      f.warning.clear();
      continue;
    }
    if (stopped) {
      f.error = QStringLiteral("Neuberechnung abgebrochen");
      f.warning.clear();
      ++errors;
      continue;
    }
    const std::uint64_t own = ownKey(f, values);
    key = chained(own, key);
    // Sketches always run on their live sketch object, but their key still
    // chains, so an unchanged sketch lets the features after it hit.
    const bool sketch = isSketch(f);
    if (!sketch) {
      // The same feature on the same state before it: the chain of keys says so.
      if (const auto hit = cache.find(key); hit != cache.end()) {
        used.push_back(key);
        hitState = &hit->second.state;
        f.error = hit->second.error;
        f.warning = hit->second.warning;
        if (!f.error.isEmpty()) ++errors;
        continue;
      }
    }
    if (hitState) {
      state = *std::exchange(hitState, nullptr);
      attachLive(state);
    }
    const auto store = [&](std::shared_ptr<const CacheInputs> inputs) {
      if (cache.insert_or_assign(key, CachedResult{state, f.error, f.warning, own, std::move(inputs)}).second)
        cacheOrder.push_back(key);
      cacheByOwnKey[own] = key;
      used.push_back(key);
    };
    // An edit before the feature that changed nothing it reads leaves its
    // result standing: it is carried over to the state as it is now.
    if (!sketch) {
      if (const CachedResult* reuse = reusableResult(*this, own, state)) {
        // The state it was built on agrees with this one wherever it read,
        // so the same inputs describe the new entry.
        std::shared_ptr<const CacheInputs> inputs = reuse->inputs;
        applyResult(state, *reuse);
        attachLive(state);
        f.error = reuse->error;
        f.warning = reuse->warning;
        if (!f.error.isEmpty()) ++errors;
        store(std::move(inputs));
        continue;
      }
    }

    f.error.clear();
    f.warning.clear();
    if (!sketch) built = true;
    BuildState before = state;
    StateRecording recording(state);
    const std::uint64_t stopsBefore = longWorkStops();
    const QString failure = runExecutor(*this, f, state);
    // A cancelled feature says nothing about its inputs: the next recompute
    // runs it again.
    stopped = longWorkStops() != stopsBefore;
    std::shared_ptr<const CacheInputs> inputs = recording.finish(before);
    if (!failure.isEmpty()) f.error = failure;
    // An executor may also report failure by setting the text without throwing.
    if (!f.error.isEmpty()) {
      state = std::move(before);
      ++errors;
    } else if (f.warning.isEmpty() && !sketch && changesNoBody(f, before, state)) {
      f.warning = QStringLiteral("Das Feature verändert keinen Körper");
    }
    if (sketch) {
      if (f.error.isEmpty()) stampSketch(f, state);
      values.forgetValues();
      continue;
    }
    if (stopped) continue;
    store(std::move(inputs));
  }
  snapshots.erase(snapshots.begin() + std::ptrdiff_t(taken), snapshots.end());
  evictOldResults(*this, used);

  finalState = hitState ? *hitState : std::move(state);
  // Into the final state, not a cached one, which must stay as it was built.
  if (!components.empty()) assembleComponents(finalState);
  attachLive(finalState);
  if (firstAfterLoad && built && !stopped) storeResults(*this, walkKeys(*this));
  if (built) mergeFreedBlocks();
  return errors;
}

void Document::attachSketches(BuildState& state) const {
  attach(state, liveSketches(*this));
}

BuildState Document::stateBefore(int position) const {
  BuildState state = (position < 0 || std::size_t(position) >= snapshots.size())
                         ? finalState
                         : snapshots[std::size_t(position)];
  attachSketches(state);
  return state;
}

void Document::clearCache() {
  cache.clear();
  cacheOrder.clear();
  cacheByOwnKey.clear();
}

}  // namespace tvk::model
