#include "model/LongWork.h"

#include <utility>

namespace tvk::model {
namespace {

thread_local LongWorkAnswer installed;
thread_local std::uint64_t stops = 0;

}  // namespace

LongWorkScope::LongWorkScope(LongWorkAnswer answer)
    : previous_(std::exchange(installed, std::move(answer))) {}

LongWorkScope::~LongWorkScope() {
  installed = std::move(previous_);
}

bool longWorkGoesOn(const QString& what, int percent) {
  if (!installed || installed(what, percent)) return true;
  ++stops;
  return false;
}

std::uint64_t longWorkStops() {
  return stops;
}

}  // namespace tvk::model
