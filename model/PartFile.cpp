// The native part file: the document as one JSON object, and its reading and
// atomic writing. Files are outside input, so reading bounds what it accepts
// and changes the document only once everything has been read.
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <cerrno>
#include <cmath>

#include "drawing/Sheet.h"
#include "io/AtomicFile.h"
#include "io/BoundedRead.h"
#include "io/GermanCauses.h"
#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/Recompute.h"
#include "model/ResultStore.h"
#include "sketch/Sketch.h"

namespace tvk::model {

namespace {

const QString kFormat = QStringLiteral("Tarvik-Bauteil");

// Larger files are not parts a person made; reading them whole could exhaust memory.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;
constexpr qsizetype kMaxFeatures = 100000;
constexpr qsizetype kMaxParameters = 100000;
constexpr qsizetype kMaxBodyEntries = 1000000;
constexpr qsizetype kMaxAssemblyItems = 100000;
// Sheets, views, dimensions and notes of all drawings together: each becomes a
// record a hundred times the size of the "{}" that stands for it in the file.
constexpr qsizetype kMaxDrawingRecords = 1000000;
constexpr double kMaxDrawingId = 1000000000;

QJsonObject parameterToJson(const Parameter& p) {
  return {{QStringLiteral("name"), p.name},
          {QStringLiteral("expr"), p.expr},
          {QStringLiteral("unit"), p.unit},
          {QStringLiteral("comment"), p.comment}};
}

Parameter parameterFromJson(const QJsonObject& o) {
  Parameter p;
  p.name = o.value(QStringLiteral("name")).toString();
  p.expr = o.value(QStringLiteral("expr")).toString();
  p.unit = o.value(QStringLiteral("unit")).toString();
  p.comment = o.value(QStringLiteral("comment")).toString();
  return p;
}

QJsonObject appearanceToJson(int body, const Appearance& a) {
  return {{QStringLiteral("body"), body},
          {QStringLiteral("material"), a.material},
          {QStringLiteral("density"), a.density},
          {QStringLiteral("color"), QJsonArray{a.r, a.g, a.b}}};
}

Appearance appearanceFromJson(const QJsonObject& o) {
  Appearance a;
  a.material = o.value(QStringLiteral("material")).toString();
  a.density = o.value(QStringLiteral("density")).toDouble(7.85);
  const QJsonArray color = o.value(QStringLiteral("color")).toArray();
  a.r = color.at(0).toDouble(0);
  a.g = color.at(1).toDouble(0);
  a.b = color.at(2).toDouble(0);
  return a;
}

// A version is only a whole number; anything else reads as 0. Whole numbers
// beyond the int range still count as newer than this program.
double fileVersion(const QJsonValue& v) {
  if (!v.isDouble()) return 0;
  const double d = v.toDouble();
  return d == std::floor(d) ? d : 0;
}

int bodyKey(const QString& key) {
  bool ok = false;
  const int id = key.toInt(&ok, 10);
  return ok ? id : 0;
}

QString tooMany(const char* what, qsizetype limit) {
  return QStringLiteral("Die Datei enthält zu viele %1 (höchstens %2)")
      .arg(QString::fromUtf8(what))
      .arg(limit);
}

// The bounds a file must keep before anything of it is taken over.
QString checkBounds(const QJsonObject& o) {
  const QJsonArray features = o.value(QStringLiteral("features")).toArray();
  if (features.size() > kMaxFeatures) return tooMany("Features", kMaxFeatures);
  const QJsonArray parameterList = o.value(QStringLiteral("parameters")).toArray();
  if (parameterList.size() > kMaxParameters) return tooMany("Parameter", kMaxParameters);
  // Applying a variant adds a parameter for every name of its values that none
  // has, so these names count too: otherwise a part would grow, by applying one
  // of its own variants, into a file that cannot be read again.
  QSet<QString> names;
  for (const QJsonValue& p : parameterList)
    names.insert(p.toObject().value(QStringLiteral("name")).toString());
  for (const QJsonValue& variant : o.value(QStringLiteral("variants")).toArray()) {
    const QJsonObject values = variant.toObject().value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
      names.insert(it.key());
      if (names.size() > kMaxParameters) return tooMany("Parameter", kMaxParameters);
    }
  }
  for (const char* key : {"appearance", "bodyNames", "hidden"}) {
    const QJsonValue v = o.value(QLatin1String(key));
    const qsizetype count = v.isArray() ? v.toArray().size() : v.toObject().size();
    if (count > kMaxBodyEntries) return tooMany("Körpereinträge", kMaxBodyEntries);
  }
  const QJsonArray sheets = o.value(QStringLiteral("drawings")).toArray();
  qsizetype drawingRecords = sheets.size();
  for (const QJsonValue& sheet : sheets) {
    if (drawingRecords > kMaxDrawingRecords) break;
    const QJsonObject records = sheet.toObject();
    for (const char* key : {"views", "dims", "notes"})
      drawingRecords += records.value(QLatin1String(key)).toArray().size();
  }
  if (drawingRecords > kMaxDrawingRecords) return tooMany("Zeichnungseinträge", kMaxDrawingRecords);
  const auto badId = [](double id) {
    return QStringLiteral("Datei beschädigt: ungültige Kennung %1").arg(id, 0, 'g', 17);
  };
  const double nextId = o.value(QStringLiteral("nextId")).toDouble(0);
  if (nextId > kMaxFeatureId) return badId(nextId);
  for (const QJsonValue& f : features) {
    const double id = f.toObject().value(QStringLiteral("id")).toDouble(0);
    if (id > kMaxFeatureId) return badId(id);
  }
  // Component ids number their bodies and mate ids share the counter.
  for (const char* key : {"components", "mates"}) {
    const QJsonArray list = o.value(QLatin1String(key)).toArray();
    if (list.size() > kMaxAssemblyItems)
      return tooMany(key[0] == 'c' ? "Komponenten" : "Beziehungen", kMaxAssemblyItems);
    for (const QJsonValue& item : list) {
      const double id = item.toObject().value(QStringLiteral("id")).toDouble(0);
      if (id > kMaxFeatureId) return badId(id);
    }
  }
  // A sheet's counter lies above all its ids; near the end of the int range
  // it could not.
  for (const QJsonValue& sheet : sheets) {
    const QJsonObject records = sheet.toObject();
    const double next = records.value(QStringLiteral("next")).toDouble(0);
    if (next > kMaxDrawingId) return badId(next);
    for (const char* key : {"views", "dims", "notes"})
      for (const QJsonValue& record : records.value(QLatin1String(key)).toArray()) {
        const double id = record.toObject().value(QStringLiteral("id")).toDouble(0);
        if (id > kMaxDrawingId) return badId(id);
      }
  }
  return {};
}

void setMessage(QString* message, const QString& text) {
  if (message) *message = text;
}

}  // namespace

QJsonObject Document::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("format"), kFormat);
  o.insert(QStringLiteral("version"), 1);
  o.insert(QStringLiteral("units"), QStringLiteral("mm"));

  QJsonArray featureList;
  for (const auto& f : features) featureList.append(f->toJson());
  o.insert(QStringLiteral("features"), featureList);

  QJsonArray parameterList;
  for (const Parameter& p : parameters) parameterList.append(parameterToJson(p));
  o.insert(QStringLiteral("parameters"), parameterList);

  QJsonArray appearanceList;
  for (const auto& [body, a] : appearances) appearanceList.append(appearanceToJson(body, a));
  o.insert(QStringLiteral("appearance"), appearanceList);

  QJsonObject names;
  for (const auto& [body, name] : bodyNames) names.insert(QString::number(body), name);
  o.insert(QStringLiteral("bodyNames"), names);

  QJsonObject hiddenBodies;
  for (const auto& [id, isHidden] : hidden) {
    // Sketches without an entry count as hidden, so a shown one keeps its
    // false; for everything else false is the default and goes unwritten.
    const Feature* feature = isHidden ? nullptr : findFeature(id);
    if (isHidden || (feature && feature->type == QLatin1String("sketch")))
      hiddenBodies.insert(QString::number(id), isHidden);
  }
  o.insert(QStringLiteral("hidden"), hiddenBodies);

  o.insert(QStringLiteral("rollback"), rollback);
  o.insert(QStringLiteral("nextId"), nextId);
  o.insert(QStringLiteral("meta"), meta);

  if (!drawings.empty()) {
    QJsonArray sheets;
    for (const tvk::drawing::Sheet& sheet : drawings) sheets.append(tvk::drawing::sheetToJson(sheet));
    o.insert(QStringLiteral("drawings"), sheets);
  }
  const auto keep = [&o](const char* key, const auto& block) {
    if (!block.isEmpty()) o.insert(QLatin1String(key), block);
  };
  keep("views", views);
  keep("simulations", simulations);
  keep("cam", cam);
  keep("variants", variants);
  keep("comments", comments);
  keep("approval", approval);
  keep("pmi", pmi);
  if (!components.empty()) {
    // Mates are written only with components: without them they relate nothing.
    QJsonArray componentList, mateList;
    for (const Component& c : components) componentList.append(c.toJson());
    for (const Mate& m : mates) mateList.append(m.toJson());
    o.insert(QStringLiteral("components"), componentList);
    o.insert(QStringLiteral("mates"), mateList);
  }
  return o;
}

bool Document::fromJson(const QJsonObject& o, QString* message) {
  if (o.value(QStringLiteral("format")).toString() != kFormat) {
    setMessage(message, QStringLiteral("Keine Tarvik-Bauteildatei"));
    return false;
  }
  if (fileVersion(o.value(QStringLiteral("version"))) >= 2) {
    setMessage(message, QStringLiteral("Die Datei stammt aus einer neueren Tarvik-Version"));
    return false;
  }
  if (const QString problem = checkBounds(o); !problem.isEmpty()) {
    setMessage(message, problem);
    return false;
  }

  // Everything is read into locals first and taken over at the end, so a
  // failure on the way leaves the document as it was.
  std::vector<std::unique_ptr<Feature>> readFeatures;
  int readNextId = std::max(0, o.value(QStringLiteral("nextId")).toInt(0));
  for (const QJsonValue& v : o.value(QStringLiteral("features")).toArray()) {
    std::unique_ptr<Feature> f = Feature::fromJson(v.toObject());
    // A value the file lacks is the type's default, as the feature panel
    // gives it to a new feature, and not an empty field that fails the build.
    addMissingDefaults(f->type, f->params);
    if (f->sketch) f->sketch->dimensionNameGenerator = dimensionNameGenerator();
    readNextId = std::max(readNextId, f->id);
    readFeatures.push_back(std::move(f));
  }

  std::vector<Parameter> readParameters;
  for (const QJsonValue& v : o.value(QStringLiteral("parameters")).toArray())
    readParameters.push_back(parameterFromJson(v.toObject()));

  std::map<int, Appearance> readAppearances;
  for (const QJsonValue& v : o.value(QStringLiteral("appearance")).toArray()) {
    const QJsonObject entry = v.toObject();
    readAppearances[entry.value(QStringLiteral("body")).toInt(0)] = appearanceFromJson(entry);
  }

  std::map<int, QString> readNames;
  const QJsonObject names = o.value(QStringLiteral("bodyNames")).toObject();
  for (auto it = names.begin(); it != names.end(); ++it) readNames[bodyKey(it.key())] = it.value().toString();
  std::map<int, bool> readHidden;
  const QJsonObject hiddenBodies = o.value(QStringLiteral("hidden")).toObject();
  for (auto it = hiddenBodies.begin(); it != hiddenBodies.end(); ++it)
    readHidden[bodyKey(it.key())] = it.value().toBool(false);

  std::vector<tvk::drawing::Sheet> readDrawings;
  for (const QJsonValue& v : o.value(QStringLiteral("drawings")).toArray())
    readDrawings.push_back(tvk::drawing::sheetFromJson(v.toObject()));

  std::vector<Component> readComponents;
  for (const QJsonValue& v : o.value(QStringLiteral("components")).toArray()) {
    readComponents.push_back(Component::fromJson(v.toObject()));
    readNextId = std::max(readNextId, readComponents.back().id);
  }
  std::vector<Mate> readMates;
  for (const QJsonValue& v : o.value(QStringLiteral("mates")).toArray()) {
    readMates.push_back(Mate::fromJson(v.toObject()));
    readNextId = std::max(readNextId, readMates.back().id);
  }

  features = std::move(readFeatures);
  parameters = std::move(readParameters);
  appearances = std::move(readAppearances);
  bodyNames = std::move(readNames);
  hidden = std::move(readHidden);
  rollback = o.value(QStringLiteral("rollback")).toInt(-1);
  nextId = readNextId;
  drawings = std::move(readDrawings);
  components = std::move(readComponents);
  mates = std::move(readMates);
  views = o.value(QStringLiteral("views")).toArray();
  simulations = o.value(QStringLiteral("simulations")).toArray();
  cam = o.value(QStringLiteral("cam")).toObject();
  variants = o.value(QStringLiteral("variants")).toArray();
  comments = o.value(QStringLiteral("comments")).toArray();
  approval = o.value(QStringLiteral("approval")).toObject();
  pmi = o.value(QStringLiteral("pmi")).toArray();
  meta = o.value(QStringLiteral("meta")).toObject();
  return true;
}

bool Document::saveDocument(const QString& path, QString* message) const {
  QString reason;
  if (io::writeFileAtomic(path, QJsonDocument(toJson()).toJson(QJsonDocument::Indented), &reason)) {
    // Opening the file again then finds what this content builds.
    storeResults(*this, walkKeys(*this));
    return true;
  }
  setMessage(message, QStringLiteral("Die Datei kann nicht geschrieben werden: %1").arg(reason));
  return false;
}

bool Document::loadDocument(const QString& path, QString* message) {
  QFile file(path);
  errno = 0;
  // The cause alone: every caller says itself what it could not open.
  if (!file.open(QIODevice::ReadOnly)) {
    setMessage(message, io::readFailureCause(path, errno));
    return false;
  }
  QByteArray bytes;
  switch (io::readBounded(file, kMaxFileBytes, bytes)) {
    case io::BoundedRead::Ok:
      break;
    case io::BoundedRead::TooLarge:
      setMessage(message, QStringLiteral("Die Datei ist zu groß (höchstens %1 MB)").arg(kMaxFileBytes >> 20));
      return false;
    case io::BoundedRead::Failed:
      setMessage(message, io::readFailureCause(path, errno));
      return false;
  }
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    setMessage(message, QStringLiteral("Datei beschädigt: ") + io::germanJsonError(error.error));
    return false;
  }
  if (!fromJson(json.object(), message)) return false;
  // Cache keys do not cover files outside the document, so a file read anew
  // starts without results.
  clearCache();
  readFromFile = true;
  folder = QFileInfo(path).absolutePath();
  return true;
}

}  // namespace tvk::model
