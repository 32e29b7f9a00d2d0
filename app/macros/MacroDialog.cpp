#include "app/macros/MacroDialog.h"

#include "app/automation/BatchConvert.h"
#include "app/automation/DocumentBodies.h"
#include "app/dialogs/InitialSize.h"
#include "app/platform/FileDialogs.h"
#include "app/platform/MessageBoxes.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/theme/Theme.h"
#include "io/AtomicFile.h"
#include "io/BoundedRead.h"
#include "io/Export.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "model/macro/Macro.h"
#include "model/macro/MacroLimits.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

const QString kLastMacro = QStringLiteral("macro/last");
const QString kRecord = QStringLiteral("● Aufzeichnen");
const QString kStopRecording = QStringLiteral("■ Aufzeichnung beenden");
const QString kCannotOpen = QStringLiteral("konnte nicht geöffnet werden");

QString helpText() {
  const QStringList items{
      QStringLiteral("parameter NAME = AUSDRUCK"),
      QStringLiteral("feature TYP feld=wert …"),
      QStringLiteral("neu berechnen"),
      QStringLiteral("variante NAME"),
      QStringLiteral("exportiere \"datei.step\""),
      QStringLiteral("speichere \"datei.tvpart\""),
      QStringLiteral("öffne \"datei\""),
      QStringLiteral("meldung \"Text {Parameter}\""),
      QStringLiteral("für i von 1 bis 5 { … }"),
      QStringLiteral("für jede variante { … }"),
      QStringLiteral("# Kommentar"),
  };
  return QStringLiteral("<b>Befehle:</b> ") + items.join(QStringLiteral(" · ")).toHtmlEscaped();
}

// The wait cursor for as long as it lives.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// A path below folder, by its cleaned absolute form and, where the folders
// exist, by their real paths, so that neither "../" nor a link leads out
// unnoticed.
bool insideFolder(const QString& path, const QString& folder) {
  const auto below = [](const QString& file, const QString& dir) {
    return !dir.isEmpty() && (file.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')));
  };
  const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (!below(file, dir)) return false;
  const QString realDir = QFileInfo(folder).canonicalFilePath();
  const QString realParent = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
  if (realDir.isEmpty() || realParent.isEmpty()) return true;
  return realParent == realDir || below(realParent, realDir);
}

// A name the parameter statement reads back as it stands: the text between
// the keyword's blank and the first "=", trimmed, outside any comment.
bool readableParameterName(const QString& name) {
  return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('=')) &&
         !name.contains(QLatin1Char('#')) && !name.contains(QLatin1Char('\n')) &&
         !name.contains(QLatin1Char('\r'));
}

// The theme's style sheet gives every widget its font; a rule of the
// widget's own is the one that wins over it.
void useMonoFont(QPlainTextEdit* edit, int pixels) {
  const QFont font = Theme::instance().monoFont(pixels);
  edit->setFont(font);
  edit->setStyleSheet(QStringLiteral("QPlainTextEdit { font-family: \"%1\"; font-size: %2px; }")
                          .arg(font.family())
                          .arg(pixels));
}

}  // namespace

QStringList recordedMacroLines(const model::Document& document, int start, int* skipped) {
  QStringList lines;
  int left = 0;
  for (const model::Parameter& p : document.parameters) {
    if (!readableParameterName(p.name)) {
      ++left;
      continue;
    }
    lines.append(QStringLiteral("parameter %1 = %2").arg(p.name, p.expr));
  }
  for (int i = std::max(start, 0); i < int(document.features.size()); ++i) {
    const model::Feature& feature = *document.features[std::size_t(i)];
    if (feature.type != QLatin1String("sketch")) lines.append(model::macroFeatureLine(feature));
  }
  if (skipped) *skipped = left;
  return lines;
}

MacroDialog::MacroDialog(WindowContext* context, QWidget* parent)
    : TvkDialog(QStringLiteral("Makros"), QStringLiteral("macro"), parent), context_(context) {
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  editor_ = new QPlainTextEdit(body);
  useMonoFont(editor_, 11);
  editor_->setPlainText(context_->settings().value(kLastMacro, model::macroExample()).toString());
  layout->addWidget(editor_, 3);
  auto* hint = new QLabel(helpText(), body);
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setTextFormat(Qt::RichText);
  hint->setWordWrap(true);
  layout->addWidget(hint, 0);
  log_ = new QPlainTextEdit(body);
  log_->setReadOnly(true);
  log_->setMaximumHeight(130);
  useMonoFont(log_, 10);
  layout->addWidget(log_, 1);

  const auto keepOpen = [this](QPushButton* button, void (MacroDialog::*action)()) {
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QPushButton::clicked, this, action);
  };
  recordButton_ = addButton(kRecord, false);
  keepOpen(recordButton_, &MacroDialog::toggleRecording);
  keepOpen(addButton(QStringLiteral("Laden …"), false), &MacroDialog::load);
  keepOpen(addButton(QStringLiteral("Speichern …"), false), &MacroDialog::save);
  connect(addButton(QStringLiteral("Ausführen"), true), &QPushButton::clicked, this, &MacroDialog::runEditor);
  setInitialSize(*this, 820, 620);
}

MacroDialog::~MacroDialog() = default;

bool MacroDialog::run(WindowContext* context, const QString& script, const QString& folder,
                      const std::function<void(const QString&)>& log, QString* error) {
  DocumentController* controller = context->document();
  bool allowedOutside = false;
  // Macros come from files of others too: a write outside their folder is
  // the user's to allow, once per run.
  const auto mayWrite = [&](const QString& path, QString* why) {
    if (allowedOutside || insideFolder(path, folder)) return true;
    const int answer = askChoice(
        context->parent(), BoxIcon::Warning, QStringLiteral("Makros"),
        QStringLiteral("Das Makro schreibt außerhalb seines Ordners:\n%1")
            .arg(QDir::toNativeSeparators(path)),
        {},
        {{QStringLiteral("Zulassen"), BoxButton::Accept}, {QStringLiteral("Abbrechen"), BoxButton::Reject}});
    if (answer != 0) {
      *why = QStringLiteral("Ziel außerhalb des Makroordners");
      return false;
    }
    allowedOutside = true;
    return true;
  };

  // Every callback asks the controller for its document at the moment of the
  // call: an open in the run has replaced the one the run started on.
  model::MacroHost host;
  host.exportFile = [&](const QString& path, QString* why) {
    const QList<io::ExportBody> bodies = visibleBodiesInColour(controller->document());
    if (bodies.isEmpty()) {
      *why = QStringLiteral("keine Körper");
      return false;
    }
    return mayWrite(path, why) && io::exportShapes(path, bodies, conversionOptions(), why);
  };
  host.save = [&](const QString& path, QString* why) {
    return mayWrite(path, why) && controller->document().saveDocument(path, why);
  };
  host.open = [&](const QString& path, QString* why) {
    // The changes so far belong to the document they were made on.
    controller->commit(QStringLiteral("Makro"));
    if (context->confirmDiscard() && context->openFile(path)) return true;
    *why = kCannotOpen;
    return false;
  };
  host.currentDocument = [controller] { return &controller->document(); };
  host.log = log;
  host.folder = folder;

  QString message;
  int line = 0;
  const bool ok = model::runMacro(controller->document(), script, &host, &message, &line);
  controller->commit(QStringLiteral("Makro"));
  if (!ok && error) *error = QStringLiteral("Zeile %1: %2").arg(line).arg(message);
  return ok;
}

QString MacroDialog::macroFolder() const {
  if (!filePath_.isEmpty()) return QFileInfo(filePath_).absolutePath();
  return platform::lastDir();
}

void MacroDialog::appendLog(const QString& line) {
  log_->appendPlainText(line);
}

void MacroDialog::runEditor() {
  const QString script = editor_->toPlainText();
  context_->settings().setValue(kLastMacro, script);
  log_->clear();
  QString error;
  bool ok = false;
  // The questions of a run (a write outside the folder, unsaved changes) let
  // the event loop turn; the dialog may be gone when the run returns.
  const QPointer<MacroDialog> self(this);
  {
    const WaitCursor wait;
    ok = run(
        context_, script, macroFolder(),
        [self](const QString& line) {
          if (self) self->appendLog(line);
        },
        &error);
  }
  if (!self) return;
  if (!ok) {
    appendLog(QStringLiteral("✗ ") + error);
    return;
  }
  // A run whose rebuild leaves features failing has not quite succeeded.
  const QString warning = model::failingFeaturesWarning(context_->document()->document());
  appendLog(warning.isEmpty() ? QStringLiteral("✓ Fertig") : warning);
}

void MacroDialog::toggleRecording() {
  const model::Document& document = context_->document()->document();
  if (!recording_) {
    recording_ = true;
    recordingStart_ = int(document.features.size());
    recordButton_->setText(kStopRecording);
    appendLog(QStringLiteral("Aufzeichnung läuft – Features im Hauptfenster anlegen, dann hier beenden."));
    setModal(false);
    hide();
    show();
    return;
  }
  recording_ = false;
  recordButton_->setText(kRecord);
  int skipped = 0;
  const QStringList lines = recordedMacroLines(document, recordingStart_, &skipped);
  editor_->appendPlainText(QStringLiteral("\n# aufgezeichnet ") +
                           QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) +
                           QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
  appendLog(QStringLiteral("%1 Zeilen aufgezeichnet (Skizzen werden nicht übernommen).").arg(lines.size()));
  if (skipped > 0) appendLog(QStringLiteral("%1 Parameter ohne lesbaren Namen ausgelassen").arg(skipped));
}

void MacroDialog::load() {
  const QString path = platform::openFileName(this, QStringLiteral("Makro laden"), platform::lastDir(),
                                              QStringLiteral("Tarvik-Makro (*.tvmacro *.txt)"));
  if (path.isEmpty()) return;
  // The same bound as the command line's macro files.
  QFile file(path);
  QByteArray bytes;
  if (!file.open(QIODevice::ReadOnly) ||
      io::readBounded(file, model::macrolimits::kMaxTextLength, bytes) != io::BoundedRead::Ok) {
    appendLog(QStringLiteral("Makro nicht lesbar: ") + QDir::toNativeSeparators(path));
    return;
  }
  editor_->setPlainText(QString::fromUtf8(bytes));
  filePath_ = path;
}

void MacroDialog::save() {
  const QString proposed =
      filePath_.isEmpty() ? platform::lastDir() + QStringLiteral("/makro.tvmacro") : filePath_;
  const QString path = platform::saveFileName(this, QStringLiteral("Makro speichern"), proposed,
                                              QStringLiteral("Tarvik-Makro (*.tvmacro)"));
  if (path.isEmpty()) return;
  QString cause;
  if (!io::writeFileAtomic(path, editor_->toPlainText().toUtf8(), &cause)) {
    appendLog(QStringLiteral("Nicht gespeichert: ") + cause);
    return;
  }
  filePath_ = path;
  appendLog(QStringLiteral("Gespeichert: ") + QFileInfo(path).fileName());
}

}  // namespace tvk::app
