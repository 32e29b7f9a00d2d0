#include "app/macros/BatchConvertDialog.h"

#include "app/automation/BatchConvert.h"
#include "app/automation/BatchRun.h"
#include "app/dialogs/InitialSize.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

// Far above any message of the readers and writers (the longest name the
// formats they refuse), so that a line shows whole; a runaway text still
// ends somewhere.
constexpr int kMaxErrorLength = 2000;
constexpr int kLinePadX = 4;
constexpr int kLinePadY = 3;

// A result line's mark stays with the start of its file name: a name wider
// than the list would otherwise move to the next line and leave the mark
// alone above it.
QString markGlued(QString text) {
  if (text.size() > 2 && (text.startsWith(u'✓') || text.startsWith(u'✗')) && text[1] == u' ')
    text[1] = QChar(0x00A0);
  return text;
}

// A line's text broken at word boundaries and, where a word is wider than the
// list (a long file name), inside the word; returns the height it takes.
qreal layOutLine(QTextLayout& layout, int width) {
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(wrap);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// The style's own wrapping measures and paints a line with a word wider than
// the list differently, and cut off what followed the file name (the reason
// of a failure): here one layout does both.
class WrappedLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTextLayout layout(markGlued(index.data().toString()), option.font);
    const int width = lineWidth(option);
    return {width + 2 * kLinePadX, int(std::ceil(layOutLine(layout, width))) + 2 * kLinePadY};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem panel(option);
    initStyleOption(&panel, index);
    const QString text = panel.text;
    panel.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, option.widget);
    QTextLayout layout(markGlued(text), panel.font);
    layOutLine(layout, lineWidth(option));
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    layout.draw(painter, QPointF(option.rect.left() + kLinePadX, option.rect.top() + kLinePadY));
    painter->restore();
  }

 private:
  static int lineWidth(const QStyleOptionViewItem& option) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return std::max(40, width - 2 * kLinePadX);
  }
};

QString shortened(const QString& error) {
  return error.size() <= kMaxErrorLength ? error : error.left(kMaxErrorLength - 1) + u'…';
}

}  // namespace

BatchConvertDialog::BatchConvertDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Stapelumwandlung"), QStringLiteral("batch"), parent) {
  source_ = new QLineEdit(body);
  source_->setPlaceholderText(QStringLiteral("Ordner mit .par, .psm, .asm, .f3d, .x_b, STEP …"));
  target_ = new QLineEdit(body);
  target_->setPlaceholderText(QStringLiteral("Ausgabeordner"));
  subfolders_ = new QCheckBox(QStringLiteral("Unterordner einbeziehen"), body);
  subfolders_->setChecked(true);
  format_ = new QComboBox(body);
  const std::pair<const char*, const char*> formats[] = {
      {"STEP AP242 (.step)", "step"}, {"IGES (.igs)", "igs"},
      {"STL (.stl)", "stl"},          {"3MF für 3D-Druck (.3mf)", "3mf"},
      {"glTF binär (.glb)", "glb"},   {"OBJ (.obj)", "obj"},
      {"BREP (.brep)", "brep"}};
  for (const auto& [text, suffix] : formats)
    format_->addItem(QString::fromUtf8(text), QString::fromUtf8(suffix));
  progress_ = new QProgressBar(body);
  progress_->setValue(0);
  results_ = new QListWidget(body);
  results_->setMinimumHeight(200);
  // A line names a file and what became of it: it wraps rather than being cut.
  results_->setWordWrap(true);
  results_->setItemDelegate(new WrappedLines(results_));
  results_->setTextElideMode(Qt::ElideNone);
  results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* form = new QFormLayout(body);
  form->addRow(QStringLiteral("Quellordner"), folderRow(source_));
  form->addRow(static_cast<QWidget*>(nullptr), subfolders_);
  form->addRow(QStringLiteral("Zielordner"), folderRow(target_));
  form->addRow(QStringLiteral("Zielformat"), format_);
  form->addRow(progress_);
  form->addRow(results_);

  addButton(QStringLiteral("Schließen"), false);
  connect(addButton(QStringLiteral("Umwandeln"), true), &QPushButton::clicked, this,
          &BatchConvertDialog::start);
  setInitialSize(*this, 620, 560);
}

BatchConvertDialog::~BatchConvertDialog() {
  if (run_) run_->stop();
}

void BatchConvertDialog::done(int result) {
  if (run_) run_->stop();
  running_ = false;
  TvkDialog::done(result);
}

QWidget* BatchConvertDialog::folderRow(QLineEdit* edit) {
  auto* row = new QWidget(body);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  edit->setParent(row);
  layout->addWidget(edit, 1);
  auto* choose = new QPushButton(row);
  choose->setIcon(Theme::instance().icon(QStringLiteral("open")));
  choose->setToolTip(QStringLiteral("Ordner wählen"));
  choose->setFixedWidth(34);
  layout->addWidget(choose);
  connect(choose, &QPushButton::clicked, this, [this, edit] {
    const QString start = edit->text().isEmpty() ? QDir::homePath() : edit->text();
    const QString folder = platform::existingDirectory(this, QStringLiteral("Ordner wählen"), start);
    if (!folder.isEmpty()) edit->setText(folder);
  });
  return row;
}

void BatchConvertDialog::addLine(const QString& line) {
  results_->addItem(line);
  results_->scrollToBottom();
}

void BatchConvertDialog::start() {
  if (running_) return;
  const QString source = source_->text().trimmed();
  const QString target = target_->text().trimmed();
  if (source.isEmpty() || !QDir(source).exists() || target.isEmpty()) {
    addLine(QStringLiteral("Quell- und Zielordner angeben."));
    return;
  }
  QDir().mkpath(target);
  const QStringList files = collectBatchFiles(source, subfolders_->isChecked());
  if (files.isEmpty()) {
    addLine(QStringLiteral("Keine passenden Dateien gefunden."));
    return;
  }
  std::vector<BatchItem> items = planBatch(files, source, target, format_->currentData().toString());
  running_ = true;
  progress_->setRange(0, int(items.size()));
  progress_->setValue(0);
  BatchRun* run = BatchRun::start(std::move(items));
  run_ = run;
  // Connected to the dialog: once it is gone, the later results lapse.
  connect(run, &BatchRun::fileConverted, this,
          [this](int index, const QString& relative, const QString& error) {
            addLine(error.isEmpty() ? QStringLiteral("✓ %1").arg(relative)
                                    : QStringLiteral("✗ %1 – %2").arg(relative, shortened(error)));
            progress_->setValue(index + 1);
          });
  connect(run, &BatchRun::finished, this, [this](int converted, int total) {
    addLine(QStringLiteral("Fertig: %1 von %2 Dateien umgewandelt").arg(converted).arg(total));
    running_ = false;
  });
}

}  // namespace tvk::app
