#include "io/KernelGuard.h"

#include "io/GermanCauses.h"

namespace tvk::io {

QString failureText(const Standard_Failure& failure) {
  return germanKernelCause(failure.DynamicType()->Name(), failure.GetMessageString());
}

}  // namespace tvk::io
