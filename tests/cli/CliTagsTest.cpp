// The `corvalen tags` command, run as a program: its output against exiftool's
// reading of the sample photos, its options, exit codes and settings handling.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>

#include "tests/support/QtPrinters.h"

namespace {

// An exitCode of -1 means the program ended without a normal exit; it differs from each code the
// tests expect (0, 1 and 2).
struct TRun {
  int exitCode = -1;
  QString out, err;
};

// Runs the command with a config folder of its own, so that the user's settings
// are never in reach even when the test is run by hand.
TRun RunTags(const QStringList& args, const QString& configHome = QString()) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lives until the function returns, so the folder exists for the whole run of the program and is
  // deleted afterwards.
  QTemporaryDir ownHome;
  env.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? ownHome.path() : configHome);
  // Changes a copy of the environment; the test process keeps its own display variables.
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");  // the command must manage without a display on its own
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(CORVALEN_BINARY_DIR "/corvalen"), QStringList{"tags"} + args);
  p.waitForFinished(120000);
  TRun r;
  // After a crash the exit code has no meaning, so -1 is stored in its place.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

using TTagValues = QMap<QString, QString>;

// photo path -> tag -> value, from the command's output.
QMap<QString, TTagValues> Parse(const QString& out) {
  // A line that starts with '%' and holds a tab is a tag of the photo named last; any other line
  // becomes the current photo. "/p/a.jpg" followed by "%iso%\t100" gives
  // photos["/p/a.jpg"]["%iso%"] = "100". A path with no tag lines after it gets no entry, which is
  // what the contains() checks on the result rely on.
  QMap<QString, TTagValues> photos;
  QString current;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const qsizetype tab = line.indexOf('\t');
    // The first tab ends the tag, so later tabs stay in the value, and a tag with nothing after
    // its tab is stored as an empty text.
    if (line.startsWith('%') && tab > 0)
      photos[current][line.left(tab)] = line.mid(tab + 1);
    else
      current = line;
  }
  return photos;
}

// With an empty name this is the sample folder itself, ending in a slash, as the directory walks
// below use it.
QString Sample(const QString& rel) { return QStringLiteral(CORVALEN_SAMPLES_DIR "/") + rel; }

QStringList CameraPhotos() {
  QStringList photos;
  for (const QString& name : QDir(Sample("cameras")).entryList({"*.jpg"}, QDir::Files, QDir::Name))
    photos << Sample("cameras/" + name);
  // Added by hand because it lies outside the cameras folder.
  photos << Sample("gps/DSCN0010.jpg");
  return photos;
}

// Each test gets a new temporary folder and an empty settings file in it. Tests that need other
// settings overwrite settingsFile before they run the program.
class CliTagsTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString settingsFile;
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    settingsFile = tmp.filePath("settings.conf");
    QFile f(settingsFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // empty: every setting at its default
  }
};

// An undefined value on exiftool's side demands an empty text on ours. Otherwise the two may
// differ by a billionth of exiftool's value, enough for the way a double is printed but not for a
// lost digit: 7.1 against 7.12 fails.
void ExpectSameNumber(const QString& ours, const QJsonValue& theirs, const QString& what) {
  if (theirs.isUndefined()) {
    EXPECT_EQ(ours, "") << what.toStdString();
    return;
  }
  bool ok = false;
  const double v = ours.toDouble(&ok);
  EXPECT_TRUE(ok) << what.toStdString() << " '" << ours.toStdString() << "'";
  EXPECT_NEAR(v, theirs.toDouble(), std::fabs(theirs.toDouble()) * 1e-9) << what.toStdString();
}

TEST_F(CliTagsTest, CameraPhotosAgreeWithExiftool) {
  const QString exiftool = QStandardPaths::findExecutable("exiftool");
  if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  const QStringList photos = CameraPhotos();

  // Both programs get the same path strings, so exiftool's SourceFile can be used directly as the
  // key into our parsed output.
  const TRun ours = RunTags(QStringList{"--settings", settingsFile} + photos);
  ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
  const QMap<QString, TTagValues> values = Parse(ours.out);

  // -n asks for plain numbers, so an exposure arrives as 0.00625 and not as "1/160". The EXIF:
  // prefix on date and ISO keeps out values that exiftool finds in other groups, such as maker
  // notes.
  QProcess et;
  et.start(exiftool, QStringList{"-j", "-n", "-Make", "-Model", "-EXIF:DateTimeOriginal", "-FNumber", "-ExposureTime",
                                 "-EXIF:ISO"} +
                         photos);
  ASSERT_TRUE(et.waitForFinished(120000));
  const QJsonArray theirs = QJsonDocument::fromJson(et.readAllStandardOutput()).array();
  // The loop below walks exiftool's entries, so a photo missing from them would otherwise go
  // unchecked without notice.
  ASSERT_EQ(theirs.size(), photos.size());

  for (const QJsonValue& entry : theirs) {
    const QJsonObject e = entry.toObject();
    const QString photo = e["SourceFile"].toString();
    SCOPED_TRACE(photo.toStdString());
    ASSERT_TRUE(values.contains(photo));
    const TTagValues& v = values[photo];
    // Goes through QVariant because exiftool writes a model made of digits alone as a JSON number,
    // for which QJsonValue::toString() would return an empty text.
    EXPECT_EQ(v["%maker%"], e["Make"].toVariant().toString().trimmed());
    EXPECT_EQ(v["%model%"], e["Model"].toVariant().toString().trimmed());
    const QString taken = e["DateTimeOriginal"].toString();  // YYYY:MM:DD HH:MM:SS
    // "2008:05:30 15:56:01" gives "2008/05/30" from its first ten characters and "15:56:01" from
    // position 11. With no date both sides are empty, as mid() past the end yields an empty text.
    EXPECT_EQ(v["%date%"], taken.isEmpty() ? QString() : taken.left(10).replace(':', '/'));
    EXPECT_EQ(v["%time%"], taken.mid(11));
    ExpectSameNumber(v["%fstop%"], e["FNumber"], "fstop");
    if (e["ExposureTime"].isUndefined()) {
      EXPECT_EQ(v["%exposure%"], "");
    } else {
      // Rounds the reciprocal to the nearest whole number: 0.00625 s gives 160 and "1/160". Above
      // two seconds it falls to 0, as with 4 s, where 0.25 + 0.5 rounds down to 0, and the
      // expected text is then "1/" with no number.
      const double denominator = std::floor(1.0 / e["ExposureTime"].toDouble() + 0.5);
      EXPECT_EQ(v["%exposure%"], denominator == 0 ? QString("1/") : "1/" + QString::number(qint64(denominator)));
    }
    // ISO, focal length, size and position: ValuesAgreeWithExiftoolOnEverySample.
  }
}

// Every sample photo, damaged ones included, in path order.
QStringList EverySample() {
  QStringList photos;
  QDirIterator it(Sample(""), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) photos << it.next();
  // QDirIterator promises no order, so sorting keeps the printed table the same from run to run.
  photos.sort();
  return photos;
}

// exiftool's JSON objects by photo; numbers as it prints them with -n.
QMap<QString, QJsonObject> Exiftool(const QString& exiftool, const QStringList& args, const QStringList& photos) {
  // -G1 puts the group before each name, as in "ExifIFD:ISO", and the lookups in the helpers below
  // depend on those prefixes. -a keeps tags that occur in several groups, so that a helper can
  // choose between them.
  QProcess et;
  et.start(exiftool, QStringList{"-j", "-a", "-G1"} + args + photos);
  EXPECT_TRUE(et.waitForFinished(120000));
  QMap<QString, QJsonObject> objects;
  for (const QJsonValue& entry : QJsonDocument::fromJson(et.readAllStandardOutput()).array())
    objects[entry.toObject()["SourceFile"].toString()] = entry.toObject();
  return objects;
}

// A missing key gives an empty text, which the callers treat as "no value"; a JSON number such as
// 100 becomes "100".
QString Text(const QJsonObject& e, const QString& key) { return e[key].toVariant().toString().trimmed(); }

// Some cameras fill the field with dashes, so a text of nothing but dashes and blanks counts as no
// lens. The copy is needed because remove() changes the string it is called on.
bool NamesALens(const QString& name) { return !name.isEmpty() && !QString(name).remove('-').trimmed().isEmpty(); }

// exiftool's ISO: the EXIF tags, then what it works out from a maker note.
QString TheirISO(const QJsonObject& n) {
  // The order of the keys matters: the first one with a value other than "0" wins, and a zero is
  // passed over as if the tag were missing.
  for (const char* key : {"ExifIFD:ISO", "ExifIFD:RecommendedExposureIndex", "ExifIFD:ISOSpeed"})
    if (!Text(n, key).isEmpty() && Text(n, key) != "0") return Text(n, key);
  if (n.contains("Composite:ISO")) return QString::number(qRound(n["Composite:ISO"].toDouble()));
  // Takes the second of the numbers in the text: "0 200" gives "200", while "0 0" or a single
  // number gives no ISO.
  const QString nikon = Text(n, "Nikon:ISO").section(' ', 1, 1);
  return nikon == "0" ? QString() : nikon;
}

// exiftool's lens: a name wherever it finds one, else a range, as printed.
QString TheirLens(const QJsonObject& p) {
  // The maker goes in front of the model unless the model already begins with it: "Canon" and
  // "EF50mm" give "Canon EF50mm", but "Canon EF50mm" stays as it is.
  const QString make = Text(p, "ExifIFD:LensMake"), model = Text(p, "ExifIFD:LensModel");
  if (NamesALens(model))
    return make.isEmpty() || model.startsWith(make, Qt::CaseInsensitive) ? model : make + ' ' + model;
  // Sources in order of preference; the first that holds more than dashes is taken, so moving a
  // key changes which lens is expected for photos that carry several.
  for (const char* key : {"XMP-aux:Lens", "XMP-exifEX:LensModel", "Canon:LensModel", "Panasonic:LensType",
                          "ExifIFD:LensInfo", "Nikon:Lens", "Composite:Lens"})
    if (NamesALens(Text(p, key))) return Text(p, key);
  return QString();
}

// Lens texts apart from blanks and zero decimals: "7.1 - 21.3 mm" is "7.1-21.3mm".
QString LensKey(QString lens) {
  // The lookahead spares a zero that other digits follow: "100.0 mm" is reduced to "100mm", while
  // "1.05" keeps its decimals.
  static const QRegularExpression zeroDecimal("\\.0(?!\\d)");
  return lens.remove(' ').remove(zeroDecimal);
}

// A camera's rounding: within half a step of the value, one decimal below
// 10 and none from 10 on.
bool CameraRounded(const QString& ours, const QString& theirs) {
  // The limit is 9.95 and not 10 because that is where one decimal rounds up to 10.0. For 7.09 the
  // text "7.1" passes; for 21.3125 "21" passes and "21.3" fails, having a decimal too many. The
  // added 1e-9 absorbs floating point error at the exact half step. Text that is not a number
  // fails.
  bool ok = false;
  const double v = ours.toDouble(&ok), t = theirs.toDouble();
  const int decimals = ours.contains('.') ? int(ours.size() - ours.indexOf('.') - 1) : 0;
  return ok && decimals <= (t < 9.95 ? 1 : 0) && std::fabs(v - t) <= (t < 9.95 ? 0.05 : 0.5) + 1e-9;
}

// Degrees of "43°28′02.8″N", within the tenth of a second it shows, and its letter.
bool SameCoordinate(const QString& ours, const QString& theirs) {
  // Minutes and whole seconds need two digits and seconds exactly one decimal, so a change in the
  // display format fails here even if the position is right.
  static const QRegularExpression dms(QString::fromUtf8("^(\\d+)\u00B0(\\d\\d)\u2032(\\d\\d\\.\\d)\u2033([NSEW])$"));
  const QRegularExpressionMatch m = dms.match(ours);
  if (!m.hasMatch()) return false;
  // For 43°28′02.8″N this is 43 + 28/60 + 2.8/3600, about 43.467444. The allowed difference is
  // half of the last digit shown, 0.05 seconds or about 0.000014 degrees.
  const double degrees = m.captured(1).toDouble() + m.captured(2).toDouble() / 60 + m.captured(3).toDouble() / 3600;
  return m.captured(4) == theirs.right(1) && std::fabs(degrees - theirs.chopped(1).toDouble()) <= 0.05 / 3600 + 1e-9;
}

// The size as shown: exiftool's stored one, turned for orientations 5 to 8.
QString TheirSide(const QJsonObject& n, bool width) {
  // Needs the run with -n, where orientation is a number; a missing tag reads as 0 and counts as
  // not turned.
  const int orientation = n["IFD0:Orientation"].toInt();
  const bool turned = orientation >= 5 && orientation <= 8;
  // Turned pictures swap the two sides: for a stored 2048 x 1536 with orientation 6, the width
  // asked for is ImageHeight, 1536.
  return Text(n, width != turned ? "File:ImageWidth" : "File:ImageHeight");
}

// Joins the unsigned degrees and the reference letter, as in "43.467448N", the form SameCoordinate
// takes apart again. Without degrees the result is empty even if a letter is present.
QString TheirCoordinate(const QJsonObject& n, const char* axis) {
  const QString key = QString("GPS:GPS") + axis;
  const QString degrees = Text(n, key);
  return degrees.isEmpty() ? degrees : degrees + Text(n, key + "Ref");
}

// The values ISO, lens, position, focal length, zoom and size over every
// sample against exiftool's reading, as a table of tag, photo, ours and
// exiftool's: where both read a value, they read the same.
TEST_F(CliTagsTest, ValuesAgreeWithExiftoolOnEverySample) {
  const QString exiftool = QStandardPaths::findExecutable("exiftool");
  if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  const QStringList photos = EverySample();
  // Stops a missing or half-filled sample folder from passing as a comparison with nothing in it.
  ASSERT_GE(photos.size(), 40);
  // The exit code is not asserted, since damaged samples are among the photos and one failed photo
  // makes it 1.
  const TRun ours = RunTags(QStringList{"--settings", settingsFile} + photos);
  const QMap<QString, TTagValues> values = Parse(ours.out);
  const QMap<QString, QJsonObject> numbers =
      Exiftool(exiftool,
               {"-n", "-ISO", "-RecommendedExposureIndex", "-ISOSpeed", "-FocalLength", "-DigitalZoomRatio",
                "-GPS:GPSLatitude", "-GPS:GPSLatitudeRef", "-GPS:GPSLongitude", "-GPS:GPSLongitudeRef",
                "-File:ImageWidth", "-File:ImageHeight", "-IFD0:Orientation"},
               photos);
  // A second run without -n, because lens types are to be compared as names and -n would give
  // their raw codes.
  const QMap<QString, QJsonObject> printed = Exiftool(
      exiftool,
      {"-LensMake", "-LensModel", "-LensInfo", "-Lens", "-Canon:LensModel", "-Panasonic:LensType", "-Nikon:Lens"},
      photos);

  using TTheirs = std::function<QString(const QJsonObject& numbers, const QJsonObject& printed)>;
  using TSame = std::function<bool(const QString& ours, const QString& theirs)>;
  const TSame equal = [](const QString& a, const QString& b) { return a == b; };
  // One row per tag: how to get exiftool's value from the two runs, and when two texts count as
  // the same. A new tag needs a row here and its exiftool option in one of the lists above.
  const struct {
    const char* tag;
    TTheirs theirs;
    TSame same;
  } checks[] = {
      {"%iso%", [](const QJsonObject& n, const QJsonObject&) { return TheirISO(n); }, equal},
      {"%lens%", [](const QJsonObject&, const QJsonObject& p) { return TheirLens(p); },
       [](const QString& a, const QString& b) { return LensKey(a) == LensKey(b); }},
      {"%latitude%", [](const QJsonObject& n, const QJsonObject&) { return TheirCoordinate(n, "Latitude"); },
       SameCoordinate},
      {"%longitude%", [](const QJsonObject& n, const QJsonObject&) { return TheirCoordinate(n, "Longitude"); },
       SameCoordinate},
      {"%focal%", [](const QJsonObject& n, const QJsonObject&) { return Text(n, "ExifIFD:FocalLength"); },
       CameraRounded},
      {"%zoom%", [](const QJsonObject& n, const QJsonObject&) { return Text(n, "ExifIFD:DigitalZoomRatio"); },
       CameraRounded},
      {"%width%", [](const QJsonObject& n, const QJsonObject&) { return TheirSide(n, true); }, equal},
      {"%height%", [](const QJsonObject& n, const QJsonObject&) { return TheirSide(n, false); }, equal},
  };
  int compared = 0, differ = 0, oursOnly = 0, theirsOnly = 0;
  QString table = "tag\tphoto\tours\texiftool\n";
  for (const auto& check : checks) {
    for (const QString& photo : photos) {
      const QString mine = values.value(photo).value(check.tag);
      const QString theirs = check.theirs(numbers.value(photo), printed.value(photo));
      if (mine.isEmpty() && theirs.isEmpty()) continue;
      // The comparison runs when both texts are present, so the functions in the table are not
      // handed an empty value.
      const bool both = !mine.isEmpty() && !theirs.isEmpty(), same = both && check.same(mine, theirs);
      compared += both ? 1 : 0;
      differ += both && !same ? 1 : 0;
      // Pairs with both sides empty were skipped above, so an empty text here means that the other
      // side alone read something.
      oursOnly += theirs.isEmpty() ? 1 : 0;
      theirsOnly += mine.isEmpty() ? 1 : 0;
      // All texts go into a single arg() call, which fills the places together; chained calls
      // could mistake a '%' and digit inside a value for a place to fill.
      table +=
          QString("%1\t%2\t%3\t%4%5\n")
              .arg(check.tag, QDir(Sample("")).relativeFilePath(photo), mine, theirs, both && !same ? "\tDIFFERS" : "");
      // A value read by one side alone is counted and listed in the table but does not fail the
      // test.
      EXPECT_TRUE(!both || same) << check.tag << " " << photo.toStdString() << ": ours '" << mine.toStdString()
                                 << "', exiftool '" << theirs.toStdString() << "'";
    }
  }
  std::printf("%s%d photos, %d tags: %d read by both, %d of them differently; %d by us only, %d by exiftool only\n",
              table.toUtf8().constData(), int(photos.size()), int(std::size(checks)), compared, differ, oursOnly,
              theirsOnly);
  // Without a lower bound, a reader that returned nothing would pass, as there would be no pairs
  // left to differ.
  EXPECT_GT(compared, 120);
}

// Fixed values that need no exiftool, so these photos are checked on machines where the
// comparisons are skipped. An expected "" is also met by a tag missing from the output; the tag
// order test is what demands that each line is there.
TEST_F(CliTagsTest, KnownPhotos) {
  const struct {
    const char* photo;
    QMap<QString, QString> expected;
  } cases[] = {
      {"cameras/Canon_40D.jpg",
       {{"%maker%", "Canon"},
        {"%model%", "Canon EOS 40D"},
        {"%date%", "2008/05/30"},
        {"%time%", "15:56:01"},
        {"%fstop%", "7.1"},
        {"%exposure%", "1/160"},
        {"%iso%", "100"},
        {"%focal%", "135"},
        {"%width%", "100"},
        {"%height%", "68"},
        {"%latitude%", ""},
        {"%description%", ""}}},
      {"cameras/Nikon_COOLPIX_P1.jpg", {{"%exposure%", "1/219"}, {"%iso%", "50"}, {"%fstop%", "6"}}},
      // Its date is in the maker note only: the EXIF date is missing.
      {"cameras/Reconyx_HC500_Hyperfire.jpg", {{"%maker%", ""}, {"%date%", ""}, {"%fstop%", ""}, {"%iso%", "100"}}},
      {"cameras/Kodak_CX7530.jpg",
       {{"%width%", "100"},
        {"%iso%", ""},
        {"%zoom%", "0"},
        {"%latitude%", "0\u00B022\u203216.7\u2033S"},
        {"%longitude%", "36\u00B003\u203223.1\u2033E"}}},
      // Its ISO is in the maker note only; the picture is smaller than its EXIF says.
      {"cameras/Canon_PowerShot_S40.jpg",
       {{"%iso%", "100"}, {"%lens%", "7.1-21.3mm"}, {"%focal%", "21"}, {"%width%", "480"}, {"%height%", "360"}}},
      {"cameras/Konica_Minolta_DiMAGE_Z3.jpg", {{"%focal%", "5.9"}}},
      {"cameras/Nikon_D70.jpg", {{"%lens%", "100.0 mm f/2.8"}}},
      // Turned: shown 1536 wide.
      {"iptc/canon_hdr_NO.jpg", {{"%focal%", "57"}, {"%width%", "1536"}, {"%height%", "2048"}}},
      {"gps/DSCN0010.jpg",
       {{"%latitude%", "43\u00B028\u203202.8\u2033N"},
        {"%longitude%", "11\u00B053\u203206.5\u2033E"},
        {"%altitude%", ""},
        {"%exposure%", "1/75"},
        {"%date-u%", "2008/11/01"}}},
  };
  QStringList photos;
  for (const auto& c : cases) photos << Sample(c.photo);
  const TRun r = RunTags(QStringList{"--settings", settingsFile} + photos);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QMap<QString, TTagValues> values = Parse(r.out);
  for (const auto& c : cases)
    for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
      EXPECT_EQ(values[Sample(c.photo)][it.key()], it.value()) << c.photo << " " << it.key().toStdString();
}

TEST_F(CliTagsTest, OutputIsThePathThenEveryTagInTableOrder) {
  const TRun r = RunTags({"--settings", settingsFile, Sample("cameras/Canon_40D.jpg")});
  ASSERT_EQ(r.exitCode, 0);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // One line for the path and 34 for the tags; tags without a value are printed too. A new tag
  // changes this number and the list below.
  ASSERT_EQ(lines.size(), 35);
  EXPECT_EQ(lines[0], Sample("cameras/Canon_40D.jpg"));
  const QStringList tags = {"%date%",   "%time%",      "%date-d%",   "%time-d%",    "%date-u%",      "%time-u%",
                            "%author%", "%subject%",   "%title%",    "%comments%",  "%description%", "%keywords%",
                            "%owner%",  "%copyright%", "%id%",       "%maker%",     "%model%",       "%software%",
                            "%fstop%",  "%focal%",     "%exposure%", "%iso%",       "%zoom%",        "%width%",
                            "%height%", "%altitude%",  "%latitude%", "%longitude%", "%speed%",       "%filename%",
                            "%folder%", "%lens%",      "%gps%",      "%counter%"};
  // Offset by one for the path line. The tab in the comparison makes sure the whole tag matches
  // and that a separator follows it.
  for (int i = 0; i < tags.size(); ++i)
    EXPECT_TRUE(lines[i + 1].startsWith(tags[i] + '\t')) << lines[i + 1].toStdString();
}

TEST_F(CliTagsTest, SettingsFileDecidesFormatsAndIsNeverWritten) {
  QFile f(settingsFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "[Format]\nDate = \"DD$MM$YYYY\"\nDateSeparator = \"-\"\nTime = \"HH$MM\"\nTimeSeparator = \".\"\n"
      "[Common]\nMarkStamped = 0\nTrimSpaces = 0\n");
  // Closed before the program starts, so that the text is on disk when the program and the lambda
  // below read it.
  f.close();
  const QByteArray before = [&] {
    QFile g(settingsFile);
    g.open(QIODevice::ReadOnly);
    return g.readAll();
  }();
  // Passed in rather than left to RunTags, whose own folder is gone by the time the test could
  // look into it.
  QTemporaryDir home;
  const TRun r = RunTags({"--settings", settingsFile, Sample("cameras/Canon_40D.jpg")}, home.path());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const TTagValues v = Parse(r.out).value(Sample("cameras/Canon_40D.jpg"));
  // Each '$' in the format stands where the separator goes: "DD$MM$YYYY" with "-" gives
  // 30-05-2008, and "HH$MM" with "." gives 15.56.
  EXPECT_EQ(v["%date%"], "30-05-2008");
  EXPECT_EQ(v["%time%"], "15.56");
  EXPECT_EQ(v["%description%"], "");
  QFile g(settingsFile);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), before);
  EXPECT_TRUE(QDir(home.path()).isEmpty());
}

TEST_F(CliTagsTest, UserStoreIsReadButNotCreated) {
  QTemporaryDir home;
  // Run without --settings, so the program has to look in the config folder, which is empty here;
  // that must neither fail nor leave anything behind.
  const TRun r = RunTags({Sample("cameras/Canon_40D.jpg")}, home.path());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QDir(home.path()).isEmpty());
}

// The codes are 0 for success, 1 when a photo could not be read and 2 for a wrong command line,
// where no photo is read.
TEST_F(CliTagsTest, ExitCodes) {
  // inOut and inErr are pieces to be found in the two outputs; an empty one is found in any text
  // and so checks nothing.
  const struct {
    QStringList args;
    int exitCode;
    const char* inOut;
    const char* inErr;
  } cases[] = {
      {{"--help"}, 0, "Usage: corvalen tags", ""},
      {{"--version"}, 0, "corvalen ", ""},
      {{}, 2, "", "no photo given"},
      {{"--bogus", "x.jpg"}, 2, "", "unknown option '--bogus'"},
      {{"--settings"}, 2, "", "--settings needs a file name"},
      {{"--settings", "/nonexistent/settings.conf", "x.jpg"}, 2, "", "not found"},
      {{"/nonexistent/photo.jpg"}, 1, "", "/nonexistent/photo.jpg: no such file"},
      {{CORVALEN_SAMPLES_DIR}, 1, "", ": is a folder, not a photo"},
      {{CORVALEN_BINARY_DIR "/CMakeCache.txt"}, 1, "", "CMakeCache.txt: "},  // not a JPEG
      // One unreadable photo does not stop the others.
      {{Sample("invalid/image00971.jpg"), "/nonexistent/photo.jpg", Sample("cameras/Nikon_D70.jpg")},
       1,
       "Nikon_D70.jpg\n%date%\t2008/03/15",
       "/nonexistent/photo.jpg: "},
      {{"--", Sample("cameras/Nikon_D70.jpg")}, 0, "%model%\tNIKON D70", ""},
  };
  for (const auto& c : cases) {
    QStringList args = c.args;
    // Puts the test's settings first, ahead of a "--" that would end the options. The case with no
    // arguments thus runs with --settings alone and still has to report the missing photo.
    if (!args.contains("--settings") && !args.contains("--help") && !args.contains("--version"))
      args = QStringList{"--settings", settingsFile} + args;
    const TRun r = RunTags(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.inOut))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
  }
}

// A picture the program cannot stamp says why, in the text and in JSON, and
// the photos beside it are read.
TEST_F(CliTagsTest, PicturesThatCannotBeStampedSayWhy) {
  const QString raw = tmp.filePath("shot.nef");
  QFile f(raw);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length is given because the data holds zero bytes, at the first of which QByteArray would
  // otherwise stop.
  f.write(QByteArray("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14));
  f.close();
  const TRun text = RunTags({"--settings", settingsFile, raw, Sample("cameras/Nikon_D70.jpg")});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_TRUE(text.err.contains("shot.nef: RAW photos are not supported")) << text.err.toStdString();
  EXPECT_TRUE(text.out.contains("%model%\tNIKON D70")) << text.out.toStdString();
  // The RAW file is the sole argument, so the JSON array must hold one object, and that object
  // carries the reason under "Error" although the run exits with 1.
  const TRun json = RunTags({"--settings", settingsFile, "--json", raw});
  EXPECT_EQ(json.exitCode, 1);
  const QJsonArray objects = QJsonDocument::fromJson(json.out.toUtf8()).array();
  ASSERT_EQ(objects.size(), 1);
  EXPECT_EQ(objects[0].toObject().value("Error").toString(), "RAW photos are not supported");
}

}  // namespace

// A template as a stamp would draw it, with the stored clock correction and zone.
TEST_F(CliTagsTest, TemplatesShowTheirMarksAndTheStoredDateChoices) {
  QFile f(settingsFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The offset is in seconds: 28800 is eight hours, which moves 15:56:01 to 23:56:01 on the same
  // day.
  f.write("[Format]\nClockOffset = 28800\nTimeZone = \"+09:00\"\n");
  f.close();
  const QString photo = Sample("cameras/Canon_40D.jpg");
  // The photo has no position, so the second template drops its bracketed part and shows the text
  // after '|' in place of the tag. Each template is printed as a line of its own, the template
  // itself before the tab and the result after it.
  const TRun r = RunTags({"--settings", settingsFile, "--template", "%date% %time%", "--template",
                          "%model%[ at %gps%] %gps|somewhere%", "--template", "%!gps%", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n');
  // 15:56:01 and eight hours; the photo names no zone, so none is changed.
  EXPECT_TRUE(lines.contains("%date% %time%\t2008/05/30 23:56:01")) << r.out.toStdString();
  // The ordinary tag lines are still printed beside the templates. contains() on the list compares
  // whole lines, unlike the searches in the help text below.
  EXPECT_TRUE(lines.contains("%date%\t2008/05/30")) << r.out.toStdString();
  EXPECT_TRUE(lines.contains("%model%[ at %gps%] %gps|somewhere%\tCanon EOS 40D somewhere")) << r.out.toStdString();
  EXPECT_TRUE(lines.contains("%!gps%\t")) << r.out.toStdString();  // would be skipped with missing data
  const TRun help = RunTags({"--help"});
  EXPECT_TRUE(help.out.contains("%tag|text%")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("[ ISO %iso%]"));
  EXPECT_TRUE(help.out.contains("%!tag%"));
}

// Every sample photo's date against exiftool's reading of the same tags, taken
// in the order the date tags take them; a zeroed date is none.
TEST_F(CliTagsTest, DatesAgreeWithExiftoolInTheirOrder) {
  const QString exiftool = QStandardPaths::findExecutable("exiftool");
  if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  QStringList photos;
  for (QDirIterator it(Sample(""), {"*.jpg", "*.jpeg", "*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    photos << it.next();
  photos.sort();
  ASSERT_FALSE(photos.isEmpty());
  const TRun ours = RunTags(QStringList{"--settings", settingsFile} + photos);
  const QMap<QString, TTagValues> values = Parse(ours.out);

  QProcess et;
  et.start(exiftool, QStringList{"-j", "-q", "-q", "-G1", "-DateTimeOriginal", "-CreateDate", "-DateCreated"} + photos);
  ASSERT_TRUE(et.waitForFinished(120000));
  // Accepts the colons of EXIF dates and the dashes of XMP ones, a blank or 'T' before the time,
  // and a time that lacks seconds or is absent.
  const QRegularExpression date("^(\\d{4})[:-](\\d\\d)[:-](\\d\\d)(?:[ T](\\d\\d):(\\d\\d)(?::(\\d\\d))?)?");
  int dated = 0, fromXMP = 0;
  for (const QJsonValue& entry : QJsonDocument::fromJson(et.readAllStandardOutput()).array()) {
    const QJsonObject e = entry.toObject();
    const QString photo = e["SourceFile"].toString();
    if (!values.contains(photo)) continue;  // one we cannot read
    SCOPED_TRACE(photo.toStdString());
    QString expected;
    // The first tag with a usable date decides and the rest are ignored, so this order has to
    // match the program's own. A year of 0000 moves on to the next tag.
    for (const char* tag :
         {"ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate", "XMP-photoshop:DateCreated", "XMP-xmp:CreateDate"}) {
      const QRegularExpressionMatch m = date.match(e[tag].toString());
      if (!m.hasMatch() || m.captured(1) == "0000") continue;
      expected = m.captured(1) + "/" + m.captured(2) + "/" + m.captured(3);
      // The start is -1 when the date has no time, and the expected text then ends after the day.
      // Missing seconds count as zero: "2010-05-06T07:08" becomes "2010/05/06 07:08:00".
      if (m.capturedStart(4) >= 0)
        expected += " " + m.captured(4) + ":" + m.captured(5) + ":" + (m.captured(6).isEmpty() ? "00" : m.captured(6));
      fromXMP += QString(tag).startsWith("XMP");
      break;
    }
    const TTagValues& v = values[photo];
    // Trimming removes the joining blank when the time, or both parts, are empty, so an undated
    // photo compares as "" with "".
    EXPECT_EQ((v["%date%"] + " " + v["%time%"]).trimmed(), expected);
    dated += !expected.isEmpty();
  }
  // Guards against a run in which no photo had a date and the comparisons above were all between
  // empty texts.
  EXPECT_GT(dated, 0);
  EXPECT_GT(fromXMP, 0);  // the samples hold photos dated only in XMP
}
