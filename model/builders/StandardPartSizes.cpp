#include "model/builders/StandardPartSizes.h"

#include <iterator>
#include <map>

namespace tvk::model {

namespace {

// clang-format off
constexpr StandardPartSize kSizes[] = {
  //  d   P     dk  s   t    s hex k hex dk cs  k cs   s cs m     d1    d2  h
  {3,  0.5,  5.5, 2.5, 1.3, 5.5, 2,    6.72,  1.86,  2,   2.4,  3.2,  7,  0.5},
  {4,  0.7,  7,   3,   2,   7,   2.8,  8.96,  2.48,  2.5, 3.2,  4.3,  9,  0.8},
  {5,  0.8,  8.5, 4,   2.5, 8,   3.5,  11.2,  3.1,   3,   4.7,  5.3,  10, 1},
  {6,  1,    10,  5,   3,   10,  4,    13.44, 3.72,  4,   5.2,  6.4,  12, 1.6},
  {8,  1.25, 13,  6,   4,   13,  5.3,  17.92, 4.96,  5,   6.8,  8.4,  16, 1.6},
  {10, 1.5,  16,  8,   5,   16,  6.4,  22.4,  6.2,   6,   8.4,  10.5, 20, 2},
  {12, 1.75, 18,  10,  6,   18,  7.5,  26.88, 7.44,  8,   10.8, 13,   24, 2.5},
  {14, 2,    21,  12,  7,   21,  8.8,  30.8,  8.4,   10,  12.8, 15,   28, 2.5},
  {16, 2,    24,  14,  8,   24,  10,   33.6,  8.8,   10,  14.8, 17,   30, 3},
  {20, 2.5,  30,  17,  10,  30,  12.5, 40.32, 10.16, 12,  18,   21,   37, 3},
  {24, 3,    36,  19,  12,  36,  15,   0,     0,     0,   21.5, 25,   44, 4},
};
// clang-format on

}  // namespace

const std::vector<StandardPartSize>& standardPartSizes() {
  static const std::vector<StandardPartSize> table(std::begin(kSizes), std::end(kSizes));
  return table;
}

QString standardDisplayName(const QString& key) {
  static const std::map<QString, QString> names{
      {QStringLiteral("iso4762"), QStringLiteral("ISO 4762")},
      {QStringLiteral("iso4017"), QStringLiteral("ISO 4017")},
      {QStringLiteral("iso10642"), QStringLiteral("ISO 10642")},
      {QStringLiteral("iso4032"), QStringLiteral("ISO 4032")},
      {QStringLiteral("iso7089"), QStringLiteral("ISO 7089")},
      {QStringLiteral("iso2338"), QStringLiteral("ISO 2338")},
  };
  const auto it = names.find(key);
  return it == names.end() ? QString() : it->second;
}

}  // namespace tvk::model
