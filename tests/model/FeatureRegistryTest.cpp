/*
 * Pins down the table of feature types: its order, the fields of its entries, the lookup by key
 * and the parameters that several types have in common. The tests read the one registry that
 * featureRegistry() returns and change nothing in it, so they do not depend on each other. Adding,
 * moving or renaming a type means updating the literal lists here.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/ChoiceLists.h"
#include "model/FeatureError.h"
#include "model/FeatureType.h"

using namespace tvk::model;

TEST(FeatureRegistry, HoldsTheTypesInRegistryOrder) {
  const QStringList keys = {
      "sketch",       "extrude",      "revolve", "sweep",     "loft",     "hole",       "thread",
      "gear",         "stdpart",      "rib",     "text",      "coil",     "box",        "cylinder",
      "sphere",       "torus",        "fillet",  "chamfer",   "shell",    "draft",      "thicken",
      "delete_faces", "offset_faces", "scale",   "combine",   "split",    "move",       "pattern_rect",
      "pattern_circ", "pattern_path", "mirror",  "plane",     "axis",     "sheet_base", "sheet_flange",
      "sheet_flat",   "frame",        "pipe",    "boss",      "snaphook", "vents",      "weld",
      "cabinet",      "mesh_solid",   "lattice", "enclosure", "import"};
  const auto& registry = featureRegistry();
  // Stops the test on a wrong size, because the loop uses the same index for the 47 expected keys.
  ASSERT_EQ(registry.size(), 47u);
  std::set<QString> seen;
  for (size_t i = 0; i < registry.size(); ++i) {
    const FeatureType& t = registry[i];
    SCOPED_TRACE(t.key.toStdString());
    EXPECT_EQ(t.key, keys[int(i)]);
    // insert reports false for a key already present, which exposes duplicates.
    EXPECT_TRUE(seen.insert(t.key).second);
    EXPECT_EQ(t.icon, t.key);
    EXPECT_FALSE(t.label.isEmpty());
    EXPECT_EQ(t.makesSolids, !(t.key == "sketch" || t.key == "plane" || t.key == "axis"));
    EXPECT_TRUE(bool(t.exec));  // never an empty function object
  }
}

TEST(FeatureRegistry, CategoriesAppearInMenuOrder) {
  QStringList categories;
  // Adds a category whenever it differs from the one before. A category split into two separate
  // runs would thus be listed twice and fail the comparison.
  for (const FeatureType& t : featureRegistry())
    if (categories.isEmpty() || categories.back() != t.category) categories << t.category;
  EXPECT_EQ(categories, (QStringList{"Skizze", "Erstellen", "Grundkörper", "Ändern", "Muster", "Konstruktion",
                                     "Blech", "Profile", "Kunststoff", "Schweißen", "Möbel", "Netz",
                                     "Leichtbau", "Elektronik", "Einfügen"}));
}

TEST(FeatureRegistry, LookupIsExactAndSharesTheRegistry) {
  const FeatureType* extrude = findFeatureType(QStringLiteral("extrude"));
  ASSERT_NE(extrude, nullptr);
  EXPECT_EQ(extrude->label, QStringLiteral("Extrusion"));
  EXPECT_EQ(extrude->params.size(), 8u);
  EXPECT_EQ(findFeatureType(QStringLiteral("mesh_solid"))->label, QStringLiteral("Netz → Volumenkörper"));
  // Near misses in case, trailing space and length must not match, nor may the empty key.
  for (const char* key : {"Extrude", "", "extrude ", "extrud", "nothing"})
    EXPECT_EQ(findFeatureType(QString::fromLatin1(key)), nullptr) << key;
  EXPECT_EQ(&featureRegistry(), &featureRegistry());
  // The lookup returns a pointer into the registry itself and not to a copy; extrude is the second
  // entry.
  EXPECT_EQ(extrude, &featureRegistry()[1]);
}

TEST(FeatureRegistry, SharedTargetsEndExactlyTheTypesThatCreateBodies) {
  const std::set<QString> expected = {"extrude", "revolve", "sweep",    "loft",   "gear",  "text",
                                      "coil",    "box",     "cylinder", "sphere", "torus", "thicken"};
  for (const FeatureType& t : featureRegistry()) {
    SCOPED_TRACE(t.key.toStdString());
    const bool shared =
        !t.params.empty() && t.params.back().key == "targets" && t.params.back().condition == "op!=new";
    // Works in both directions: a listed type must end with this parameter, and an unlisted one
    // must not.
    EXPECT_EQ(shared, expected.count(t.key) == 1);
    if (!shared) continue;
    const ParamDef& targets = t.params.back();
    EXPECT_EQ(targets.label, QStringLiteral("Zielkörper"));
    EXPECT_EQ(targets.kind, ParamKind::Bodies);
    EXPECT_TRUE(targets.defaultValue.isNull());
    EXPECT_TRUE(targets.optional);
  }
}

TEST(FeatureRegistry, OpChoicesAreTheFourBooleanOperations) {
  EXPECT_EQ(opChoices(),
            (QStringList{"new=Neuer Körper", "join=Verbinden", "cut=Ausschneiden", "intersect=Schneiden"}));
  // extrude has eight parameters with the targets last at index 7, so the operation stands right
  // before them at index 6.
  EXPECT_EQ(findFeatureType(QStringLiteral("extrude"))->params[6].choices, opChoices());
}
