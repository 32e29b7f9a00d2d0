// Answers a row of QInputDialog prompts in turn and keeps what each showed.
//
//   auto seen = answerPrompts({QStringLiteral("Ra 3,2"), std::nullopt});
//   codeThatAsksTwice();   // the first answered with "Ra 3,2", the second cancelled
//
// An answer is typed into a text prompt or chosen in an item prompt (typed
// when the list is editable) and accepted; std::nullopt cancels. A prompt
// that never comes fails the test through answerNextDialog.
#pragma once

#include <QDialog>
#include <QInputDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/ModalAnswer.h"

namespace tvk::test {

struct SeenPrompt {
  QString title;
  QString label;
  QString preset;  // the text or item shown before the answer
  QStringList items;
  bool editable = false;
  QImage picture;  // only when a screenshot was asked for
};

struct PromptAnswer {
  std::optional<QString> text;
  QString screenshot;  // file name under build/screens, or empty
  PromptAnswer(std::optional<QString> t) : text(std::move(t)) {}  // NOLINT: implicit on purpose
  PromptAnswer(const char* t) : text(QString::fromUtf8(t)) {}      // NOLINT
  PromptAnswer(std::nullopt_t) {}                                  // NOLINT: a cancel
  PromptAnswer(std::optional<QString> t, QString shot) : text(std::move(t)), screenshot(std::move(shot)) {}
};

inline void answerPromptsFrom(std::shared_ptr<std::vector<PromptAnswer>> answers, std::size_t index,
                              std::shared_ptr<std::vector<SeenPrompt>> seen) {
  if (index >= answers->size()) return;
  answerNextDialog([answers, index, seen](QDialog* dialog) {
    SeenPrompt prompt;
    prompt.title = dialog->windowTitle();
    if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
      prompt.label = input->labelText();
      prompt.preset = input->textValue();
      prompt.items = input->comboBoxItems();
      prompt.editable = input->isComboBoxEditable();
    }
    const PromptAnswer& answer = (*answers)[index];
    if (!answer.screenshot.isEmpty()) {
      dialog->adjustSize();
      prompt.picture = dialog->grab().toImage();
      prompt.picture.save(screenshotPath(answer.screenshot));
    }
    seen->push_back(prompt);
    if (auto* input = qobject_cast<QInputDialog*>(dialog); input && answer.text) input->setTextValue(*answer.text);
    if (answer.text)
      dialog->accept();
    else
      dialog->reject();
    answerPromptsFrom(answers, index + 1, seen);
  });
}

inline std::shared_ptr<std::vector<SeenPrompt>> answerPrompts(std::vector<PromptAnswer> answers) {
  auto seen = std::make_shared<std::vector<SeenPrompt>>();
  answerPromptsFrom(std::make_shared<std::vector<PromptAnswer>>(std::move(answers)), 0, seen);
  return seen;
}

}  // namespace tvk::test
