#include "app/shell/TvkDialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tvk::app {

QString promptText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                   bool* ok) {
  TvkDialog dialog(title, QStringLiteral("edit"), parent);
  auto* form = new QFormLayout(dialog.body);
  auto* field = new QLineEdit(text, dialog.body);
  // Beside a long label the field keeps room for a number or a short expression.
  field->setMinimumWidth(120);
  field->selectAll();
  form->addRow(label, field);
  dialog.addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* accept = dialog.addButton(QStringLiteral("OK"), true);
  QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
  dialog.resize(380, 160);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (ok) *ok = accepted;
  return field->text();
}

}  // namespace tvk::app
