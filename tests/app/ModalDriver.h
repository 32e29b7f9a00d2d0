// Answers the next modal dialog from within its own event loop: the action
// runs on the dialog once it is shown. A dialog that does not appear within a
// few seconds fails the test, and one the action leaves open is rejected
// after a few seconds, so that a failing test ends instead of waiting for a
// user.
#pragma once

#include <functional>

class QDialog;

namespace tvk::test {

void answerNextDialog(std::function<void(QDialog*)> action);

}  // namespace tvk::test
