// The clipboard form of solid bodies: what a copy writes and how a paste
// reads it back into the parameters of an "import" feature. Without widgets,
// so that a benchmark or a test can use it without a window.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <set>

class QMimeData;

namespace tvk::model {
class Document;
}

namespace tvk::app {

inline constexpr char kBodiesMimeType[] = "application/x-tarvik-bodies";
// More than this in the format is refused before it is parsed: any program
// can put data under the format.
inline constexpr qint64 kMaxClipboardBodiesBytes = qint64(256) << 20;

struct CopiedBodies {
  QByteArray json;  // compact: "brep", "names", "colors"
  int count = 0;
};

// The bodies of the document's last recompute among the ids, in ascending id
// order, each with its placement, display name and colour; ids that are no
// such body are left out. Count 0: nothing to copy.
CopiedBodies copyBodiesJson(const model::Document& document, const std::set<int>& bodyIds);

// The clipboard content of a copy: the JSON under the format and a short text.
QMimeData* bodiesMimeData(const CopiedBodies& copied);

// The names of pasted bodies, each made free against the document's bodies
// and the names before it: "Körper 1" taken gives "Körper 2" (the next free
// number after it), "Halter" taken gives "Halter 2". Entries that are no text stay.
QJsonArray freeBodyNames(const model::Document& document, const QJsonArray& names);

// The parameters of the "import" feature a paste adds, or nothing when the
// bytes are no JSON object or hold no "brep" text.
std::optional<QJsonObject> pastedImportParams(const QByteArray& data);

}  // namespace tvk::app
