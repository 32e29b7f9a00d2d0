#include "io/NumberRange.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace tvk::io {
namespace {

constexpr qint64 kChunk = 1 << 20;
// No number of a sound file comes near this many characters.
constexpr std::size_t kMaxNumberChars = 1024;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isExponentMark(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

bool isNumberChar(char c) {
  return isDigit(c) || c == '.' || c == '+' || c == '-' || isExponentMark(c);
}

// Whether text is an integer or a real whole: [+-] digits [. digits]
// [E|D [+-] digits], with a digit before or after the point.
bool wholeNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && isExponentMark(text[i])) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// Collects the runs of number characters fed to it and judges each: a run
// that is a number with an exponent must stay finite.
class Numbers {
 public:
  bool inNumber() const { return !token_.empty(); }
  const std::string& token() const { return token_; }

  void add(char c) {
    // Longer runs are judged by their first characters and their length.
    if (token_.size() <= kMaxNumberChars) token_.push_back(c);
  }

  // add for each character of [from, to).
  void add(const char* from, const char* to) {
    if (token_.size() > kMaxNumberChars) return;
    token_.append(from, std::min<std::size_t>(std::size_t(to - from), kMaxNumberChars + 1 - token_.size()));
  }

  void end() {
    if (!token_.empty() && !finite()) sound_ = false;
    token_.clear();
  }

  void forget() { token_.clear(); }

  bool sound() const { return sound_; }

 private:
  bool finite() {
    for (std::size_t i = 1; i + 1 < token_.size(); ++i) {
      if (!isExponentMark(token_[i])) continue;
      if (!isDigit(token_[i - 1]) && token_[i - 1] != '.') continue;
      const std::size_t next = (token_[i + 1] == '+' || token_[i + 1] == '-') ? i + 2 : i + 1;
      if (next >= token_.size() || !isDigit(token_[next])) continue;
      if (token_.size() > kMaxNumberChars) return false;
      token_[i] = 'E';
      return readsFinite(token_);
    }
    return true;
  }

  // Whether the number at the start of text reads as a finite double, as the
  // kernel's parser reads it: in the C locale's notation whatever locale the
  // process runs under (strtod would stop at the point under a German one and
  // let 1.5E400 pass as 1). Text that is no number reads as 0.
  static bool readsFinite(std::string_view text) {
    if (text.starts_with('+')) {
      text.remove_prefix(1);
      if (text.starts_with('-')) return true;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range is either beyond the largest double or below the smallest,
    // which reads as 0: the power of ten of the leading digit tells which.
    if (error == std::errc::result_out_of_range)
      return leadingPowerOfTen(std::string_view(text.data(), std::size_t(end - text.data()))) <= 0;
    return true;
  }

  // For a number [-]digits[.digits][E[+-]digits] that is not zero, n such
  // that it lies in [10^(n-1), 10^n).
  static long long leadingPowerOfTen(std::string_view number) {
    std::size_t i = number.starts_with('-') ? 1 : 0;
    long long power = 0;
    bool point = false;
    bool leading = true;
    for (; i < number.size() && (isDigit(number[i]) || number[i] == '.'); ++i) {
      if (number[i] == '.') {
        point = true;
      } else if (leading && number[i] == '0') {
        if (point) --power;
      } else {
        leading = false;
        if (!point) ++power;
      }
    }
    if (i < number.size() && isExponentMark(number[i])) ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    // The token is short; a longer exponent is beyond range either way.
    long long exponent = 0;
    for (; i < number.size() && isDigit(number[i]); ++i)
      exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
    return power + (negative ? -exponent : exponent);
  }

  std::string token_;
  bool sound_ = true;
};

class StepNumbers {
 public:
  explicit StepNumbers(StepStringEnd end) : end_(end) {}

  // Runs of characters that leave the state as it is (the inside of a
  // string, a comment, a name, the digits of a number, blanks and
  // separators) are passed over in one go; the character that ends a run
  // takes the step of its own.
  void feed(const QByteArray& chunk) {
    const char* at = chunk.constData();
    const char* const end = at + chunk.size();
    const qint64 base = fed_;
    fed_ += chunk.size();
    while (at < end) {
      const char* const from = at;
      switch (state_) {
        case State::Comment:
          while (at < end && *at != '/') ++at;
          break;
        case State::String:
          while (at < end && *at != '\'') ++at;
          break;
        case State::Word:
          while (at < end && (isLetter(*at) || isDigit(*at))) ++at;
          break;
        case State::Plain:
          if (numbers_.inNumber()) {
            while (at < end && isNumberChar(*at)) ++at;
            numbers_.add(from, at);
          } else {
            while (at < end && inert(*at)) ++at;
          }
          break;
        case State::QuoteInString:
          break;
      }
      if (at > from) previous_ = at[-1];
      if (at == end) break;
      offset_ = base + (at - chunk.constData());
      step(*at++);
    }
  }

  bool finish() {
    numbers_.end();
    return numbers_.sound();
  }

  // Where the first number that is none whole ends, and its text; -1 when
  // there is none. A number runs to a separator: "0x" and "1.5.2" are none.
  qint64 malformedAt() const { return malformedAt_; }
  const std::string& malformed() const { return malformed_; }

 private:
  enum class State { Plain, Word, String, QuoteInString, Comment };

  // Outside a number, what neither opens a string, a comment, a name nor a
  // number.
  static bool inert(char c) { return c != '\'' && c != '*' && !isLetter(c) && !isNumberChar(c); }

  void step(char c) {
    switch (state_) {
      case State::Comment:
        if (previous_ == '*' && c == '/') state_ = State::Plain;
        previous_ = c;
        return;
      case State::String:
        if (c == '\'') state_ = State::QuoteInString;
        previous_ = c;
        return;
      case State::QuoteInString:
        if (end_ == StepStringEnd::Standard) {
          // A doubled quote stays inside; anything else follows the string.
          if (c == '\'') {
            state_ = State::String;
            previous_ = c;
            return;
          }
          state_ = State::Plain;
          break;
        }
        if (c == ' ' || c == '\r' || c == '\n' || c == '"') {
          previous_ = c;
          return;
        }
        if (c == ',' || c == ')') {
          state_ = State::Plain;
          break;
        }
        state_ = c == '\'' ? State::QuoteInString : State::String;
        previous_ = c;
        return;
      case State::Word:
        if (isLetter(c) || isDigit(c)) {
          previous_ = c;
          return;
        }
        state_ = State::Plain;
        break;
      case State::Plain:
        break;
    }
    plain(c);
    previous_ = c;
  }

  void plain(char c) {
    // An exponent mark continues a number; any other letter starts a name
    // (an entity's type, an enumeration's value), whose digits are no number.
    if (numbers_.inNumber() && isNumberChar(c)) {
      numbers_.add(c);
      return;
    }
    judge(c);
    numbers_.end();
    if (c == '\'') {
      state_ = State::String;
    } else if (c == '*' && previous_ == '/') {
      state_ = State::Comment;
    } else if (isLetter(c)) {
      state_ = State::Word;
    } else if (isNumberChar(c)) {
      // What follows a name without a blank ("ISO-10303-21") is part of it.
      afterName_ = isLetter(previous_) || isDigit(previous_);
      numbers_.add(c);
    }
  }

  // A run of number characters that holds a digit is a number, which must
  // be whole and end at a separator, not at a letter. Runs without a digit
  // are the points around an enumeration's value.
  void judge(char next) {
    if (!numbers_.inNumber() || afterName_ || malformedAt_ >= 0) return;
    const std::string& token = numbers_.token();
    if (std::none_of(token.begin(), token.end(), isDigit)) return;
    if (token.size() <= kMaxNumberChars && wholeNumber(token) && !isLetter(next)) return;
    malformedAt_ = offset_;
    malformed_ = token.substr(0, 64);
    if (isLetter(next)) malformed_.push_back(next);
  }

  StepStringEnd end_;
  qint64 fed_ = 0;
  qint64 offset_ = 0;  // of the character being stepped over
  qint64 malformedAt_ = -1;
  std::string malformed_;
  bool afterName_ = false;
  State state_ = State::Plain;
  char previous_ = 0;
  Numbers numbers_;
};

// IGES lines are 80 columns; column 73 names the section. The global section
// holds its parameters in columns 1 to 72, the parameter section in 1 to 64
// (65 to 72 point back to the directory entry), and 73 to 80 are the
// sequence number everywhere. Directory entries hold integers only; the start
// and terminate sections are free text.
//
// Besides the range of the numbers, the parameters' form is checked: every
// parameter of the global and parameter sections is empty, a string or a
// number whole. The kernel's parser takes a parameter such as "0x" for none
// and leaves whatever its reader held there in its place, and the transfer
// and healing built on such values can run for ever.
class IgesNumbers {
 public:
  void line(const QByteArray& text) {
    ++lineNo_;
    QByteArray line = text;
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    int columns = int(line.size());
    char section = 0;
    QByteArray entry;
    if (line.size() >= 73) {
      section = line[72];
      columns = section == 'P' ? 64 : 72;
      if (section == 'P') entry = line.mid(64, 8).trimmed();
    }
    if (section == 'S' || section == 'D' || section == 'T') {
      endSection();
      section_ = section;
      return;
    }
    // Parameters run on across the lines of a section; a Hollerith string
    // may, too. Each entry's parameters start on a line of their own.
    if (section != section_ || entry != entry_) {
      endSection();
      section_ = section;
      entry_ = entry;
      if (section == 'G') findDelimiters(line.left(columns));
    }
    for (int i = 0; i < columns; ++i) take(line[i]);
  }

  IgesNumberFault finish() {
    endSection();
    if (!numbers_.sound()) return {IgesNumberFault::OutOfRange, 0, {}};
    if (malformedAt_) return {IgesNumberFault::Malformed, malformedAt_, malformed_};
    return {};
  }

 private:
  // Form is checked where the layout is known.
  bool checksForm() const { return section_ == 'G' || section_ == 'P'; }

  void endSection() {
    endParameter();
    numbers_.end();
    hollerith_ = 0;
    done_ = false;
  }

  // The global section may name other delimiters than comma and semicolon
  // in its first two parameters ("1H#" and so on).
  void findDelimiters(const QByteArray& first) {
    const QByteArray start = first.trimmed();
    if (start.size() >= 3 && (start.startsWith("1H") || start.startsWith("1h"))) {
      parameterEnd_ = start[2];
      const QByteArray rest = start.mid(4);
      if (rest.size() >= 3 && (rest.startsWith("1H") || rest.startsWith("1h"))) recordEnd_ = rest[2];
    }
  }

  void take(char c) {
    if (hollerith_ > 0) {
      if (--hollerith_ == 0) string_ = true;
      return;
    }
    if (done_) return;
    if (c == parameterEnd_ || c == recordEnd_) {
      numbers_.end();
      endParameter();
      // What follows the end of an entry's parameters is no parameter.
      if (c == recordEnd_) done_ = true;
      return;
    }
    // Blanks stand between parameters and, in the kernel's reading, vanish
    // inside them.
    if (c == ' ') {
      numbers_.end();
      return;
    }
    // "nH" starts a string of n characters.
    if ((c == 'H' || c == 'h') && !string_ && !token_.empty() && token_.size() <= 9 &&
        std::all_of(token_.begin(), token_.end(), isDigit)) {
      hollerith_ = std::stoll(token_);
      numbers_.forget();
      token_.clear();
      tokenChars_ = 0;
      if (hollerith_ == 0) string_ = true;
      return;
    }
    // What follows a string up to the delimiter is left to the kernel: some
    // writers count the bytes of a name, some its characters.
    if (string_) return;
    if (token_.size() < kShownChars) token_.push_back(c);
    ++tokenChars_;
    if (isNumberChar(c)) {
      numbers_.add(c);
    } else {
      numbers_.end();
    }
  }

  void endParameter() {
    if (checksForm() && !malformedAt_ && !string_ && !wholeNumber()) {
      malformedAt_ = lineNo_;
      malformed_ = QByteArray::fromStdString(token_);
    }
    token_.clear();
    tokenChars_ = 0;
    string_ = false;
  }

  bool wholeNumber() const {
    return tokenChars_ == 0 || (tokenChars_ <= kShownChars && tvk::io::wholeNumber(token_));
  }

  // No number of a sound file is longer; a longer parameter is shown cut.
  static constexpr std::size_t kShownChars = 64;

  Numbers numbers_;
  char section_ = 0;
  QByteArray entry_;
  qint64 hollerith_ = 0;
  char parameterEnd_ = ',';
  char recordEnd_ = ';';
  std::string token_;
  std::size_t tokenChars_ = 0;
  bool string_ = false;  // the parameter so far is a string
  bool done_ = false;    // the record delimiter was seen
  qint64 lineNo_ = 0;
  qint64 malformedAt_ = 0;
  QByteArray malformed_;
};

}  // namespace

StepNumberCheck checkStepNumbers(const QString& path, StepStringEnd reading) {
  StepNumberCheck check;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return check;
  StepNumbers numbers(reading);
  for (QByteArray chunk = file.read(kChunk); !chunk.isEmpty(); chunk = file.read(kChunk)) numbers.feed(chunk);
  check.finite = numbers.finish();
  if (numbers.malformedAt() < 0) return check;
  check.malformed = QByteArray::fromStdString(numbers.malformed());
  // The line is counted only for the message.
  file.seek(0);
  check.malformedLine = 1;
  for (qint64 left = numbers.malformedAt(); left > 0;) {
    const QByteArray chunk = file.read(std::min(left, kChunk));
    if (chunk.isEmpty()) break;
    check.malformedLine += chunk.count('\n');
    left -= chunk.size();
  }
  return check;
}

bool stepNumbersFinite(const QString& path, StepStringEnd reading) {
  return checkStepNumbers(path, reading).finite;
}

QString numberAsWritten(const QByteArray& text) {
  QString shown;
  for (const char c : text.left(64)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F)
      shown += QLatin1Char(c);
    else
      shown += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
  }
  return shown;
}

bool stepNumbersFinite(const QString& path) {
  return stepNumbersFinite(path, StepStringEnd::Standard) &&
         stepNumbersFinite(path, StepStringEnd::KernelScanner);
}

IgesNumberFault igesNumberFault(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  IgesNumbers numbers;
  // A line with no end in sight is read in pieces; no sound line is this long.
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(kChunk);
    if (line.isEmpty()) break;
    numbers.line(line);
  }
  return numbers.finish();
}

}  // namespace tvk::io
