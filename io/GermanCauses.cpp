#include "io/GermanCauses.h"

#include <QByteArray>

#include <cstring>

namespace tvk::io {
namespace {

struct Phrase {
  const char* english;  // a part of the kernel's message, matched in any case
  const char* german;
};

// Messages a user can meet, whatever the failure's type.
const Phrase kMessages[] = {
    {"out of memory", "nicht genug Arbeitsspeicher"},
    {"null determinant", "die Transformation ist entartet (Determinante null)"},
    {"vectorwithnullmagnitude", "ein Vektor hat die Länge null"},
    {"null magnitude", "ein Vektor hat die Länge null"},
    {"division by zero", "Division durch null"},
    {"stack overflow", "zu tief verschachtelte Geometrie (Stapelüberlauf)"},
    {"access violation", "Speicherzugriffsfehler im Geometriekern"},
    {"sigsegv", "Speicherzugriffsfehler im Geometriekern"},
    {"sigbus", "Speicherzugriffsfehler im Geometriekern"},
    {"sigfpe", "Rechenfehler im Geometriekern"},
};

// Failure types, for messages that say nothing better.
const Phrase kTypes[] = {
    {"Standard_OutOfMemory", "nicht genug Arbeitsspeicher"},
    {"gp_VectorWithNullMagnitude", "ein Vektor hat die Länge null"},
    {"Standard_DivideByZero", "Division durch null"},
    {"Standard_Overflow", "Zahlenüberlauf"},
    {"Standard_Underflow", "Zahlenunterlauf"},
    {"Standard_NumericError", "Rechenfehler"},
    {"Standard_ConstructionError", "die Geometrie kann so nicht gebaut werden"},
    {"Standard_DomainError", "Wert außerhalb des gültigen Bereichs"},
    {"Standard_RangeError", "Index außerhalb des gültigen Bereichs"},
    {"Standard_OutOfRange", "Index außerhalb des gültigen Bereichs"},
    {"Standard_DimensionMismatch", "die Größen passen nicht zueinander"},
    {"Standard_NullObject", "ein Geometrieobjekt fehlt"},
    {"Standard_NullValue", "ein Wert ist null"},
    {"Standard_NoSuchObject", "ein Objekt wurde nicht gefunden"},
    {"Standard_NoMoreObject", "keine weiteren Objekte"},
    {"Standard_TypeMismatch", "falscher Geometrietyp"},
    {"Standard_NotImplemented", "vom Geometriekern nicht unterstützt"},
    {"StdFail_NotDone", "der Geometriekern konnte die Operation nicht ausführen"},
    {"Standard_ProgramError", "interner Fehler des Geometriekerns"},
    {"OSD_SIGSEGV", "Speicherzugriffsfehler im Geometriekern"},
    {"OSD_SIGBUS", "Speicherzugriffsfehler im Geometriekern"},
    {"OSD_Exception_ACCESS_VIOLATION", "Speicherzugriffsfehler im Geometriekern"},
    {"OSD_Exception_STACK_OVERFLOW", "zu tief verschachtelte Geometrie (Stapelüberlauf)"},
    {"OSD_SIGFPE", "Rechenfehler im Geometriekern"},
};

// The parts are written in lower case.
bool containsIgnoringCase(const char* text, const char* part) {
  return QByteArray(text).toLower().contains(part);
}

}  // namespace

QString germanJsonError(QJsonParseError::ParseError error) {
  switch (error) {
    case QJsonParseError::NoError:
      return {};
    case QJsonParseError::UnterminatedObject:
      return QStringLiteral("ein Objekt ist nicht abgeschlossen");
    case QJsonParseError::MissingNameSeparator:
      return QStringLiteral("ein Doppelpunkt fehlt");
    case QJsonParseError::UnterminatedArray:
      return QStringLiteral("eine Liste ist nicht abgeschlossen");
    case QJsonParseError::MissingValueSeparator:
      return QStringLiteral("ein Komma fehlt");
    case QJsonParseError::IllegalValue:
      return QStringLiteral("ungültiger Wert");
    case QJsonParseError::TerminationByNumber:
      return QStringLiteral("der Text endet mitten in einer Zahl");
    case QJsonParseError::IllegalNumber:
      return QStringLiteral("ungültige Zahl");
    case QJsonParseError::IllegalEscapeSequence:
      return QStringLiteral("ungültige Escape-Folge");
    case QJsonParseError::IllegalUTF8String:
      return QStringLiteral("ungültiger UTF-8-Text");
    case QJsonParseError::UnterminatedString:
      return QStringLiteral("ein Text ist nicht abgeschlossen");
    case QJsonParseError::MissingObject:
      return QStringLiteral("ein Objekt wurde erwartet");
    case QJsonParseError::DeepNesting:
      return QStringLiteral("zu tief verschachtelt");
    case QJsonParseError::DocumentTooLarge:
      return QStringLiteral("das Dokument ist zu groß");
    case QJsonParseError::GarbageAtEnd:
      return QStringLiteral("überzählige Zeichen am Ende");
  }
  return QStringLiteral("ungültiges JSON");
}

QString germanKernelCause(const char* typeName, const char* message) {
  if (message && *message) {
    for (const Phrase& phrase : kMessages) {
      if (containsIgnoringCase(message, phrase.english)) return QString::fromUtf8(phrase.german);
    }
  }
  if (typeName) {
    for (const Phrase& phrase : kTypes) {
      if (std::strcmp(typeName, phrase.english) == 0) return QString::fromUtf8(phrase.german);
    }
  }
  if (message && *message) return QString::fromLocal8Bit(message);
  return QString::fromLatin1(typeName ? typeName : "Standard_Failure");
}

}  // namespace tvk::io
