// The updater's pure parts: the list signature (against signatures made by
// Mbed TLS's encoder with keys made here), the DER reader's rules, version
// comparison, reading the release entry, checking a package and the script
// of a portable installation.
#include "app/platform/AppUpdate.h"
#include "tests/app/UpdateSigning.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using namespace tvk::app::appupdate;

// The signature covers these exact bytes, so even a change that leaves the JSON's meaning alone,
// such as a trailing space, must break it.
const QByteArray kList = R"({"programs":[{"name":"Tarvik-Windows","version":"2.1.0"}]})";

// Takes int values because a braced list of char would reject constants such as 0x81 as narrowing
// where char is signed.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out += char(v);
  return out;
}

// Each rejected row changes one input of a valid triple of list, signature and key, so the failure
// can be traced to that input.
TEST(UpdateSignature, AcceptsOnlyTheSignedListUnderItsKey) {
  const TestSigner signer;
  const TestSigner other;
  // The raw key is 64 bytes, two coordinates of 32 bytes each; the rows with 63 and 65 bytes miss
  // that length by one on either side.
  const QByteArray key = signer.publicKey();
  const QByteArray signature = signer.signText(kList);
  QByteArray edited = kList;
  edited.replace("2.1.0", "2.1.1");
  QByteArray badChar = signature.trimmed();
  // Apart from the asterisk the signature is intact. Qt's default Base64 decoding skips foreign
  // characters and would still produce the valid signature, so this row demands strict decoding.
  badChar.insert(10, '*');

  struct Case {
    const char* label;
    QByteArray list, signature, key;
    bool valid;
  } const cases[] = {
      {"valid, with its closing line break", kList, signature, key, true},
      {"valid, surrounded by white space", kList, "  \r\n" + signature.trimmed() + " \t\n", key, true},
      {"version edited after signing", edited, signature, key, false},
      {"one byte appended to the list", kList + " ", signature, key, false},
      {"signed with another key", kList, other.signText(kList), key, false},
      {"empty signature", kList, "", key, false},
      {"only white space", kList, " \n", key, false},
      {"character outside Base64", kList, badChar, key, false},
      {"key of 63 bytes", kList, signature, key.left(63), false},
      {"key of 65 bytes", kList, signature, key + 'x', false},
      {"key that is no point of the curve", kList, signature, QByteArray(64, '\x01'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(verifyListSignature(c.list, c.signature, c.key), c.valid) << c.label;

  // An r with its top bit set is written in 33 bytes with a leading zero.
  QByteArray list = kList;
  const QByteArray highR = signer.signDerHighR(list);
  // The DER bytes start with the SEQUENCE tag and its length, then the INTEGER tag and the length
  // of r, so index 3 is that length: one zero byte and 32 bytes of value. Without this check the
  // test could pass on an ordinary r.
  ASSERT_EQ(quint8(highR[3]), 33);
  EXPECT_TRUE(verifyListSignature(list, highR.toBase64(), key));
}

// Calls without a key use the built-in one unless an override is set. The override is shared by
// the whole process, so it must be cleared before the last checks; otherwise they would run under
// the test key, and so would later tests.
TEST(UpdateSignature, EmptyKeyMeansTheBuiltInOne) {
  const TestSigner signer;
  ASSERT_EQ(listSigningKey().size(), 64);
  // Must come before the override is set: it shows that the test signer isn't accepted by default.
  EXPECT_FALSE(verifyListSignature(kList, signer.signText(kList)));
  setListKeyOverride(signer.publicKey());
  EXPECT_TRUE(verifyListSignature(kList, signer.signText(kList)));
  setListKeyOverride({});
  EXPECT_NE(listSigningKey(), signer.publicKey());
  // A list signed by the maker with openssl ("openssl dgst -sha256 -sign"),
  // as the README tells: the built-in key is the public half of that key.
  const QByteArray signedByMaker = "MEYCIQDkzAjkVVJ/U1R0rlfte3JAKOn6Q1ML4kzr3O7Nf5eM+gIhALlJ/q/UULXmfByY8MXgO3PAyfTG27dgKAa8Ie/NqX1Q";
  EXPECT_TRUE(verifyListSignature(R"({"programs":[]})", signedByMaker));
  // The same signature over a list with one more character, which shows that the line above didn't
  // pass for any content.
  EXPECT_FALSE(verifyListSignature(R"({"programs":[1]})", signedByMaker));
}

// One row for each rule of the reader; the valid rows show what passes.
TEST(UpdateSignature, DerReaderRules) {
  const QByteArray r(32, '\x11');
  const QByteArray s(32, '\x22');
  // Tag, length and 32 bytes of value make 34 bytes, so both integers together are 68, the length
  // the rows below write or deliberately miss.
  const QByteArray intR = bytes({0x02, 32}) + r;
  const QByteArray intS = bytes({0x02, 32}) + s;
  // Writes the length in one byte, which DER allows up to 127; the longest content here is 71
  // bytes.
  const auto seq = [](const QByteArray& content) -> QByteArray { return bytes({0x30, int(content.size())}) + content; };
  // The first byte has its top bit set. As a DER integer this value is negative unless a zero byte
  // precedes it, so it serves both the valid 33-byte row and the rejected negative one.
  const QByteArray high = QByteArray(1, '\x91') + QByteArray(31, '\x33');

  // The accepted result is 64 bytes, r then s, each padded on the left or freed of its leading
  // zero to fill 32. The size limits follow from the format: two one-byte integers give 2 + 3 + 3
  // = 8 bytes, two of 33 bytes give 2 + 35 + 35 = 72.
  struct Case {
    const char* label;
    QByteArray der;
    QByteArray raw;  // empty: rejected
  } const cases[] = {
      {"plain", seq(intR + intS), r + s},
      {"33-byte r with leading zero", seq(bytes({0x02, 33, 0x00}) + high + intS), high + s},
      {"short integers are padded", seq(bytes({0x02, 1, 0x05, 0x02, 1, 0x07})),
       QByteArray(31, '\0') + '\x05' + QByteArray(31, '\0') + '\x07'},
      {"shorter than 8 bytes", bytes({0x30, 5, 0x02, 1, 0x05, 0x02, 0}), {}},
      {"longer than 72 bytes", seq(bytes({0x02, 33, 0x00}) + high + bytes({0x02, 33, 0x00}) + high + "x"), {}},
      {"not a SEQUENCE", bytes({0x31, 68}) + intR + intS, {}},
      {"length byte not the rest", bytes({0x30, 67}) + intR + intS, {}},
      {"two-byte length form", bytes({0x30, 0x81, 68}) + intR + intS, {}},
      {"r not an INTEGER", seq(bytes({0x03, 32}) + r + intS), {}},
      {"r of length 0", seq(bytes({0x02, 0}) + intS), {}},
      {"r of 34 bytes", seq(bytes({0x02, 34, 0x00, 0x00}) + r + bytes({0x02, 1, 0x01})), {}},
      {"r longer than what follows", seq(bytes({0x02, 40}) + r), {}},
      {"negative r", seq(bytes({0x02, 32}) + high + intS), {}},
      {"33-byte r without leading zero", seq(bytes({0x02, 33, 0x01}) + r + intS), {}},
      {"s missing", seq(intR), {}},
      {"a byte after s", seq(intR + intS + bytes({0x00})), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(derToRawSignature(c.der), c.raw) << c.label;

  // A DER rule broken in an otherwise valid signature fails the whole check.
  const TestSigner signer;
  QByteArray twoByteLength = signer.signDer(kList);
  // Inserting 0x81 after the tag turns the length into the two-byte form with the same value. A
  // lenient reader would still find the same r and s, but DER requires the shortest form.
  twoByteLength.insert(1, '\x81');
  EXPECT_FALSE(verifyListSignature(kList, twoByteLength.toBase64(), signer.publicKey()));
}

TEST(UpdateVersion, ComparesNumericSegments) {
  // Segments compare as numbers: 1.10.0 beats 1.9.3 because 10 is greater than 9, although as text
  // it would lose, and 1.05 equals 1.5. The 24-digit segment exceeds 64 bits, so converting
  // segments to a built-in integer wouldn't pass.
  struct Case {
    const char *candidate, *installed;
    bool newer;
  } const cases[] = {
      {"1.10.0", "1.9.3", true},
      {"1.9.3", "1.10.0", false},
      {"2.0", "1.99.99", true},
      {"1.4.0", "1.4", true},  // the longer wins when the common part is equal
      {"1.4", "1.4.0", false},
      {"1.4", "1.4", false},
      {"1.05", "1.5", false},
      {"1.5-beta", "1.4.9", true},  // what follows the numbers is ignored
      {"1.5-beta", "1.5", false},
      {"123456789012345678901234.0", "9.9", true},  // no overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(isNewerVersion(c.candidate, c.installed), c.newer) << c.candidate << " vs " << c.installed;
}

// Puts a Linux entry with the higher version 9.0 in front, so a reader that takes the first or the
// newest entry instead of matching the name fails. The inserted text may hold several entries
// separated by commas.
QByteArray listWith(const QString& entry) {
  return QStringLiteral(R"({"programs":[{"name":"Tarvik-Linux","version":"9.0","files":{"exe":{"url":"http://x/a"}}},%1]})")
      .arg(entry)
      .toUtf8();
}

TEST(UpdateEntry, ReadsTheEntryOfThisPlatformAndInstallKind) {
  // Upper case on purpose: the expected value is in lower case, the form in which Qt writes a hash
  // as hex.
  const QString sha(64, u'A');
  // The file name is built from the version and the kind of installation, not from the address.
  // That is why a version with a slash, a quote or 33 characters makes the whole entry unusable. A
  // size may be a number or a string of digits; anything unreadable or negative becomes 0, which
  // means not given.
  struct Case {
    const char* label;
    QString entry;
    bool portable;
    Release expected;  // empty version: no usable entry
  } const cases[] = {
      {"installer", QStringLiteral(R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"https://h/s.exe","sha256":"%1","size":1234}}})").arg(sha),
       false, {"2.0", "https://h/s.exe", sha.toLower(), "Tarvik-2.0-Setup.exe", 1234}},
      {"portable takes zip", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"https://h/s.exe"},"zip":{"url":"https://h/p.zip","size":"77"}}})",
       true, {"2.0", "https://h/p.zip", "", "Tarvik-2.0-portabel.zip", 77}},
      {"portable without zip", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"https://h/s.exe"}}})",
       true, {}},
      {"archive_url before url", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"https://h/u","archive_url":"https://h/a"}}})",
       false, {"2.0", "https://h/a", "", "Tarvik-2.0-Setup.exe", 0}},
      {"archive_url not a string", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"https://h/u","archive_url":5}}})",
       false, {"2.0", "https://h/u", "", "Tarvik-2.0-Setup.exe", 0}},
      {"size unreadable", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"http://h/u","size":"viel"}}})",
       false, {"2.0", "http://h/u", "", "Tarvik-2.0-Setup.exe", 0}},
      {"negative size", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"http://h/u","size":-5}}})",
       false, {"2.0", "http://h/u", "", "Tarvik-2.0-Setup.exe", 0}},
      {"version climbing out of the folder", R"({"name":"Tarvik-Windows","version":"1.5/../x","files":{"exe":{"url":"https://h/u"}}})",
       false, {}},
      {"version with a quote", R"({"name":"Tarvik-Windows","version":"1.5'x","files":{"exe":{"url":"https://h/u"}}})",
       false, {}},
      {"version not starting with a digit", R"({"name":"Tarvik-Windows","version":"v1.5","files":{"exe":{"url":"https://h/u"}}})",
       false, {}},
      {"version of 33 characters", R"({"name":"Tarvik-Windows","version":"1.000000000000000000000000000000x","files":{"exe":{"url":"https://h/u"}}})",
       false, {}},
      {"address of a local file", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"url":"file:///C:/x.exe"}}})",
       false, {}},
      {"no address", R"({"name":"Tarvik-Windows","version":"2.0","files":{"exe":{"sha256":"ab"}}})", false, {}},
      {"only the first entry counts", R"({"name":"Tarvik-Windows","version":"2.0","files":{}},{"name":"Tarvik-Windows","version":"3.0","files":{"exe":{"url":"https://h/u"}}})",
       false, {}},
  };
  for (const Case& c : cases) {
    const Release got = readRelease(listWith(c.entry), c.portable);
    EXPECT_EQ(got.version, c.expected.version) << c.label;
    // Without a usable entry the version is empty, and callers can tell by that alone, so the
    // other fields aren't compared.
    if (c.expected.version.isEmpty()) continue;
    EXPECT_EQ(got.url, c.expected.url) << c.label;
    EXPECT_EQ(got.sha256, c.expected.sha256) << c.label;
    EXPECT_EQ(got.fileName, c.expected.fileName) << c.label;
    EXPECT_EQ(got.size, c.expected.size) << c.label;
  }
  EXPECT_TRUE(readRelease("kein JSON", false).version.isEmpty());
  // Valid JSON, but with an array at the top instead of an object; it gives the same empty result
  // as text that is no JSON.
  EXPECT_TRUE(readRelease("[1,2]", false).version.isEmpty());
}

TEST(UpdateDownload, VerifiesSizeAndChecksum) {
  const TempDir dir;
  // 16 bytes long, the number that the message for a wrong size reports below.
  const QByteArray package = "MZ package bytes";
  const QString path = dir.write(QStringLiteral("p.exe"), package);
  const QString sha = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
  // Each rejected row has one fault, so the expected reason is unambiguous: the row with the other
  // size carries the right checksum, and the one with the other checksum gives no size. Size 0
  // skips the size check, while a missing checksum is refused.
  struct Case {
    const char* label;
    QString path;
    QString sha256;
    qint64 size;
    // Shown to the user as it stands; empty means that the package passed.
    QString reason;
  } const cases[] = {
      {"matching", path, sha, package.size(), {}},
      {"size not given", path, sha, 0, {}},
      {"missing file", dir.file(QStringLiteral("fehlt.exe")), sha, 0, QStringLiteral("Die Datei fehlt.")},
      {"other size", path, sha, 99, QStringLiteral("Die Größe stimmt nicht (16 statt 99 Bytes).")},
      {"other checksum", path, QString(64, u'0'), 0, QStringLiteral("Die Prüfsumme (SHA-256) stimmt nicht.")},
      {"checksum of 63 characters", path, sha.left(63), 0,
       QStringLiteral("Die Versionsliste enthält keine gültige Prüfsumme (SHA-256).")},
      {"no checksum", path, {}, 0, QStringLiteral("Die Versionsliste enthält keine gültige Prüfsumme (SHA-256).")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(verifyDownload(c.path, Release{"2.0", "http://h/p", c.sha256, "p.exe", c.size}), c.reason) << c.label;
}

TEST(UpdateScript, QuotesForPowerShell) {
  // A null string still gives a pair of quotes, so the script keeps an argument in that place.
  EXPECT_EQ(psQuote(QString()), QStringLiteral("''"));
  // Inside single quotes PowerShell takes text literally, so just the quote is doubled and the
  // backslashes and brackets stay. Cmdlets that expand brackets as wildcards need LiteralPath for
  // such a path.
  EXPECT_EQ(psQuote(QStringLiteral("C:\\O'Brien [1]\\x")), QStringLiteral("'C:\\O''Brien [1]\\x'"));
  // PowerShell ends a single-quoted string at typographic quotes as well.
  EXPECT_EQ(psQuote(QStringLiteral("a\u2019b\u2018c")), QStringLiteral("'a\u2019\u2019b\u2018\u2018c'"));
}

// Compares the whole script character by character, so a change to it has to be made here too. The
// target contains an apostrophe to show that paths pass through the quoting.
TEST(UpdateScript, GoldenText) {
  const QString script =
      updateScript(4711, QStringLiteral("/u/update/entpackt"), QStringLiteral("/u/update/Tarvik-2.0-portabel.zip"),
                   QStringLiteral("/p/O'Brien/Tarvik"));
  // The script waits up to 120 seconds for the old process and, if it is still running, starts the
  // program again without touching a file. Each file is noted in $copied before it is overwritten,
  // so a copy that breaks off halfway is undone too: a pair with a backup is copied back, one with
  // $null was new and is deleted. The comma before @( keeps each pair as one element; += would
  // otherwise flatten it. The Stop preference turns cmdlet errors into exceptions that reach the
  // catch block.
  QString golden = QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
$unpacked = '/u/update/entpackt'
$package = '/u/update/Tarvik-2.0-portabel.zip'
$target = '/p/O''Brien/Tarvik'
$backup = $unpacked + '-sicherung'
$program = [System.IO.Path]::Combine($target, 'Tarvik.exe')
try { Wait-Process -Id 4711 -Timeout 120 } catch {}
if (Get-Process -Id 4711 -ErrorAction SilentlyContinue) { Start-Process -FilePath $program; exit 1 }
$copied = @()
try {
  Remove-Item -Recurse -Force -LiteralPath $unpacked, $backup -ErrorAction SilentlyContinue
  Add-Type -AssemblyName System.IO.Compression.FileSystem
  [System.IO.Compression.ZipFile]::ExtractToDirectory($package, $unpacked)
  $source = [System.IO.Path]::Combine($unpacked, 'Tarvik')
  if (-not [System.IO.File]::Exists([System.IO.Path]::Combine($source, 'Tarvik.exe'))) { throw 'Tarvik\Tarvik.exe fehlt im Archiv.' }
  $root = [System.IO.Path]::GetFullPath($source).TrimEnd('\')
  foreach ($file in Get-ChildItem -LiteralPath $source -Recurse -File -Force) {
    $relative = $file.FullName.Substring($root.Length).TrimStart('\')
    $destination = [System.IO.Path]::Combine($target, $relative)
    $saved = [System.IO.Path]::Combine($backup, $relative)
    [System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($destination)) | Out-Null
    if ([System.IO.File]::Exists($destination)) {
      [System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($saved)) | Out-Null
      [System.IO.File]::Copy($destination, $saved, $true)
      $copied += ,@($destination, $saved)
    } else {
      $copied += ,@($destination, $null)
    }
    [System.IO.File]::Copy($file.FullName, $destination, $true)
  }
} catch {
  [array]::Reverse($copied)
  foreach ($entry in $copied) {
    try {
      if ($entry[1]) { [System.IO.File]::Copy($entry[1], $entry[0], $true) } else { [System.IO.File]::Delete($entry[0]) }
    } catch {}
  }
  Start-Process -FilePath $program
  exit 1
}
Remove-Item -Recurse -Force -LiteralPath $unpacked, $backup, $package -ErrorAction SilentlyContinue
Start-Process -FilePath $program
)ps");
  // Line breaks in a raw string are single line feeds, whereas the script is written with Windows
  // line ends.
  golden.replace(u'\n', QStringLiteral("\r\n"));
  EXPECT_EQ(script, golden);
  // A percent sign in a path is not taken for a place holder.
  EXPECT_TRUE(updateScript(1, QStringLiteral("/a%2b"), QStringLiteral("/c"), QStringLiteral("/d"))
                  .contains(QStringLiteral("$unpacked = '/a%2b'")));
}

}  // namespace
}  // namespace tvk::test
