// Loads every sample photo and checks the camera photos' main values against
// a reference reader's output, taken once and kept as the table below.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

#include "metadata/Exif.h"

namespace {

// The build must define this macro as a string literal, because it is pasted into a Qt literal at
// compile time. The tests append paths that begin with a slash.
const QString kSamples = QStringLiteral(CORVALEN_SAMPLES_DIR);
// NaN is not equal even to itself, so a test for an absent number has to go through std::isnan; a
// comparison with kNone would be false for every value.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One expected photo. Each kind of field has its own mark for "absent" or "not checked", and the
// test branches on it, so a new row must use the right one.
struct CameraCase {
  const char* file;
  const char* make;
  const char* model;
  const char* dateTimeOriginal;  // "" when absent
  double fNumber, exposureTime;  // NaN when absent
  const char* iso;               // the ISOSpeedRatings text, "" when absent
  double focalLength;
  int orientation;             // 0 when absent
  double latitude, longitude;  // signed decimal degrees, NaN when absent
  // Zero is a real expectation here: the maker-note section must then hold no tags.
  int makerNoteTags;           // -1: not checked
  const char* makerNoteClass;  // nullptr: not checked
};

// Values as the reference reader reports them for IFD0, the EXIF and GPS
// directories and the maker-note directory entry count.
const CameraCase kCameras[] = {
    {"cameras/Canon_40D.jpg", "Canon", "Canon EOS 40D", "2008:05:30 15:56:01", 7.1, 0.00625, "100", 135, 1, kNone,
     kNone, 0, nullptr},
    {"cameras/Canon_40D_photoshop_import.jpg", "", "", "", kNone, kNone, "", kNone, 1, kNone, kNone, -1, nullptr},
    {"cameras/Canon_DIGITAL_IXUS_400.jpg", "Canon", "Canon DIGITAL IXUS 400", "2004:08:27 13:52:55", 10, 0.005, "",
     15.4375, 0, kNone, kNone, 14, "TCanonMakerNote"},
    {"cameras/Canon_PowerShot_S40.jpg", "Canon", "Canon PowerShot S40", "2003:12:14 12:01:44", 4.9, 0.002, "", 21.3125,
     1, kNone, kNone, 12, "TCanonMakerNote"},
    {"cameras/Fujifilm_FinePix6900ZOOM.jpg", "FUJIFILM", "FinePix6900ZOOM", "2001:02:19 06:40:05", 4, kNone, "100",
     21.8, 1, kNone, kNone, -1, nullptr},
    {"cameras/Fujifilm_FinePix_E500.jpg", "FUJIFILM", "FinePix E500", "2006:08:17 09:24:48", 2.9, 0.0125, "100", 4.7, 1,
     kNone, kNone, -1, nullptr},
    {"cameras/Kodak_CX7530.jpg", "EASTMAN KODAK COMPANY", "KODAK CX7530 ZOOM DIGITAL CAMERA", "2005:08:13 09:47:23",
     4.6, 0.004, "", 16.8, 1, -0.3713, 36.0564166666667, -1, nullptr},
    {"cameras/Konica_Minolta_DiMAGE_Z3.jpg", "KONICA MINOLTA", "DiMAGE Z3", "2005:03:10 15:10:48", 2.8, 0.025, "200",
     5.859375, 1, kNone, kNone, -1, nullptr},
    {"cameras/Nikon_COOLPIX_P1.jpg", "NIKON", "COOLPIX P1", "2008:03:07 09:55:46", 6, 0.004572473708, "50", 7.5, 1,
     kNone, kNone, 30, "TNikonType3MakerNote"},
    {"cameras/Nikon_D70.jpg", "NIKON CORPORATION", "NIKON D70", "2008:03:15 09:52:01", 9, 0.005, "200", 100, 1, kNone,
     kNone, 0, nullptr},
    {"cameras/Olympus_C8080WZ.jpg", "OLYMPUS CORPORATION", "C8080WZ", "2006:10:22 15:44:29", 2.8, 0.00625, "50", 15.8,
     1, kNone, kNone, -1, nullptr},
    {"cameras/PaintTool_sample.jpg", "", "", "", kNone, kNone, "", kNone, 1, kNone, kNone, -1, nullptr},
    {"cameras/Panasonic_DMC-FZ30.jpg", "Panasonic", "DMC-FZ30", "2008:07:16 11:33:20", 3.2, 0.03333333333, "100", 14.1,
     1, kNone, kNone, 30, "TPanasonicMakerNote"},
    {"cameras/Pentax_K10D.jpg", "PENTAX Corporation", "PENTAX K10D", "2008:05:04 16:47:24", 11, 0.005555555556, "200",
     90, 1, kNone, kNone, 0, nullptr},
    {"cameras/Reconyx_HC500_Hyperfire.jpg", "", "", "", kNone, 0.0181372549, "100", kNone, 0, kNone, kNone, -1,
     nullptr},
    {"cameras/Ricoh_Caplio_RR330.jpg", "Caplio", "RR330", "2004:08:31 19:52:58", 2.88, 0.0303030303, "100", kNone, 0,
     kNone, kNone, -1, nullptr},
    {"cameras/Samsung_Digimax_i50_MP3.jpg", "Samsung Techwin", "<Digimax i50 MP3, Samsung #1 MP3>",
     "2006:08:15 17:50:57", 3.5, 0.1666666667, "150", 6.6, 1, kNone, kNone, -1, nullptr},
    {"cameras/Sony_HDR-HC3.jpg", "SONY", "HDR-HC3", "2007:06:15 04:42:32", 4, 0.01666666667, "", 5.1, 1, kNone, kNone,
     0, nullptr},
    {"cameras/WWL_Polaroid_ION230.jpg", "WWL", "ION230", "2026:11:24 14:41:16", 2.8, 0.03003003003, "100", 8.4, 1,
     kNone, kNone, -1, nullptr},
    {"gps/DSCN0010.jpg", "NIKON", "COOLPIX P6000", "2008:10:22 16:28:39", 5.9, 0.01333333333, "64", 24, 1,
     43.4674483333333, 11.8851266666639, 35, "TNikonType3MakerNote"},
};

// The day count of a date text, computed independently of the reader.
double DayCount(const char* text) {
  // Day 0 is 30 December 1899 and the time of day is the fraction, so 1 January 1900 at noon would
  // be 2.5. A text that does not match the pattern gives an invalid date and no useful count.
  const QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
  return double(QDate(1899, 12, 30).daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Checks one fraction, where NaN means that the tag must be missing. The tolerance is 1e-6 up to
// an expected value of 1 and grows in proportion above it: 0.00625 may be off by 1e-6, 135 by
// 1.35e-4. A failed ASSERT leaves only this helper, so the calling test goes on to its next check.
void ExpectQuotient(const char* what, const TTiffLongWordFraction& f, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(f.MissingOrInvalid()) << what << " " << f.AsString().toStdString();
  } else {
    ASSERT_FALSE(f.MissingOrInvalid()) << what;
    EXPECT_NEAR(double(f.Quotient()), expected, 1e-6 * std::max(1.0, expected)) << what;
  }
}

// The three parts carry no sign of their own, so the caller works it out from the direction. For
// example 43, 28 and 2.814 make 43 + 0.466667 + 0.000782, about 43.46745, and the same parts for
// south or west give the negative.
double SignedDegrees(const TGPSCoordinate& c, bool negative) {
  const double v =
      double(c.Degrees().Quotient()) + double(c.Minutes().Quotient()) / 60 + double(c.Seconds().Quotient()) / 3600;
  return negative ? -v : v;
}

// Works on its own copy and removes only spaces at the end; leading blanks stay. A text of nothing
// but blanks becomes empty, and so equals the "" of a row without that text.
std::string TrimRight(QString text) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text.toStdString();
}

// GoogleTest finds this by its name and argument type, so it must stay in the same namespace as
// CameraCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.file; }

class CameraSamples : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraSamples, MatchReferenceReader) {
  const CameraCase& c = GetParam();
  TExifData exif;
  // Fatal on purpose: after a failed load the comparisons below would only add noise.
  ASSERT_TRUE(exif.LoadFromGraphic(kSamples + "/" + c.file));
  // The reference reader trims all the blanks cameras pad texts with; we
  // drop only one, so compare without trailing blanks.
  EXPECT_EQ(TrimRight(exif.CameraMake()), c.make);
  EXPECT_EQ(TrimRight(exif.CameraModel()), c.model);
  // An empty C string starts with its terminating zero, so this asks whether the row has a date.
  if (*c.dateTimeOriginal) {
    ASSERT_FALSE(exif.DateTimeOriginal().MissingOrInvalid());
    // The unit is days, so 1e-8 is just under a millisecond; a date wrong by one second, about
    // 1.2e-5, fails.
    EXPECT_NEAR(exif.DateTimeOriginal().Value(), DayCount(c.dateTimeOriginal), 1e-8);
  } else {
    EXPECT_TRUE(exif.DateTimeOriginal().MissingOrInvalid());
  }
  ExpectQuotient("FNumber", exif.FNumber(), c.fNumber);
  ExpectQuotient("ExposureTime", exif.ExposureTime(), c.exposureTime);
  ExpectQuotient("FocalLength", exif.FocalLength(), c.focalLength);
  EXPECT_EQ(exif.ISOSpeedRatings().AsString().toStdString(), c.iso);
  // Ties the missing state to the empty text, so a tag that is present but reads as "" fails here
  // although the line above accepts it.
  EXPECT_EQ(exif.ISOSpeedRatings().MissingOrInvalid(), *c.iso == 0);
  EXPECT_EQ(int(exif.Orientation()), c.orientation);
  // Latitude alone decides for both coordinates, so a row must give both or neither.
  if (std::isnan(c.latitude)) {
    EXPECT_TRUE(exif.GPSLatitude().MissingOrInvalid());
    EXPECT_TRUE(exif.GPSLongitude().MissingOrInvalid());
  } else {
    ASSERT_FALSE(exif.GPSLatitude().MissingOrInvalid());
    ASSERT_FALSE(exif.GPSLongitude().MissingOrInvalid());
    // Only an exact south or west turns the value negative; any other direction counts as
    // positive.
    EXPECT_NEAR(SignedDegrees(exif.GPSLatitude(), exif.GPSLatitude().Direction() == ltSouth), c.latitude, 1e-7);
    EXPECT_NEAR(SignedDegrees(exif.GPSLongitude(), exif.GPSLongitude().Direction() == lnWest), c.longitude, 1e-7);
  }
  if (c.makerNoteTags >= 0) {
    EXPECT_EQ(exif.Sections(esMakerNote).Count(), c.makerNoteTags);
  }
  if (c.makerNoteClass) {
    EXPECT_EQ(exif.MakerNoteType()->ClassName().toStdString(), c.makerNoteClass);
    // Recognising the class is not enough: the note's directory must also have loaded without an
    // offset error.
    EXPECT_FALSE(exif.Sections(esMakerNote).LoadErrors().Contains(leBadOffset));
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraSamples, ::testing::ValuesIn(kCameras), [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so DMC-FZ30 becomes DMC_FZ30. The
  // folder is dropped, so two rows with the same file name in different folders would clash.
  QString name = QFileInfo(QString::fromLatin1(info.param.file)).baseName();
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
  return name.toStdString();
});

// Every sample loads without an exception and every reader answers.
TEST(ExifSamples, EverySampleLoadsAndReadsBack) {
  QDirIterator it(kSamples, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
  int seen = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    TExifData exif;
    // The results are thrown away because only the absence of an exception matters. Asking each
    // tag for its text makes its value be converted, which loading alone need not do.
    EXPECT_NO_THROW({
      EXPECT_TRUE(exif.LoadFromGraphic(path));
      for (TExifSection* section : exif.AllSections())
        for (const auto& tag : *section) (void)tag->AsString();
      (void)exif.Comments();
      (void)exif.Author();
      (void)exif.GPSLatitude().AsString();
      (void)exif.DateTime();
    });
    // Reading through all these getters must not mark the data as changed.
    EXPECT_FALSE(exif.Modified());
    ++seen;
  }
  // With a wrong or empty folder the loop would never run and the test would pass without checking
  // anything.
  EXPECT_GT(seen, 0);
}

// What only the maker notes hold, as the reference reader works it out: a
// Canon compact's ISO (its setting, or base times automatic step) and zoom
// range, also from a note an editor moved without its offsets; a Nikon's
// ISO field that says nothing.
TEST(ExifSamples, MakerNoteSpeedsAndLenses) {
  // The makerISO column is what the note alone yields, 0 for nothing; iso is the final answer. The
  // PowerShot S40 has no ISOSpeedRatings text in the table above, yet answers 100 from its note,
  // while the COOLPIX P1 yields 0 from its note and still answers 50.
  const struct {
    const char* file;
    quint32 makerISO, iso;
    double minFocal, maxFocal;
  } cases[] = {
      {"cameras/Canon_PowerShot_S40.jpg", 100, 100, 7.09375, 21.3125},
      {"cameras/Canon_DIGITAL_IXUS_400.jpg", 50, 50, 7.40625, 22.21875},
      {"iptc/canon_hdr_NO.jpg", 800, 800, 3.8, 247},  // the note moved by 128 bytes
      {"cameras/Nikon_COOLPIX_P1.jpg", 0, 50, 0, 0},
      {"cameras/Canon_40D.jpg", 0, 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TExifData exif;
    ASSERT_TRUE(exif.LoadFromGraphic(kSamples + '/' + c.file));
    EXPECT_EQ(MakerNoteISOSpeed(exif), c.makerISO);
    EXPECT_EQ(exif.ISOSpeed(), c.iso);
    const TLensRange range = MakerNoteLensRange(exif);
    EXPECT_DOUBLE_EQ(range.MinFocal, c.minFocal);
    EXPECT_DOUBLE_EQ(range.MaxFocal, c.maxFocal);
    // None of these notes may yield an aperture or a lens name, even where a zoom range is found.
    EXPECT_EQ(range.MinFNumber, 0);
    EXPECT_EQ(MakerNoteLensName(exif), QString());
    EXPECT_FALSE(exif.Modified());
  }
}

TEST(ExifSamples, OrientationPhotosReadTheirOrientation) {
  for (int o = 1; o <= 8; ++o)
    for (const char* shape : {"landscape", "portrait"}) {
      TExifData exif;
      // The shape fills %1 and the number %2, as in landscape_6.jpg.
      ASSERT_TRUE(exif.LoadFromGraphic(kSamples + QStringLiteral("/orientation/%1_%2.jpg").arg(shape).arg(o)));
      EXPECT_EQ(int(exif.Orientation()), o) << shape;
    }
}

TEST(ExifSamples, XMPSegmentIsHandedToThePacket) {
  TExifData exif;
  ASSERT_TRUE(exif.LoadFromGraphic(kSamples + "/xmp/no_exif.jpg"));
  // Compares the whole set, so a further kind reported by mistake fails as well as a missing one.
  EXPECT_EQ(exif.MetadataInSource(), TJPEGMetadataKinds(mkExif | mkXMP));
  EXPECT_EQ(exif.ImageDescription(), "Der Goalie bin ig");
  EXPECT_GT(exif.XMPSegmentPosition(), 0);
  EXPECT_GT(exif.XMPPacketSizeInSource(), 0);
  EXPECT_FALSE(exif.XMPPacket().Empty());
}

TEST(ExifSamples, ThumbnailIsKeptCompressed) {
  TExifData exif;
  ASSERT_TRUE(exif.LoadFromGraphic(kSamples + "/cameras/Canon_40D.jpg"));
  ASSERT_TRUE(exif.HasThumbnail());
  const QByteArray bytes = exif.Thumbnail().Data();
  // Guards the two index reads below.
  ASSERT_GE(bytes.size(), 4);
  // FF D8 opens every JPEG stream. The cast is needed because char may be signed, and FF would
  // then compare as -1.
  EXPECT_EQ(quint8(bytes[0]), 0xFF);
  EXPECT_EQ(quint8(bytes[1]), 0xD8);
  EXPECT_EQ(exif.Thumbnail().Width(), 68);  // from the frame header, not decoded
  EXPECT_EQ(exif.Thumbnail().Height(), 46);
}

}  // namespace
