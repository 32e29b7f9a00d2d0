// One feature of a part document and its JSON form.
#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sketch/ProfileRegions.h"

namespace tvk::sketch {
class Sketch;
}

namespace tvk::model {

// Feature ids a part file may hold: a feature's bodies are numbered
// feature id × 100 + n, which must stay inside 32 bits.
inline constexpr int kMaxFeatureId = 20'000'000;

struct Feature {
  int id = 0;
  QString type;  // key of the feature type in the registry
  QString name;
  bool suppressed = false;
  QJsonObject params;  // values keyed by the keys of the type's parameter definitions
  // Present exactly for type "sketch". Only the feature holds it; shared
  // ownership merely spares users of features the sketch's definition.
  std::shared_ptr<tvk::sketch::Sketch> sketch;
  QString error;    // of the last build; never stored
  QString warning;  // of the last build; never stored
  // The regions of the sketch as last computed and the key of sketch and plane
  // they belong to (Document::sketchRegions); empty means nothing cached.
  std::vector<tvk::sketch::ProfileRegion> regions;
  std::uint64_t regionKey = 0;
  // What the recompute key last read of the feature (Recompute.cpp): the hash
  // of its JSON form and the names its texts use. It holds while the feature
  // has no sketch and the fields kept with it are unchanged; the parameters are
  // kept as a shared copy, so an untouched feature compares in constant time.
  struct KeyText {
    bool valid = false;
    int id = 0;
    bool suppressed = false;
    QString type;
    QString name;
    QJsonObject params;
    std::uint64_t hash = 0;
    std::vector<std::string> names;  // sorted, each once
    // Of those, the ones the document defines, and the hash together with
    // the others, for the set of defined names with the hash definedFor.
    std::uint64_t definedFor = 0;
    std::vector<std::string> defined;
    std::uint64_t withUndefined = 0;
    // The hash and names of the parameters alone, kept while they stay the
    // same, also for a sketch, whose other content is read every time.
    bool paramsValid = false;
    std::uint64_t paramsHash = 0;
    std::vector<std::string> paramsNames;
  };
  mutable KeyText keyText;

  Feature() = default;
  Feature(const Feature&) = delete;
  Feature& operator=(const Feature&) = delete;

  // "suppressed" is written only when set, "sketch" only when there is one.
  // Without the sketch's content when withSketch is false.
  QJsonObject toJson(bool withSketch = true) const;
  // Values of another JSON type read as their defaults; only a "sketch"
  // feature reads a sketch.
  static std::unique_ptr<Feature> fromJson(const QJsonObject& object);
  // An independent copy through the JSON form, without error, warning or caches.
  std::unique_ptr<Feature> copy() const;
};

}  // namespace tvk::model
