#include "app/dialogs/ImportInfoDialog.h"

#include "app/dialogs/InitialSize.h"
#include "app/theme/Theme.h"
#include "io/ImportResult.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

constexpr int kPreviewBox = 220;

// Texts from the file and its reader are shown as they are, never as markup.
QLabel* plainLabel(const QString& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setObjectName(QLatin1String(objectName));
  return label;
}

}  // namespace

ImportInfoDialog::ImportInfoDialog(const io::ImportResult& result, const QString& path, QWidget* parent)
    : TvkDialog(result.format.isEmpty() ? QStringLiteral("Import") : result.format, QStringLiteral("warning"),
                parent) {
  auto* row = new QHBoxLayout(body);
  // The image format is told by the bytes; ones that do not decode are left out silently.
  const QImage preview = result.preview.isEmpty() ? QImage() : QImage::fromData(result.preview);
  if (!preview.isNull()) {
    auto* image = new QLabel(body);
    image->setPixmap(QPixmap::fromImage(
        preview.scaled(kPreviewBox, kPreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    image->setStyleSheet(
        QStringLiteral("border:1px solid %1; border-radius:6px; padding:4px; background:%2;")
            .arg(Theme::instance().lineBright.name().toUpper(), Theme::instance().bg1.name().toUpper()));
    row->addWidget(image, 0, Qt::AlignTop);
  }
  auto* column = new QVBoxLayout;
  column->addWidget(plainLabel(QFileInfo(path).fileName(), "PanelHeading", body));
  QLabel* error = plainLabel(result.error, "WarnText", body);
  error->setWordWrap(true);
  column->addWidget(error);
  if (!result.details.isEmpty()) {
    QLabel* details = plainLabel(result.details.join(QLatin1Char('\n')), "Hint", body);
    details->setWordWrap(true);
    column->addWidget(details);
  }
  column->addStretch();
  row->addLayout(column, 1);

  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  setInitialSize(*this, 720, 320);
}

}  // namespace tvk::app
