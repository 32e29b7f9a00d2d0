// The built-in table of the feature types: keys, labels, menu categories,
// parameter definitions and executors.
#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

#include "model/ParamDef.h"

namespace tvk::model {

struct ExecContext;

using Executor = std::function<void(ExecContext&)>;

struct FeatureType {
  QString key;                   // stored as a feature's "type"
  QString label;                 // German name, base of new feature names
  QString icon;                  // icon name; the key for every built-in type
  QString category;              // German menu category
  std::vector<ParamDef> params;  // display order
  Executor exec;
  bool makesSolids = true;  // false for sketches and datums
};

// The registry in its fixed order, built on the first call (thread-safe) and
// kept until the process ends; records may be held by reference.
const std::vector<FeatureType>& featureRegistry();

// The record with exactly this key (case-sensitive), or null.
const FeatureType* findFeatureType(const QString& key);

// Gives the values every parameter of the type that has a default and that
// they lack, as a new feature of the type starts; what they hold stays. A
// type the registry does not know adds nothing.
void addMissingDefaults(const QString& type, QJsonObject& params);

}  // namespace tvk::model
