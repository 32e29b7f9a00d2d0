// The dialog "Form- und Lagetoleranz" of a GD&T frame.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "app/drawings/DrawingWindow.h"
#include "app/shell/TvkDialog.h"
#include "app/theme/Theme.h"
#include "drawing/Gdt.h"

namespace tvk::app {

namespace {

constexpr int kCharacteristics = 14;

// The characteristic's symbol drawn large and shown at half size, so that
// it stays sharp on screens with twice the pixel density.
QIcon characteristicIcon(unsigned index) {
  QPixmap pixmap(56, 56);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(Theme::instance().text, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const std::vector<drawing::P2>& stroke : drawing::gdtSymbolStrokes(index, {28, 28}, 56)) {
    QPolygonF points;
    for (const drawing::P2& p : stroke) points << QPointF(p.x, 56 - p.y);
    painter.drawPolyline(points);
  }
  painter.end();
  return QIcon(pixmap);
}

// The modifiers of the tolerance zone; the stored one current.
QComboBox* modifierCombo(const QString& stored) {
  auto* modifier = new QComboBox;
  const std::pair<const char*, const char*> modifiers[] = {
      {"–", ""},
      {"Ⓜ Maximum-Material-Bedingung", "M"},
      {"Ⓛ Minimum-Material-Bedingung", "L"},
      {"Ⓔ Hüllbedingung", "E"},
      {"Ⓟ projizierte Toleranzzone", "P"},
      {"CZ gemeinsame Toleranzzone", "CZ"},
  };
  for (const auto& [text, data] : modifiers)
    modifier->addItem(QString::fromUtf8(text), QString::fromUtf8(data));
  const int current = modifier->findData(stored, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  modifier->setCurrentIndex(current < 0 ? 0 : current);
  return modifier;
}

// The datums typed as "a; b|c": each part trimmed and in upper case.
QStringList datumLetters(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,;| ]+"));
  QStringList letters;
  for (const QString& part : text.split(separators, Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty()) letters << part.trimmed().toUpper();
  return letters;
}

// The datum letters the sheet's datum triangles carry, in order.
QStringList sheetDatums(const drawing::Sheet& sheet) {
  QStringList letters;
  for (const drawing::Note& note : sheet.notes)
    if (note.kind == drawing::NoteDatum && !note.text.trimmed().isEmpty())
      letters << note.text.trimmed().toUpper();
  letters.removeDuplicates();
  letters.sort();
  return letters;
}

}  // namespace

bool DrawingWindow::gdtDialog(drawing::Note& note) {
  // A frame refers to datums the sheet shows; a letter made up here would
  // name an element nobody marked.
  const QStringList known = sheetDatums(currentSheet());
  TvkDialog dialog(QStringLiteral("Form- und Lagetoleranz"), QStringLiteral("gdt"), this);
  auto* form = new QFormLayout(dialog.body);

  auto* characteristic = new QComboBox;
  characteristic->setIconSize(QSize(28, 28));
  for (int i = 0; i < kCharacteristics; ++i)
    characteristic->addItem(characteristicIcon(unsigned(i)), drawing::gdtName(unsigned(i)), i);
  characteristic->setCurrentIndex(std::clamp(note.symbol, 0, kCharacteristics - 1));
  form->addRow(QStringLiteral("Eigenschaft"), characteristic);

  auto* value = new QLineEdit(note.value);
  form->addRow(QStringLiteral("Toleranzwert (mm)"), value);

  auto* dia = new QCheckBox(QStringLiteral("⌀ zylindrische Toleranzzone"));
  dia->setChecked(note.dia);
  form->addRow(dia);

  QComboBox* modifier = modifierCombo(note.modifier);
  form->addRow(QStringLiteral("Zusatz"), modifier);

  auto* datums = new QLineEdit(note.datums.join(QStringLiteral(", ")));
  datums->setPlaceholderText(QStringLiteral("z. B. A, B, C"));
  form->addRow(QStringLiteral("Bezüge"), datums);

  auto* hint = new QLabel;
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  form->addRow(hint);

  // A refusal shows in the warning colour; the next choice of a
  // characteristic puts the plain hint back.
  const auto showHint = [hint](const QString& text, bool refusal) {
    hint->setText(text);
    const QString style = refusal ? QStringLiteral("WarnText") : QStringLiteral("Hint");
    if (hint->objectName() == style) return;
    hint->setObjectName(style);
    hint->style()->unpolish(hint);
    hint->style()->polish(hint);
  };
  const auto follow = [=](int index) {
    const bool needs = drawing::gdtNeedsDatum(unsigned(index));
    datums->setEnabled(needs);
    if (needs && datums->text().trimmed().isEmpty() && !known.isEmpty()) datums->setText(known.first());
    showHint(
        !needs ? QStringLiteral("Formtoleranz: ohne Bezug.")
        : known.isEmpty()
            ? QStringLiteral("Lagetoleranz: braucht einen Bezug – das Blatt hat noch keinen (erst mit "
                             "„Bezug“ an der Zeichnung setzen).")
            : QStringLiteral("Lagetoleranz: Bezüge auf dem Blatt: %1.").arg(known.join(QStringLiteral(", "))),
        false);
    // Position and coaxiality are toleranced in a cylinder as a rule; the
    // user may still switch it off.
    if (index == 9 || index == 10) dia->setChecked(true);
  };
  follow(characteristic->currentIndex());
  connect(characteristic, &QComboBox::currentIndexChanged, &dialog, follow);

  dialog.addButton(QStringLiteral("Abbrechen"), false);
  // The value becomes a row of the inspection plan: only a number is taken.
  // Orientation, location and run-out are toleranced against a datum (ISO
  // 1101): a frame without one states no requirement.
  connect(dialog.addButton(QStringLiteral("Übernehmen"), true), &QPushButton::clicked, &dialog, [&] {
    bool ok = false;
    const double tolerance =
        value->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(tolerance) || tolerance <= 0) {
      showHint(QStringLiteral("Toleranzwert: eine Zahl größer als 0 eingeben, z. B. 0,05"), true);
      value->setFocus();
      value->selectAll();
      return;
    }
    const unsigned index = unsigned(characteristic->currentIndex());
    if (drawing::gdtNeedsDatum(index) && datumLetters(datums->text()).isEmpty()) {
      showHint(
          QStringLiteral("%1 braucht mindestens einen Bezug, z. B. A (mit „Bezug“ an der Zeichnung setzen).")
              .arg(drawing::gdtName(index)),
          true);
      datums->setFocus();
      return;
    }
    // A common datum "A-B" names two of them.
    static const QRegularExpression letters(QStringLiteral("[A-Z]+"));
    QStringList unknown;
    if (drawing::gdtNeedsDatum(index))
      for (const QString& datum : datumLetters(datums->text()))
        for (const QRegularExpressionMatch& letter : letters.globalMatch(datum))
          if (!known.contains(letter.captured()) && !unknown.contains(letter.captured()))
            unknown << letter.captured();
    if (!unknown.isEmpty()) {
      showHint(
          QStringLiteral("Bezug %1 steht nicht auf dem Blatt – erst mit „Bezug“ an der Zeichnung setzen.")
              .arg(unknown.join(QStringLiteral(", "))),
          true);
      datums->setFocus();
      return;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return false;

  const int index = characteristic->currentIndex();
  note.symbol = index;
  note.value = value->text().trimmed().replace(QLatin1Char('.'), QLatin1Char(','));
  note.dia = dia->isChecked();
  note.modifier = modifier->currentData().toString();
  note.datums = drawing::gdtNeedsDatum(unsigned(index)) ? datumLetters(datums->text()) : QStringList();
  return true;
}

}  // namespace tvk::app
