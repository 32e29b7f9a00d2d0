// The studies a part keeps in its "simulations" array, as plain records: the
// type keys, which load kinds a type uses, the load list's texts, and the
// engine's study built from a record on the model as it is now. No widgets.
#pragma once

#include "sim/Records.h"

#include <QJsonObject>
#include <QString>

namespace tvk::model {
class Document;
struct Material;
}  // namespace tvk::model

namespace tvk::app {

// "static", "thermal", "thermomech", "modal"; a number outside 1..3 is static.
QString studyTypeKey(int type);
// The record's "type": any other text, or none, reads as static (0).
int studyTypeOf(const QJsonObject& study);
// Static 0 to 3, thermal 4 to 7, thermal stress all, modal 0.
bool kindUsed(int type, int kind);

// The record `newStudy` appends when `count` studies exist already.
QJsonObject newStudyRecord(int type, int count, int bodyId);

// The load list's row: label, value and unit, ambient, face count.
QString loadText(const QJsonObject& load);
QString loadIcon(int kind);

// "dir" when it has exactly three entries (others count as 0), else (0, 0, −1).
sim::Vec3 loadDirection(const QJsonObject& load);

// The library record named in the body's appearance, else "Stahl".
const model::Material& studyMaterial(const model::Document& document, int bodyId);
// "%1 (%2): E = %3 GPa, Rp0,2 = %4 MPa, λ = %5 W/(m·K)".
QString materialLine(const model::Document& document, int bodyId);

// Element size: the body's box diagonal over the mesh fineness (at least 5).
double elementSizeFor(const TopoDS_Shape& body, int mesh);

// Fills `study` from the record on the document's final build state; false
// with the German reason when the body or one of the load faces is gone.
// The body and the faces are copies that share no kernel data with the
// document, so that the study may go to another thread.
bool buildStudyFrom(const model::Document& document, const QJsonObject& record, sim::Study& study,
                    QString& error);

}  // namespace tvk::app
