// The annotation overlay's paint after a frame of the view: 200 annotations
// (notes, dimensions, tolerances, roughness signs) and 100 comments into a
// 1600 × 980 image, beside the bare work of the same paint: projecting the
// same points with the camera and drawing the same label texts.
#include "WidgetBenchmarks.h"
#include "app/theme/Theme.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/ModelPointJson.h"
#include "model/Document.h"

#include <Graphic3d_Camera.hxx>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QWidget>

#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 980;

Handle(Graphic3d_Camera) camera() {
  Handle(Graphic3d_Camera) c = new Graphic3d_Camera();
  c->SetProjectionType(Graphic3d_Camera::Projection_Perspective);
  c->SetEye(gp_Pnt(300, -400, 350));
  c->SetCenter(gp_Pnt(0, 0, 0));
  c->SetUp(gp_Dir(0, 0, 1));
  c->SetAspect(double(kWidth) / kHeight);
  c->SetZRange(10, 5000);
  return c;
}

// A part of 200 × 120 × 60 mm with its review data spread over it.
void fillReviewed(tvk::model::Document& document) {
  const char* kinds[] = {"note", "dim", "gdt", "surface"};
  const char* texts[] = {"Gehärtet 58 HRC", "", "⏥ 0,05 A", "√ Ra 1,6"};
  for (int i = 0; i < 200; ++i) {
    const double x = -100 + (i * 37) % 200, y = -60 + (i * 23) % 120, z = (i * 11) % 60;
    QJsonObject record{
        {"id", i + 1},
        {"kind", kinds[i % 4]},
        {"p", tvk::app::pointToJson(gp_Pnt(x, y, z))},
        {"text", i % 4 == 1 ? QStringLiteral("%1,00 mm").arg(20 + i % 50) : QString::fromUtf8(texts[i % 4])}};
    if (i % 4 == 1) record.insert("q", tvk::app::pointToJson(gp_Pnt(x + 20 + i % 50, y, z)));
    document.pmi.append(record);
  }
  for (int i = 0; i < 100; ++i) {
    document.comments.append(QJsonObject{
        {"id", 300 + i},
        {"status", i % 3 == 0 ? "erledigt" : "offen"},
        {"p", tvk::app::pointToJson(gp_Pnt(-90 + (i * 29) % 180, -50 + (i * 17) % 100, 60))},
        {"text", QStringLiteral("Anmerkung %1: Bohrbild mit Gegenstück abgleichen, Maß prüfen").arg(i + 1)}});
  }
}

QFont overlayFont() {
  QFont font;
  font.setPixelSize(12);
  return font;
}

void BM_OverlayPaint(benchmark::State& state) {
  tvk::model::Document document;
  fillReviewed(document);
  const Handle(Graphic3d_Camera) cam = camera();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    // What the widget reads at every paint, then the paint itself.
    const QSettings settings;
    tvk::app::AnnotationOverlay::Look look;
    look.annotations = settings.value(QStringLiteral("pmi/visible"), true).toBool();
    look.comments = settings.value(QStringLiteral("comments/visible"), true).toBool();
    look.font = overlayFont();
    look.background = tvk::app::Theme::instance().bg0;
    QPainter painter(&image);
    tvk::app::AnnotationOverlay::paint(painter, document, *cam, image.size(), look);
  }
}
BENCHMARK(BM_OverlayPaint)->Unit(benchmark::kMillisecond);

// The widget as the view repaints it: rendered into the image.
void BM_OverlayWidget(benchmark::State& state) {
  tvk::model::Document document;
  fillReviewed(document);
  const Handle(Graphic3d_Camera) cam = camera();
  QWidget view;
  view.resize(kWidth, kHeight);
  auto* overlay = new tvk::app::AnnotationOverlay(
      {[&document]() -> tvk::model::Document& { return const_cast<tvk::model::Document&>(document); },
       {},
       {}},
      [&cam] { return cam; }, &view);
  overlay->setGeometry(view.rect());
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    overlay->render(&image, {}, {}, QWidget::DrawChildren);
  }
}
BENCHMARK(BM_OverlayWidget)->Unit(benchmark::kMillisecond);

// The same points projected and the same labels drawn, nothing else.
void BM_BareProjectAndText(benchmark::State& state) {
  tvk::model::Document document;
  fillReviewed(document);
  const Handle(Graphic3d_Camera) cam = camera();
  struct Label {
    gp_Pnt p;
    QString text;
  };
  std::vector<Label> labels;
  std::vector<gp_Pnt> others;  // the dimensions' second points
  for (const QJsonValue& v : document.pmi) {
    const QJsonObject r = v.toObject();
    labels.push_back({tvk::app::pointFromJson(r.value("p")), r.value("text").toString()});
    if (r.contains("q")) others.push_back(tvk::app::pointFromJson(r.value("q")));
  }
  int number = 0;
  for (const QJsonValue& v : document.comments) {
    const QJsonObject r = v.toObject();
    const gp_Pnt p = tvk::app::pointFromJson(r.value("p"));
    labels.push_back({p, QString::number(++number)});
    if (r.value("status").toString() != QLatin1String("erledigt"))
      labels.push_back({p, r.value("text").toString().left(39) + QChar(0x2026)});
  }
  const QFont font = overlayFont();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    painter.setPen(QColor(255, 210, 90));
    for (const gp_Pnt& q : others) benchmark::DoNotOptimize(cam->Project(q));
    for (const Label& label : labels) {
      const gp_Pnt ndc = cam->Project(label.p);
      painter.drawText(QPointF((ndc.X() + 1) / 2 * kWidth, (1 - ndc.Y()) / 2 * kHeight), label.text);
    }
  }
}
BENCHMARK(BM_BareProjectAndText)->Unit(benchmark::kMillisecond);

// What every benchmark above spends on clearing the image before it paints.
void BM_ClearImage(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ClearImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("XDG_CONFIG_HOME", "/tmp/tarvik-bench-overlay-settings", 1);
  return runWidgetBenchmarks(argc, argv);
}
