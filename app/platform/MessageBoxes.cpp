#include "app/platform/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace tvk::app {

namespace {

const QString kTitle = QStringLiteral("Tarvik");

}  // namespace

void showWarningBox(QWidget* parent, const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  // File names and reader messages are shown as they are, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box.exec();
}

void showInfoBox(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box.exec();
}

void showErrorBox(QWidget* parent, const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box.exec();
}

int askChoice(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
              const QString& details, const QList<BoxButton>& buttons) {
  QMessageBox box(icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                  QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(details);
  QList<QAbstractButton*> made;
  int reject = -1;
  for (const BoxButton& button : buttons) {
    const QMessageBox::ButtonRole role = button.role == BoxButton::Reject ? QMessageBox::RejectRole
                                         : button.role == BoxButton::Destructive
                                             ? QMessageBox::DestructiveRole
                                             : QMessageBox::AcceptRole;
    if (button.role == BoxButton::Reject && reject < 0) reject = int(made.size());
    made.append(box.addButton(button.text, role));
  }
  if (!made.isEmpty()) box.setDefaultButton(static_cast<QPushButton*>(made.front()));
  if (reject >= 0) box.setEscapeButton(made[reject]);
  box.exec();
  const int clicked = int(made.indexOf(box.clickedButton()));
  return clicked >= 0 ? clicked : reject;
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

SaveChanges askSaveChanges(QWidget* parent, const QString& title,
                           const std::function<void(QWidget& box)>& place) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, QStringLiteral("Änderungen an „%1“ speichern?").arg(title),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Save)->setText(QStringLiteral("Speichern"));
  box.button(QMessageBox::Discard)->setText(QStringLiteral("Nicht speichern"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  box.setEscapeButton(QMessageBox::Cancel);
  if (place) {
    box.adjustSize();
    place(box);
  }
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveChanges::Save;
    case QMessageBox::Discard:
      return SaveChanges::Discard;
    default:
      return SaveChanges::Cancel;
  }
}

}  // namespace tvk::app
