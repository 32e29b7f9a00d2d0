#include "io/GermanCauses.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#if !defined(Q_OS_WIN)
#include <sys/stat.h>
#endif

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
    // Picked edges that all continue their faces smoothly (as the edge along a fillet does).
    {"no suitable edges for chamfer or fillet",
     "keine der gewählten Kanten lässt sich verrunden oder fasen (Kanten mit glattem Übergang?)"},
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

struct SystemCause {
  int error;
  const char* german;
};

// The failures of file operations a user can meet, worded to follow a colon.
const SystemCause kSystemCauses[] = {
    {ENOENT, "die Datei oder der Ordner existiert nicht"},
    {ENOTDIR, "ein Teil des Pfads ist kein Ordner"},
    {EISDIR, "das ist ein Ordner, keine Datei"},
    {EACCES, "keine Berechtigung"},
    {EPERM, "der Vorgang ist nicht erlaubt"},
    {EROFS, "das Dateisystem ist schreibgeschützt"},
    {ENOSPC, "der Datenträger ist voll"},
#ifdef EDQUOT
    {EDQUOT, "der Datenträger ist voll (Speicherkontingent erschöpft)"},
#endif
    {EFBIG, "die Datei überschreitet die erlaubte Dateigröße"},
    {ENAMETOOLONG, "der Dateiname ist zu lang"},
    {EEXIST, "eine Datei dieses Namens existiert bereits"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {EMFILE, "zu viele offene Dateien"},
    {ENFILE, "zu viele offene Dateien im System"},
    {ENOMEM, "nicht genug Arbeitsspeicher"},
    {EXDEV, "Quelle und Ziel liegen auf verschiedenen Dateisystemen"},
    {EBUSY, "die Datei oder das Gerät ist belegt"},
    {ETXTBSY, "die Datei wird gerade ausgeführt"},
    {ELOOP, "zu viele verkettete symbolische Verweise"},
    {ENXIO, "das Gerät ist nicht erreichbar"},
    {ENODEV, "das Gerät ist nicht erreichbar"},
    {ENOTEMPTY, "der Ordner ist nicht leer"},
    {EINVAL, "ungültiger Dateiname oder Vorgang"},
    {EAGAIN, "die Datei ist vorübergehend gesperrt"},
    {EINTR, "der Vorgang wurde unterbrochen"},
    {EPIPE, "der Empfänger hat die Verbindung geschlossen"},
#ifdef ESTALE
    {ESTALE, "die Netzwerkfreigabe ist nicht mehr erreichbar"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "die Zeit für den Zugriff ist abgelaufen"},
#endif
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

QString germanSystemCause(int error) {
  if (error == 0) return {};
  for (const SystemCause& cause : kSystemCauses) {
    if (cause.error == error) return QString::fromUtf8(cause.german);
  }
  return QStringLiteral("Systemfehler %1").arg(error);
}

QString readFailureCause(const QString& path, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EACCES:
    case EPERM:
      break;  // worded by what lies at the path, below
    case 0:
      break;
    default:
      return germanSystemCause(error);
  }
  const QFileInfo file(path);
  if (!file.exists()) return QStringLiteral("die Datei existiert nicht");
  if (file.isDir()) return germanSystemCause(EISDIR);
  if (!file.isReadable()) return QStringLiteral("keine Leseberechtigung für die Datei");
  if (error != 0) return germanSystemCause(error);
  return QStringLiteral("die Datei lässt sich nicht lesen");
}

QString specialFileKind(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return QStringLiteral("ein Ordner");
#if !defined(Q_OS_WIN)
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode)) return {};
  if (S_ISFIFO(status.st_mode)) return QStringLiteral("eine benannte Pipe");
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return QStringLiteral("ein Gerät");
  return QStringLiteral("ein Socket");
#else
  return {};
#endif
}

QString notRegularFileCause(const QString& path) {
  const QString kind = specialFileKind(path);
  if (kind.isEmpty()) return {};
  return QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern %2").arg(QFileInfo(path).fileName(), kind);
}

}  // namespace tvk::io
