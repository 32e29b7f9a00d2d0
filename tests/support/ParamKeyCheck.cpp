// Linked into every test program that runs feature executors: an executor
// that reads a key its type does not declare fails the running test, so a
// builder cannot drift from its parameter table unnoticed.
#include <gtest/gtest.h>

#include "model/ExecContext.h"

namespace {

void failRunningTest(const QString& type, const QString& key) {
  ADD_FAILURE() << "Feature type \"" << type.toStdString() << "\" reads the key \"" << key.toStdString()
                << "\", which its parameter definitions do not hold";
}

const bool installed = [] {
  tvk::model::setUndeclaredKeyReport(failRunningTest);
  return true;
}();

}  // namespace
