// The in-place editor of a dimension's value or expression.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/expr/Expression.h"
#include "sketch/Angles.h"
#include "sketch/SketchJson.h"
#include "sketch/Solver.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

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

void markInvalid(QLineEdit* edit) {
  edit->setProperty("invalid", true);
  edit->style()->unpolish(edit);
  edit->style()->polish(edit);
}

}  // namespace

void SketchEditor::openValueEditor(int dimensionId) {
  const sketch::Sketch* s = sketch();
  const sketch::Constraint* dimension = s ? s->findConstraint(dimensionId) : nullptr;
  if (!dimension || !sketch::isDimensional(dimension->type)) return;
  if (valueEditor) valueEditor->deleteLater();
  const QRectF label = dimensionLayout(*dimension);

  auto* edit = new QLineEdit(viewer);
  edit->setObjectName(QStringLiteral("ValueEdit"));
  const double shown = dimension->type == sketch::Angle ? std::abs(dimension->value) * 180 / std::numbers::pi
                                                        : dimension->value;
  edit->setText(dimension->expression.empty() ? QString::fromStdString(formatValue(shown, 4))
                                              : QString::fromStdString(dimension->expression));
  edit->selectAll();
  edit->setFixedWidth(kEditorWidth);
  edit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  edit->setProperty("tvkEnter", true);
  edit->move(editorPosition(label));
  edit->setToolTip(QStringLiteral("Wert oder Ausdruck (z. B. „Breite/2“), Enter übernimmt, Esc bricht ab"));
  edit->show();
  edit->setFocus();
  valueEditor = edit;
  valueEditorDimension = dimensionId;
  connect(edit, &QLineEdit::returnPressed, this, &SketchEditor::commitValueEditor);
  edit->installEventFilter(this);
}

void SketchEditor::followValueEditor() {
  if (!valueEditor) return;
  const sketch::Sketch* s = sketch();
  const sketch::Constraint* dimension = s ? s->findConstraint(valueEditorDimension) : nullptr;
  if (!dimension) return;
  const QPoint target = editorPosition(dimensionLayout(*dimension));
  if (valueEditor->pos() != target) valueEditor->move(target);
}

bool SketchEditor::valueEditorEvent(QEvent* event) {
  QPointer<QLineEdit> edit = valueEditor;
  if (!edit) return false;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Q_EMIT edit->returnPressed();
      if (valueEditor != edit) {
        if (edit) edit->deleteLater();
        viewer->setFocus();
      }
      return true;
    }
    if (key == Qt::Key_Escape) {
      edit->deleteLater();
      valueEditor = nullptr;
      viewer->setFocus();
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::FocusOut) {
    edit->deleteLater();
    valueEditor = nullptr;
  }
  return false;
}

void SketchEditor::commitValueEditor() {
  sketch::Sketch* s = sketch();
  sketch::Constraint* dimension = s ? s->findConstraint(valueEditorDimension) : nullptr;
  if (!valueEditor || !dimension) return;
  const QString text = valueEditor->text().trimmed();

  // A value that is no finite number would reach the solver as one; it is
  // refused like any other expression that does not evaluate.
  QString error;
  const std::optional<double> value = window->documentController->document().tryEvalFinite(text, &error);
  if (!value) {
    markInvalid(valueEditor);
    valueEditor->setToolTip(error);
    return;
  }
  if (*value <= 0 && dimension->type != sketch::Angle) {
    markInvalid(valueEditor);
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
    sketch::sketchFromJson(*s, undoStack.back());
    undoStack.pop_back();
    window->showToast(QStringLiteral("Dieser Wert lässt sich mit den übrigen Bedingungen nicht erfüllen"),
                      true);
  }
  valueEditor->deleteLater();
  valueEditor = nullptr;
  refresh();
}

}  // namespace tvk::app
