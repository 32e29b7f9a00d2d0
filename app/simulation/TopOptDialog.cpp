#include "app/simulation/TopOptDialog.h"

#include "app/dialogs/InitialSize.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/theme/Theme.h"
#include "app/view/Pick.h"
#include "app/view/Scene.h"
#include "drawing/NumberFormat.h"
#include "io/KernelGuard.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <atomic>
#include <cmath>

namespace tvk::app {

// What one run shares between the dialog and its worker. The worker posts
// to the relay, which lives on the GUI thread until the worker has ended, and
// the relay hands on only while the dialog still exists; the dialog is read
// on the GUI thread alone.
struct TopOptJob {
  std::atomic<bool> cancel{false};
  QPointer<TopOptDialog> dialog;
};

namespace {

QDoubleSpinBox* forceSpin(double value) {
  auto* spin = new QDoubleSpinBox;
  spin->setRange(-10000000, 10000000);
  spin->setDecimals(0);
  spin->setSuffix(QStringLiteral(" N"));
  spin->setValue(value);
  return spin;
}

QWidget* faceRow(QPushButton* button, QLabel* label) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button);
  layout->addWidget(label, 1);
  return row;
}

// The result's lines are longer than the progress line: the dialog grows
// with them instead of cutting off their end.
void showGrown(QDialog& dialog, QLabel* label, const QString& text) {
  label->setText(text);
  setInitialSize(dialog, dialog.width(), dialog.height());
}

QString errorSpan(const QString& message) {
  return QStringLiteral("<span style='color:%1'>%2</span>")
      .arg(Theme::instance().textError.name(), message.toHtmlEscaped());
}

}  // namespace

TopOptDialog::TopOptDialog(WindowContext& context, QWidget* parent, TopOptimizer optimizer)
    : TvkDialog(QStringLiteral("Topologieoptimierung"), QStringLiteral("topopt"), parent),
      context_(context),
      optimizer_(optimizer ? std::move(optimizer) : TopOptimizer(&sim::optimizeTopology)) {
  setModal(false);
  auto* form = new QFormLayout(body);
  auto* hint = new QLabel(QStringLiteral(
      "Sucht im Bauraum die steifste Struktur mit dem gewählten Materialanteil. Flächen im 3D-Fenster wählen "
      "und hier als Einspannung bzw. Last übernehmen."));
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  form->addRow(hint);

  designCombo = new QComboBox;
  const model::Document& document = context_.document()->document();
  for (const auto& [id, b] : document.finalState.bodies) designCombo->addItem(document.bodyName(id), id);
  form->addRow(QStringLiteral("Bauraum"), designCombo);

  fixtureLabel = new QLabel(QStringLiteral("–"));
  loadLabel = new QLabel(QStringLiteral("–"));
  auto* fixtureButton = new QPushButton(QStringLiteral("Gewählte Flächen → Einspannung"));
  auto* loadButton = new QPushButton(QStringLiteral("Gewählte Flächen → Last"));
  connect(fixtureButton, &QPushButton::clicked, this, [this] { takeFaces(false); });
  connect(loadButton, &QPushButton::clicked, this, [this] { takeFaces(true); });
  form->addRow(QStringLiteral("Einspannung"), faceRow(fixtureButton, fixtureLabel));
  form->addRow(QStringLiteral("Last"), faceRow(loadButton, loadLabel));

  forceXSpin = forceSpin(0);
  forceYSpin = forceSpin(0);
  forceZSpin = forceSpin(-1000);
  auto* forces = new QWidget;
  auto* forceLayout = new QHBoxLayout(forces);
  forceLayout->setContentsMargins(0, 0, 0, 0);
  for (QDoubleSpinBox* spin : {forceXSpin, forceYSpin, forceZSpin}) forceLayout->addWidget(spin);
  form->addRow(QStringLiteral("Kraft Fx, Fy, Fz"), forces);

  materialSpin = new QDoubleSpinBox;
  materialSpin->setRange(5, 90);
  materialSpin->setSuffix(QStringLiteral(" % Material"));
  materialSpin->setValue(30);
  form->addRow(QStringLiteral("Materialanteil"), materialSpin);
  resolutionSpin = new QSpinBox;
  resolutionSpin->setRange(10, 70);
  resolutionSpin->setSuffix(QStringLiteral(" Elemente (längste Seite)"));
  resolutionSpin->setValue(32);
  form->addRow(QStringLiteral("Auflösung"), resolutionSpin);
  iterationsSpin = new QSpinBox;
  iterationsSpin->setRange(5, 200);
  iterationsSpin->setValue(40);
  form->addRow(QStringLiteral("Iterationen"), iterationsSpin);
  smoothCheck = new QCheckBox(QStringLiteral("Oberfläche glätten"));
  smoothCheck->setChecked(true);
  form->addRow(smoothCheck);
  progressBar = new QProgressBar;
  form->addRow(progressBar);
  resultLabel = new QLabel;
  resultLabel->setWordWrap(true);
  resultLabel->setTextFormat(Qt::RichText);
  form->addRow(resultLabel);

  // Not addButton's: a plain button there would close the dialog.
  cancelButton = new QPushButton(QStringLiteral("Abbrechen"));
  cancelButton->setEnabled(false);
  connect(cancelButton, &QPushButton::clicked, this, &TopOptDialog::cancel);
  buttons->addWidget(cancelButton);
  optimizeButton = addButton(QStringLiteral("Optimieren"), true);
  connect(optimizeButton, &QPushButton::clicked, this, &TopOptDialog::start);
  resize(560, minimumSizeHint().height());
}

TopOptDialog::~TopOptDialog() {
  // The worker runs on alone on its copies; nothing it sends arrives here.
  if (job_) job_->cancel = true;
}

void TopOptDialog::takeFaces(bool asLoad) {
  std::vector<TopoDS_Shape> faces;
  for (const Pick& pick : context_.scene()->selection()) {
    if (pick.kind != Pick::Face) continue;
    faces.push_back(pick.shape);
    const int item = designCombo->findData(pick.id);
    designCombo->setCurrentIndex(item >= 0 ? item : 0);
  }
  if (faces.empty()) {
    context_.showToast(QStringLiteral("Zuerst Flächen im 3D-Fenster wählen"), true);
    return;
  }
  (asLoad ? loadLabel : fixtureLabel)->setText(QStringLiteral("%1 Fläche(n)").arg(faces.size()));
  (asLoad ? loadFaces : fixedFaces) = std::move(faces);
}

bool TopOptDialog::copyInputs(const TopoDS_Shape& bodyShape, sim::TopOptParams& params) {
  try {
    io::guarded([&] {
      BRepBuilderAPI_Copy copier(bodyShape, true, false);
      params.designSpace = copier.Shape();
      // A face of the body is taken from the copy; one that is no longer
      // part of it (the model was rebuilt since) is copied alone, as its
      // place is all the optimiser reads. The copy's history knows only the
      // body's own faces and throws for any other.
      TopTools_IndexedMapOfShape bodyFaces;
      TopExp::MapShapes(bodyShape, TopAbs_FACE, bodyFaces);
      const auto copied = [&copier, &bodyFaces](const TopoDS_Shape& face) {
        if (bodyFaces.Contains(face)) {
          const TopTools_ListOfShape& image = copier.Modified(face);
          if (!image.IsEmpty()) return image.First();
        }
        return BRepBuilderAPI_Copy(face, true, false).Shape();
      };
      for (const TopoDS_Shape& face : fixedFaces) params.fixedFaces.push_back(copied(face));
      sim::TopOptLoad load;
      for (const TopoDS_Shape& face : loadFaces) load.faces.push_back(copied(face));
      load.force = {forceXSpin->value(), forceYSpin->value(), forceZSpin->value()};
      params.loads.push_back(std::move(load));
    });
  } catch (const Standard_Failure& failure) {
    showError(io::failureText(failure));
    return false;
  }
  return true;
}

void TopOptDialog::start() {
  if (optimizing) return;
  const model::Document& document = context_.document()->document();
  const auto body = document.finalState.bodies.find(designCombo->currentData().toInt());
  if (designCombo->currentIndex() < 0 || body == document.finalState.bodies.end()) return;

  sim::TopOptParams params;
  if (!copyInputs(body->second.shape, params)) return;
  params.volumeFraction = materialSpin->value() / 100;
  params.resolution = resolutionSpin->value();
  params.iterations = iterationsSpin->value();
  params.smooth = smoothCheck->isChecked();
  progressBar->setRange(0, iterationsSpin->value());
  progressBar->setValue(0);
  const QString bodyName = document.bodyName(body->first);

  auto job = std::make_shared<TopOptJob>();
  job->dialog = this;
  job_ = job;
  auto* relay = new QObject;
  params.cancel = &job->cancel;
  params.progress = [job, relay](std::int32_t iteration, double compliance, double fraction) {
    QMetaObject::invokeMethod(
        relay,
        [job, iteration, compliance, fraction] {
          if (job->dialog) job->dialog->showProgress(iteration, compliance, fraction);
        },
        Qt::QueuedConnection);
    return !job->cancel.load();
  };
  QThread* worker =
      QThread::create([job, relay, optimizer = optimizer_, params = std::move(params), bodyName]() mutable {
        auto result = std::make_shared<sim::TopOptResult>(optimizer(params));
        // The copies end with the worker, not on the GUI thread.
        params = {};
        QMetaObject::invokeMethod(
            relay,
            [job, result, bodyName] {
              if (job->dialog) job->dialog->finish(*result, bodyName);
            },
            Qt::QueuedConnection);
      });
  connect(worker, &QThread::finished, relay, &QObject::deleteLater);
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  setRunning(true);
  worker->start();
}

void TopOptDialog::cancel() {
  if (job_) job_->cancel = true;
}

void TopOptDialog::setRunning(bool running) {
  optimizing = running;
  optimizeButton->setEnabled(!running);
  cancelButton->setEnabled(running);
}

void TopOptDialog::showProgress(int iteration, double compliance, double volumeFraction) {
  progressBar->setValue(iteration);
  resultLabel->setText(QStringLiteral("Iteration %1 · Nachgiebigkeit %2 · Material %3 %")
                           .arg(iteration)
                           .arg(compliance, 0, 'g', 4)
                           .arg(drawing::formatNumber(volumeFraction * 100, 1)));
}

void TopOptDialog::showError(const QString& message) {
  showGrown(*this, resultLabel, errorSpan(message));
}

void TopOptDialog::finish(const sim::TopOptResult& result, const QString& bodyName) {
  setRunning(false);
  job_.reset();
  showResult(result, bodyName);
  if (finished) finished(result);
}

void TopOptDialog::showResult(const sim::TopOptResult& result, const QString& bodyName) {
  if (!result.ok) {
    showError(result.message);
    return;
  }
  QString blob;
  try {
    io::guarded([&] { blob = io::shapeToBlob(result.shape); });
  } catch (const Standard_Failure& failure) {
    showError(io::failureText(failure));
    return;
  }
  DocumentController& controller = *context_.document();
  QJsonArray names;
  names.append(QString(bodyName + QStringLiteral(" (optimiert)")));
  const QJsonObject params{{QStringLiteral("file"), QStringLiteral("Topologieoptimierung")},
                           {QStringLiteral("brep"), blob},
                           {QStringLiteral("names"), names}};
  model::Feature* feature = controller.document().addFeature(QStringLiteral("import"), params, -1);
  feature->name = QStringLiteral("Topologie %1 %").arg(std::lround(result.fraction * 100));
  controller.commit(QStringLiteral("Topologieoptimierung"));
  // A run that converged before its last iteration is done all the same.
  progressBar->setValue(progressBar->maximum());

  const std::vector<double>& c = result.compliance;
  const double gain = c.size() >= 2 && c.back() != 0 ? c.front() / c.back() : 1;
  showGrown(*this, resultLabel,
            QStringLiteral(
                "<b>Fertig.</b> Material %1 % des Bauraums · Steifigkeit gegenüber gleichmäßiger "
                "Verteilung ×%2%3<br>Ergebnis als neuer Körper eingefügt – den Bauraum ausblenden, um es "
                "zu sehen.")
                .arg(drawing::formatNumber(result.fraction * 100, 1), drawing::formatNumber(gain, 1),
                     result.message.isEmpty() ? QString()
                                              : QStringLiteral("<br>") + result.message.toHtmlEscaped()));
}

}  // namespace tvk::app
