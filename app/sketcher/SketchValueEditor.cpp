// The in-place editor of a dimension's value or expression.
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/ModelRange.h"
#include "model/ValueText.h"
#include "model/expr/Expression.h"
#include "sketch/Angles.h"
#include "sketch/SketchJson.h"
#include "sketch/Solver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

constexpr int kEditorWidth = 150;
// The editor's top-left corner lies this far up and left of the label's centre.
constexpr QPointF kEditorOffset{75, 16};

// Where the editor of a label sits: whole pixels, truncated.
QPoint editorPosition(const QRectF& label) {
  const QPointF corner = label.center() - kEditorOffset;
  return {int(corner.x()), int(corner.y())};
}

void markInvalid(QLineEdit* edit, bool invalid = true) {
  if (edit->property("invalid").toBool() == invalid) return;
  edit->setProperty("invalid", invalid);
  edit->style()->unpolish(edit);
  edit->style()->polish(edit);
}

// The value the text gives the dimension, or why it gives none. A value that
// is no finite number would reach the solver as one; lengths must be positive
// and within the model's range.
std::optional<double> dimensionValue(const model::Document& document, const QString& text, bool angle,
                                     QString* error) {
  const std::optional<double> value = document.tryEvalFinite(text, error);
  if (!value || angle) return value;
  if (*value <= 0) {
    *error = QStringLiteral("Der Wert muss größer als 0 sein");
    return std::nullopt;
  }
  if (const QString outside = model::outsideModelRange(*value); !outside.isEmpty()) {
    *error = outside;
    return std::nullopt;
  }
  return value;
}

// Why the text gives no value, in a line under the editor (a tool tip would
// show only to a pointer resting on the field); hidden while it gives one.
void showReason(QLabel* line, const QLineEdit* edit, const QString& reason) {
  if (!line) return;
  line->setText(reason);
  line->setVisible(!reason.isEmpty());
  if (reason.isEmpty()) return;
  line->adjustSize();
  const int room = line->parentWidget()->width() - line->width();
  line->move(std::max(0, std::min(edit->x(), room)), edit->geometry().bottom() + 3);
  line->raise();
}

// The editor's border, tool tip and reason line follow its text as it is typed.
void showDimensionValue(QLineEdit* edit, QLabel* reasonLine, const model::Document& document, bool angle) {
  QString error;
  const std::optional<double> value = dimensionValue(document, edit->text().trimmed(), angle, &error);
  markInvalid(edit, !value);
  edit->setToolTip(value
                       ? QStringLiteral("= %1%2 – Enter übernimmt, Esc bricht ab")
                             .arg(model::formatValueComma(*value, 4), angle ? QStringLiteral("°") : QString())
                       : error);
  showReason(reasonLine, edit, value ? QString() : error);
}

}  // namespace

void SketchEditor::openValueEditor(int dimensionId) {
  const sketch::Sketch* s = sketch();
  const sketch::Constraint* dimension = s ? s->findConstraint(dimensionId) : nullptr;
  if (!dimension || !sketch::isDimensional(dimension->type)) return;
  if (valueEditor_) valueEditor_->deleteLater();
  const QRectF label = dimensionLayout(*dimension);

  auto* edit = new QLineEdit(viewer_);
  edit->setObjectName(QStringLiteral("ValueEdit"));
  const double shown =
      dimension->type == sketch::Angle ? toDegrees(std::abs(dimension->value)) : dimension->value;
  edit->setText(dimension->expression.empty()
                    ? model::formatValueComma(shown, 4)
                    : model::displayExpression(QString::fromStdString(dimension->expression)));
  edit->selectAll();
  edit->setFixedWidth(kEditorWidth);
  edit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  edit->setProperty("tvkEnter", true);
  edit->move(editorPosition(label));
  edit->setToolTip(QStringLiteral("Wert oder Ausdruck (z. B. „Breite/2“), Enter übernimmt, Esc bricht ab"));
  edit->show();
  edit->setFocus();
  valueEditor_ = edit;
  valueEditorDimension_ = dimensionId;
  valueEditorAge_.start();
  // Goes with its editor, however that ends.
  auto* reason = new QLabel(viewer_);
  reason->setObjectName(QStringLiteral("ErrorText"));
  reason->setAutoFillBackground(true);
  reason->setContentsMargins(6, 3, 6, 3);
  reason->hide();
  connect(edit, &QObject::destroyed, reason, &QObject::deleteLater);
  valueReason_ = reason;
  connect(edit, &QLineEdit::returnPressed, this, &SketchEditor::commitValueEditor);
  const bool angle = dimension->type == sketch::Angle;
  connect(edit, &QLineEdit::textEdited, this, [this, edit, reason, angle] {
    showDimensionValue(edit, reason, context_->document()->document(), angle);
  });
  edit->installEventFilter(this);
}

void SketchEditor::followValueEditor() {
  if (!valueEditor_) return;
  const sketch::Sketch* s = sketch();
  const sketch::Constraint* dimension = s ? s->findConstraint(valueEditorDimension_) : nullptr;
  if (!dimension) return;
  const QPoint target = editorPosition(dimensionLayout(*dimension));
  if (valueEditor_->pos() == target) return;
  valueEditor_->move(target);
  if (valueReason_ && valueReason_->isVisible()) showReason(valueReason_, valueEditor_, valueReason_->text());
}

bool SketchEditor::valueEditorEvent(QEvent* event) {
  QPointer<QLineEdit> edit = valueEditor_;
  if (!edit) return false;
  // A press on a label opens the editor under the pointer, so the second press
  // of a double click lands in it: it keeps the whole value selected, so that
  // typing replaces it.
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
       type == QEvent::MouseButtonRelease) &&
      valueEditorAge_.isValid() && valueEditorAge_.elapsed() < QApplication::doubleClickInterval())
    return true;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Q_EMIT edit->returnPressed();
      if (valueEditor_ != edit) {
        if (edit) edit->deleteLater();
        viewer_->setFocus();
      }
      return true;
    }
    if (key == Qt::Key_Escape) {
      edit->deleteLater();
      valueEditor_ = nullptr;
      viewer_->setFocus();
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::FocusOut) {
    edit->deleteLater();
    valueEditor_ = nullptr;
  }
  return false;
}

void SketchEditor::commitValueEditor() {
  sketch::Sketch* s = sketch();
  sketch::Constraint* dimension = s ? s->findConstraint(valueEditorDimension_) : nullptr;
  if (!valueEditor_ || !dimension) return;
  const QString text = valueEditor_->text().trimmed();

  QString error;
  const std::optional<double> value =
      dimensionValue(context_->document()->document(), text, dimension->type == sketch::Angle, &error);
  if (!value) {
    markInvalid(valueEditor_);
    valueEditor_->setToolTip(error);
    showReason(valueReason_, valueEditor_, error);
    return;
  }

  pushUndo();
  bool plainNumber = false;
  QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&plainNumber);
  dimension->expression = plainNumber ? std::string() : text.toStdString();
  if (dimension->type == sketch::Angle) {
    // The angle keeps its orientation: only its size is typed.
    const double radians = toRadians(*value);
    dimension->value = dimension->value < 0 ? -radians : radians;
  } else {
    dimension->value = *value;
  }
  if (!sketch::solveSketch(*s).ok) {
    sketch::sketchFromJson(*s, undoStack_.back());
    undoStack_.pop_back();
    context_->showToast(QStringLiteral("Dieser Wert lässt sich mit den übrigen Bedingungen nicht erfüllen"),
                        true);
  }
  valueEditor_->deleteLater();
  valueEditor_ = nullptr;
  refresh();
}

}  // namespace tvk::app
