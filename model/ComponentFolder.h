// Moving a document to another folder. A relative component path names its
// file from the document's folder, so it is rewritten to name the same file
// from the new one.
#pragma once

#include <QJsonObject>
#include <QString>

namespace tvk::model {

class Document;

// A relative path joined to the folder when there is one; other paths unchanged.
QString resolveComponentPath(const QString& folder, const QString& path);
// Makes `to` (absolute) the document's folder, rewriting every component path
// relative to it.
void moveToFolder(Document& document, const QString& to);
// The same for a document as Document::toJson wrote it while its folder was
// `from` (an undo state, say): the JSON holds no folder of its own.
void moveComponentPaths(QJsonObject& json, const QString& from, const QString& to);

}  // namespace tvk::model
