#include "app/assembly/AssemblyInstructions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <set>
#include <vector>

#include "app/shell/DocumentController.h"
#include "app/shell/LongWorkProgress.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/AtomicFile.h"
#include "io/DocxWriter.h"
#include "model/AssemblySteps.h"
#include "model/Component.h"
#include "model/Document.h"
#include "model/LongWork.h"

namespace tvk::app {

namespace {

// The writer's answer: empty when written, else the reason after the
// common opening.
QString notWritten(const QString& cause) {
  return QStringLiteral("Datei konnte nicht geschrieben werden – ") + cause;
}
constexpr int kImageWidth = 1200;
constexpr int kImageHeight = 860;
constexpr double kDpi = 200;

using Instructions = AssemblyInstructionsContent;

QString stepText(const Instructions& in, std::size_t n) {
  const model::AssemblyStep& step = in.steps[n];
  if (n == 0) return QStringLiteral("Grundteil „%1“ bereitlegen und ausrichten.").arg(step.name);
  return QStringLiteral("„%1“ einsetzen: %2.").arg(step.name, step.texts.join(QStringLiteral(", ")));
}

QString writeDocx(const Instructions& in, const QString& path) {
  using io::DocxBlock;
  std::vector<DocxBlock> blocks;
  const auto add = [&blocks](int kind, const QString& text = {}) {
    DocxBlock block;
    block.kind = kind;
    block.text = text;
    blocks.push_back(block);
    return &blocks.back();
  };
  add(DocxBlock::Paragraph, QStringLiteral("%1 Schritte · %2 verschiedene Teile · erstellt %3 mit Tarvik")
                                .arg(in.steps.size())
                                .arg(in.rows.size())
                                .arg(in.date));
  add(DocxBlock::Heading1, QStringLiteral("Stückliste"));
  DocxBlock* table = add(DocxBlock::Table);
  table->rows.push_back({QStringLiteral("Pos."), QStringLiteral("Menge"), QStringLiteral("Benennung"),
                         QStringLiteral("Werkstoff")});
  for (const model::BomRow& row : in.rows)
    table->rows.push_back(
        {QString::number(row.position), QString::number(row.quantity), row.name, row.material});
  for (std::size_t n = 0; n < in.steps.size(); ++n) {
    add(DocxBlock::PageBreak);
    add(DocxBlock::Heading1, QStringLiteral("Schritt %1: %2").arg(n + 1).arg(in.steps[n].name));
    add(DocxBlock::Paragraph, stepText(in, n));
    DocxBlock* image = add(DocxBlock::Image);
    const QImage picture = n < in.images.size() ? in.images[n] : QImage();
    if (!picture.isNull()) {
      QBuffer png(&image->image);
      png.open(QIODevice::WriteOnly);
      picture.save(&png, "PNG");
      image->pixelWidth = picture.width();
      image->pixelHeight = picture.height();
    }
    image->widthCm = 16;
  }
  QString error;
  return io::saveDocx(path, in.title, blocks, &error) ? QString() : notWritten(error);
}

double px(double mm) {
  return mm * kDpi / 25.4;
}

QFont pdfFont(double mm, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(int(px(mm)));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

QString writePdf(const Instructions& in, const QString& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(int(kDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    writer.setTitle(in.title);
    writer.setCreator(QStringLiteral("Tarvik"));
    QPainter painter;
    if (!painter.begin(&writer))
      return notWritten(QStringLiteral("die PDF-Ausgabe ließ sich nicht beginnen"));
    const QRect area = writer.pageLayout().paintRectPixels(int(kDpi));
    const double W = area.width(), H = area.height();

    painter.setFont(pdfFont(9, true));
    painter.drawText(QPointF(0, px(10)), in.title);
    painter.setFont(pdfFont(3.5, false));
    painter.drawText(QPointF(0, px(17)), QStringLiteral("%1 Schritte · %2 verschiedene Teile · %3")
                                             .arg(in.steps.size())
                                             .arg(in.rows.size())
                                             .arg(in.date));
    const auto heads = [&painter](double y) {
      painter.setFont(pdfFont(3.5, true));
      painter.drawText(QPointF(0, px(y)), QStringLiteral("Pos."));
      painter.drawText(QPointF(px(18), px(y)), QStringLiteral("Menge"));
      painter.drawText(QPointF(px(36), px(y)), QStringLiteral("Benennung"));
      painter.drawText(QPointF(px(140), px(y)), QStringLiteral("Werkstoff"));
      painter.setFont(pdfFont(3.5, false));
    };
    double y = 28;
    heads(y);
    for (const model::BomRow& row : in.rows) {
      y += 6.5;
      // A printed parts list must not lose parts: the rest goes onto further
      // pages under the column heads again.
      if (px(y) > H - px(10)) {
        writer.newPage();
        y = 10;
        heads(y);
        y += 6.5;
      }
      painter.drawText(QPointF(0, px(y)), QString::number(row.position));
      painter.drawText(QPointF(px(18), px(y)), QString::number(row.quantity));
      painter.drawText(QPointF(px(36), px(y)), row.name);
      painter.drawText(QPointF(px(140), px(y)), row.material);
    }

    for (std::size_t n = 0; n < in.steps.size(); ++n) {
      writer.newPage();
      painter.setFont(pdfFont(7, true));
      painter.drawText(
          QPointF(0, px(9)),
          QStringLiteral("Schritt %1 von %2: %3").arg(n + 1).arg(in.steps.size()).arg(in.steps[n].name));
      painter.setFont(pdfFont(4, false));
      painter.drawText(QRectF(0, px(13), W, px(14)), Qt::TextWordWrap, stepText(in, n));
      const QImage picture = n < in.images.size() ? in.images[n] : QImage();
      if (picture.isNull()) continue;
      const QSize fit = picture.size().scaled(QSize(qRound(W), qRound(H - px(32))), Qt::KeepAspectRatio);
      painter.drawImage(QRectF((W - fit.width()) / 2, px(30), fit.width(), fit.height()), picture,
                        QRectF(picture.rect()));
    }
    painter.end();
  }
  QString error;
  return io::writeFileAtomic(path, bytes, &error) ? QString() : notWritten(error);
}

}  // namespace

QString writeAssemblyInstructions(MainWindow* mainWindow, const QString& path) {
  return writeAssemblyInstructions(mainWindow->context(), path);
}

QString writeAssemblyInstructions(WindowContext& context, const QString& path) {
  DocumentController* controller = context.document();
  model::Document& document = controller->document();
  if (document.components.empty()) return QStringLiteral("Montageanleitungen gibt es für Baugruppen");
  Scene* scene = context.scene();
  Viewer* viewer = context.viewer();

  Instructions in;
  in.steps = model::assemblySteps(document);
  in.rows = document.bomRows();
  in.title = QStringLiteral("Montageanleitung ") + controller->title();
  in.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

  const std::map<int, bool> hidden = document.hidden;
  const QJsonObject camera = viewer->cameraToJson();
  std::map<int, int> componentOf;  // body id → component id
  for (const auto& [id, body] : document.finalState.bodies)
    if (id >= model::kComponentBodyBase) componentOf[id] = (id - model::kComponentBodyBase) / 1000;
  const auto restore = [&] {
    document.hidden = hidden;
    scene->markDirty(SceneLayer::Visibility);
    scene->flush();
  };

  {
    // The dialog holds back the user's input while the hidden bodies are
    // those of a step, so nothing edits the document in that state.
    model::LongWorkScope work(longWorkProgress(context.parent()));
    std::set<int> shown;
    for (std::size_t n = 0; n < in.steps.size(); ++n) {
      const int component = in.steps[n].componentId;
      shown.insert(component);
      for (const auto& [body, owner] : componentOf) document.hidden[body] = !shown.count(owner);
      scene->markDirty(SceneLayer::Visibility);
      scene->flush();
      const auto highlight = [&](bool on) {
        for (const auto& [body, owner] : componentOf)
          if (owner == component) scene->highlightBody(body, on);
      };
      highlight(true);
      viewer->setStandardView(V3d_XposYnegZpos, false);
      viewer->fitAll(false);
      // Asked once the step is set up: the progress dialog's turn of the
      // event loop then draws this step, not the one before, so the view is
      // drawn on screen once per step.
      const bool goesOn = model::longWorkGoesOn(QStringLiteral("Montageanleitung wird erstellt …"),
                                                int(100 * n / in.steps.size()));
      if (goesOn) {
        QCoreApplication::processEvents();
        in.images.push_back(viewer->renderImage(kImageWidth, kImageHeight));
      }
      highlight(false);
      if (!goesOn) {
        restore();
        viewer->cameraFromJson(camera, false);
        return QStringLiteral("Montageanleitung abgebrochen");
      }
    }
  }
  restore();
  viewer->fitAll(false);

  return saveAssemblyInstructions(in, path);
}

QString saveAssemblyInstructions(const AssemblyInstructionsContent& content, const QString& path) {
  return path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) ? writeDocx(content, path)
                                                                    : writePdf(content, path);
}

}  // namespace tvk::app
