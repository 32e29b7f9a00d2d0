// The results of whole documents kept between runs, so that opening an
// unchanged part takes its features' results from the last run in place of
// building them all again.
//
// One file per document content in a folder the program names: every result
// the recompute cache held for the features of the document, under the keys
// the cache finds them by. The file is named by a key of the whole content
// (the last feature's chained key, the user's body names) and of the program
// and kernel that built it, so another content, program or kernel never reads
// it. A missing, foreign or damaged file only means the features are built.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace tvk::model {

class Document;
struct Feature;

// One feature of a recompute's walk (`walkKeys`, worked out without building):
// the cache key it looks up, its own part of that key, and whether it is a
// sketch, whose result is never cached. The store takes the walk from its
// caller, so that it depends on the recompute's outcome, never on the recompute.
struct WalkKey {
  std::uint64_t key = 0;
  std::uint64_t own = 0;
  const Feature* feature = nullptr;
  bool sketch = false;
};

// Keeps results in that folder from now on, marked with the program's version;
// an empty folder keeps none (the default, so that tests and tools that do
// not ask leave nothing behind). The kernel's version and the identity of the
// running program's files join the version.
void setResultStore(const QString& folder, const QString& programVersion);
QString resultStoreFolder();
// The most the folder's files take together; the files used longest ago go
// first. For tests; the default suits a desktop.
void setResultStoreLimit(qint64 bytes);

// The file results of the document as it is now (its walk as `walkKeys`
// gives it) are kept in; empty when no folder is set or the document depends
// on something outside it.
QString storedResultsFile(const Document& document, const std::vector<WalkKey>& walk);

// Puts the results kept for the document's content into its recompute
// cache; false when there are none that can be read.
bool restoreStoredResults(Document& document, const std::vector<WalkKey>& walk);
// Writes the results the cache holds for every feature the document builds,
// unless a file for this content exists; false when there is nothing
// complete to keep or it cannot be written, which nobody needs to hear of.
bool storeResults(const Document& document, const std::vector<WalkKey>& walk);

}  // namespace tvk::model
