// Small files built to make a reader fail: each declares far more, or nests
// far deeper, than its own bytes can hold.
#pragma once

#include <QByteArray>
#include <QString>

namespace tvk::test {

// Shape-blob text of one edge on a B-spline curve whose pole count claims
// `poles` poles (24 bytes each) while the data holds 37.
QString blobClaimingPoles(quint32 poles);

// A binary STL of 4 KB whose header declares `facets` facets.
QByteArray stlClaimingFacets(quint32 facets);

// A STEP part whose shape holds a mapped item that maps a representation
// holding that very item.
QByteArray cyclicStep();

}  // namespace tvk::test
