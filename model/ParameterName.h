// The one rule for names of user parameters, shared by the parameters table
// and the variant table.
#pragma once

#include <QString>

namespace tvk::model {

// Whether a name may be stored as a user parameter (tvk::isValidName of its
// UTF-8 text).
bool isParameterName(const QString& name);
// What both tables say of a name that is none.
QString invalidParameterNameText();

}  // namespace tvk::model
