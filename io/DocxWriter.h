// Simple reports as Office Open XML word-processing documents: a title, then
// headings, paragraphs, tables, PNG images and page breaks on A4 portrait
// pages, with the German style ids of the built-in heading styles.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tvk::io {

struct DocxBlock {
  enum Kind { Heading1 = 0, Heading2 = 1, Paragraph = 2, Table = 3, Image = 4, PageBreak = 5 };
  // One of Kind; other values are left out.
  int kind = Paragraph;
  // Heading or paragraph text; line feeds become line breaks.
  QString text;
  // Table rows; the first is the header row, repeated on every page.
  std::vector<QStringList> rows;
  // PNG file bytes, stored unchanged.
  QByteArray image;
  int pixelWidth = 0;
  int pixelHeight = 0;
  // Display width; the height follows the pixel aspect ratio.
  double widthCm = 15;
};

// The complete .docx file.
QByteArray writeDocx(const QString& title, const std::vector<DocxBlock>& blocks);

// writeDocx through an atomic save; false, with the reason in error when
// given, when the file cannot be written.
bool saveDocx(const QString& path, const QString& title, const std::vector<DocxBlock>& blocks,
              QString* error = nullptr);

// One w:p element: an optional paragraph style, then one run per line of text
// with a break run between lines.
QString docxParagraph(const QString& style, const QString& text);

}  // namespace tvk::io
