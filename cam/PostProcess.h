// G-code for a three-axis mill in the dialects "linuxcnc" (also any unknown
// dialect text), "grbl" and "fanuc", in the work zero of the set-up.
#pragma once

#include <QString>
#include <QStringList>
#include <TopoDS_Shape.hxx>

#include <vector>

#include "cam/Records.h"

namespace tvk::cam {

// The program of the operations whose toolpaths are ok; toolpath i belongs to
// operation i. The text is UTF-8 safe for "linuxcnc"; for "grbl" and "fanuc"
// every byte lies in 0x20…0x7E or is a line feed.
QString postProcess(const Setup& setup, const std::vector<Operation>& ops, const std::vector<Toolpath>& paths,
                    const TopoDS_Shape& body, const QString& title);

// One comment line: "; text" with `semicolon`, else "(text)" with the text's
// parentheses turned into brackets. Control characters become blanks, so a
// comment never starts a new block.
void appendComment(QStringList& lines, bool semicolon, const QString& text);

// The text in printable ASCII for controls that take nothing else: German
// umlauts and ß spelt out, "⌀" as "D", "–" as "-", "×" as "x", anything else
// above 0x7E as "?".
QString asciiComment(const QString& text);

}  // namespace tvk::cam
