/*
 * Shows modal message boxes whose buttons carry German labels set here. Each function builds its
 * box on the stack, switches the text to plain text, relabels the standard buttons and blocks in
 * exec() until the user answers. The two questions turn the pressed button into a bool or a
 * SaveChanges value.
 */
#include "app/shell/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace tvk::app {

namespace {

const QString kTitle = QStringLiteral("Tarvik");

}  // namespace

// Text comes before title here but after it in showInfoBox; both are QString, so swapped arguments
// still compile.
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

bool askYesNo(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
  // Escape or closing the box counts as No, so the caller gets false.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

SaveChanges askSaveChanges(QWidget* parent, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, QStringLiteral("Änderungen an „%1“ speichern?").arg(title),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Save)->setText(QStringLiteral("Speichern"));
  box.button(QMessageBox::Discard)->setText(QStringLiteral("Nicht speichern"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveChanges::Save;
    case QMessageBox::Discard:
      return SaveChanges::Discard;
    // Whatever is neither Save nor Discard, Escape included, becomes Cancel, so changes are
    // dropped only on an explicit click.
    default:
      return SaveChanges::Cancel;
  }
}

}  // namespace tvk::app
