// The order of assembly the mates give and the words for the fitter.
#include <gtest/gtest.h>

#include "model/AssemblySteps.h"
#include "model/Document.h"

#include <memory>

using namespace tvk::model;

namespace {

struct MateRow {
  int a, b;
  const char* type;
  const char* value;
  bool suppressed;
};

// Components get the ids 1, 2, …; a grounded flag per name given by index.
std::shared_ptr<Document> assembly(std::initializer_list<const char*> names,
                                   std::initializer_list<MateRow> mates, int grounded = -1) {
  auto doc = std::make_shared<Document>();
  int id = 0;
  for (const char* name : names) {
    Component c;
    c.id = ++id;
    c.name = QString::fromUtf8(name);
    c.grounded = id - 1 == grounded;
    doc->components.push_back(c);
  }
  for (const MateRow& row : mates) {
    Mate m;
    m.id = ++id;
    m.a.comp = row.a;
    m.b.comp = row.b;
    m.type = QString::fromLatin1(row.type);
    m.value = QString::fromLatin1(row.value);
    m.suppressed = row.suppressed;
    doc->mates.push_back(m);
  }
  return doc;
}

QString describe(const std::vector<AssemblyStep>& steps) {
  QStringList out;
  for (const AssemblyStep& s : steps)
    out << QStringLiteral("%1#%2[%3]")
               .arg(s.name)
               .arg(s.componentId)
               .arg(s.texts.join(QStringLiteral(" | ")));
  return out.join(QStringLiteral("; "));
}

}  // namespace

TEST(AssemblySteps, OrderAndWordsFromTheMates) {
  EXPECT_TRUE(assemblySteps(Document()).empty());
  const struct {
    const char* name;
    std::shared_ptr<Document> doc;
    const char* steps;
  } cases[] = {
      // The most mates make the base (B before C on the tie), then always the
      // component held most to what is placed, the earlier one on a tie.
      {"mates only",
       assembly({"A", "B", "C", "D"},
                {{1, 3, "concentric", "0", false}, {3, 2, "angle", "0", false}, {2, 4, "flush", "0", false}}),
       "B#2[]; C#3[im Winkel zu B]; A#1[konzentrisch zu C]; D#4[bündig mit B]"},
      {"grounded third is the base", assembly({"A", "B", "C"}, {{1, 2, "planar", "0", false}}, 2),
       "C#3[]; A#1[ohne Beziehung – nach Zeichnung ausrichten]; B#2[ohne Beziehung – nach Zeichnung "
       "ausrichten]"},
      {"distances of planar and flush only",
       assembly({"X", "Y", "Z", "W"},
                {{1, 2, "planar", "2*3", false}, {1, 3, "flush", "5", false}, {1, 4, "angle", "30", false}}),
       "X#1[]; Y#2[plan auf X (Abstand 2*3)]; Z#3[bündig mit X (Abstand 5)]; W#4[im Winkel zu X]"},
      {"a suppressed mate neither orders nor describes",
       assembly({"A", "B", "C"}, {{1, 2, "point", "0", false}, {2, 3, "concentric", "0", true}}),
       "A#1[]; B#2[Punkt auf A]; C#3[ohne Beziehung – nach Zeichnung ausrichten]"},
      // Two mates to placed parts give two texts in mate order.
      {"two mates",
       assembly(
           {"A", "B", "C"},
           {{3, 2, "flush", "0", false}, {1, 2, "planar", "0", false}, {3, 1, "concentric", "0", false}}),
       "A#1[]; B#2[plan auf A]; C#3[bündig mit B | konzentrisch zu A]"},
      {"names up to the first colon",
       assembly({"Welle:Links:2", "Lager.STEP:1"}, {{2, 1, "concentric", "0", false}}),
       "Welle#1[]; Lager.STEP#2[konzentrisch zu Welle]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(assemblySteps(*c.doc)).toStdString(), c.steps);
  }
}
