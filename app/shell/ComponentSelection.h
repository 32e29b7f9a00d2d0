// Which assembly component the user means: the one a 3D pick lies on, else
// the one whose row is selected in the model tree.
#pragma once

#include <QList>

class QTreeWidgetItem;

namespace tvk::app {

struct Pick;

// The first pick on a component body (any kind) gives its component; else the
// first model-tree row of kind component gives its id; else 0.
int componentOfSelection(const QList<Pick>& picks, const QList<QTreeWidgetItem*>& treeItems);

}  // namespace tvk::app
