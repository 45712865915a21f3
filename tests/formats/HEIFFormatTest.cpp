// HEIF photos (HEIC, AVIF) made here with libheif's encoder, stamped the way
// the worker does it and written again: the reference tools read the output,
// the metadata reads the same, the stamp lies where a viewer shows it, the
// depth and colour space survive, and damaged files give their reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <lcms2.h>

#include "formats/HEIFCodec.h"
#include "formats/HEIFContainer.h"
#include "formats/PictureFormats.h"
#include "metadata/XMPUtils.h"
#include "platform/ColorProfile.h"
#include "platform/SafeFile.h"

namespace {

// Unequal sides make a quarter turn visible: a rotated photo must show as 192 x 256.
constexpr int kWidth = 256, kHeight = 192;
// Magenta cannot be mistaken for the picture under it, whose red stays at or below 167, green at
// or above 60 and blue at 90.
const QRgb kStamp = qRgb(255, 0, 255);

// What MakeHEIF is to build. The defaults give a plain 8-bit HEVC photo, so MakeHEIF({}) is the
// simplest valid input and a test sets only what it is about.
struct TFixture {
  int BitDepth = 8;
  bool Metadata = false;  // EXIF (Model, DateTimeOriginal, GPS, orientation 6), XMP
  bool Rotated = false;   // an irot of 90 degrees clockwise
  bool ICC = false;
  bool DisplayP3 = false;  // nclx
  bool Thumbnail = false;
  bool Alpha = false;
  bool AV1 = false;
  int Quality = 60;
};

// Returns nothing because ASSERT_EQ can only be used in a void function; this lets MakeHEIF, which
// returns bytes, check its calls.
void Ok(const heif_error& error) { ASSERT_EQ(error.code, heif_error_Ok) << error.message; }

// An alpha of 200 over the whole picture is neither opaque nor clear, so the alpha channel holds
// real content.
QImage StoredPicture(bool alpha) {
  QImage picture(kWidth, kHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) picture.setPixel(x, y, qRgba(40 + x / 2, 60 + y / 2, 90, alpha ? 200 : 255));
  return picture;
}

// The camera, date and GPS tags come from a sample photo; only the orientation is set here.
// Together with an irot this gives a file that states its turn twice.
QByteArray ExifBlock() {
  TExifData exif;
  exif.LoadFromJPEG(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"));
  exif.SetOrientation(toRightTop);  // as phones write it beside their irot
  return exif.SaveToBlock(false);
}

const QByteArray kXMP =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator><rdf:Seq><rdf:li>Ana Lima</rdf:li></rdf:Seq>"
    "</dc:creator></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Called by heif_context_write with the QByteArray it was handed; it appends, so the output may
// arrive in pieces.
heif_error Append(heif_context*, const void* data, size_t size, void* out) {
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The picture is encoded first, since the thumbnail and the metadata are attached through the
// handle that encoding returns. The file is written last, when all its items are in the context.
QByteArray MakeHEIF(const TFixture& f) {
  QByteArray out;
  THEIFPtr<heif_context> context(heif_context_alloc());
  heif_encoder* encoder = nullptr;
  Ok(heif_context_get_encoder_for_format(context.get(), f.AV1 ? heif_compression_AV1 : heif_compression_HEVC,
                                         &encoder));
  // Owns the encoder from here on. Declared after the context, it is destroyed before it, also
  // when the function is left early by an exception.
  const THEIFPtr<heif_encoder> held(encoder);
  heif_encoder_set_lossy_quality(encoder, f.Quality);
  QImage picture = StoredPicture(f.Alpha);
  // The raster must hold more than 8 bits per sample for a deep photo. RGBX64 has no alpha, so
  // BitDepth above 8 and Alpha are not to be combined; no test here does.
  if (f.BitDepth > 8) picture.convertTo(QImage::Format_RGBX64);
  THEIFPtr<heif_image> image = HEIFImageOf(picture, f.BitDepth);
  heif_encoding_options* options = heif_encoding_options_alloc();
  THEIFPtr<heif_color_profile_nclx> nclx(heif_nclx_color_profile_alloc());
  if (f.DisplayP3) {
    heif_nclx_color_profile_set_color_primaries(nclx.get(), heif_color_primaries_SMPTE_EG_432_1);
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;
    heif_image_set_nclx_color_profile(image.get(), nclx.get());
    // The options only point at the profile, which its smart pointer keeps until the function
    // ends, well past the encoding.
    options->output_nclx_profile = nclx.get();
    // Left on, this workaround would keep the nclx numbers out of the file, and they are what the
    // Display P3 fixture is for.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
  }
  if (f.ICC) {
    const QByteArray icc = SRGBProfile();
    heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(), size_t(icc.size()));
  }
  // The samples stay as they are, 256 x 192; the file only says that a viewer has to turn them.
  if (f.Rotated) options->image_orientation = heif_orientation_rotate_90_cw;
  heif_image_handle* handle = nullptr;
  Ok(heif_context_encode_image(context.get(), image.get(), encoder, options, &handle));
  if (f.Thumbnail) {
    heif_image_handle* thumbnail = nullptr;
    // 64 bounds the longer side, so 256 x 192 becomes 64 x 48. The rotated test later expects the
    // same 64 from the stamped output.
    Ok(heif_context_encode_thumbnail(context.get(), image.get(), handle, encoder, options, 64, &thumbnail));
    heif_image_handle_release(thumbnail);
  }
  heif_encoding_options_free(options);
  if (f.Metadata) {
    const QByteArray exif = ExifBlock();
    Ok(heif_context_add_exif_metadata(context.get(), handle, exif.constData(), int(exif.size())));
    Ok(heif_context_add_XMP_metadata(context.get(), handle, kXMP.constData(), int(kXMP.size())));
  }
  heif_image_handle_release(handle);
  heif_writer writer{1, Append};
  Ok(heif_context_write(context.get(), &writer, &out));
  return out;
}

bool Have(const char* tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

// The answer -1 stands for a tool that did not start, took over five minutes or crashed, which
// keeps those apart from an exit code of the tool's own. Output is only what went to standard
// output, so warnings do not spoil the JSON.
int RunTool(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(300000)) return -1;
  if (output) *output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// With -n the orientation reads as the number 6 and not as words. One file gives an array of one
// object; if the tool fails the object is empty.
QJsonObject ExifTool(const QString& file) {
  QByteArray out;
  RunTool("exiftool", {"-j", "-G1", "-n", file}, &out);
  return QJsonDocument::fromJson(out).array().at(0).toObject();
}

class HEIFFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FTmp.isValid()); }

  // The QFile closes on return, so the bytes are on disk before the path is used. EXPECT_TRUE
  // stands here because an ASSERT cannot be used in a function that returns a value.
  QString Save(const QString& name, const QByteArray& bytes) {
    const QString path = FTmp.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The photo loaded, stamped in its bottom right corner as shown, and
  // written as the worker writes it; the path of the output.
  QString Stamp(const QString& source, QSize* drawnOn = nullptr) {
    // Runs load, transcode and write in the worker's order. The codec keeps the drawn picture
    // between Transcode and WriteWithPicture, so both calls need the same object.
    THEIFContainer in;
    in.LoadFromFile(source);
    THEIFCodec codec;
    // The block is 48 x 32 pixels and stops 8 short of the right and bottom edges. On a 192 x 256
    // raster it covers x 136 to 183 and y 216 to 247.
    codec.Transcode(in.Bytes(), 60, false, [&](QImage& raster, int firstRow) {
      // The raster must arrive whole and not in strips, or its height would not lead to the
      // picture's bottom edge.
      EXPECT_EQ(firstRow, 0);
      if (drawnOn) *drawnOn = raster.size();
      for (int y = raster.height() - 40; y < raster.height() - 8; ++y)
        for (int x = raster.width() - 56; x < raster.width() - 8; ++x) raster.setPixelColor(x, y, QColor(kStamp));
    });
    THEIFContainer out;
    if (!in.ExifData().Empty()) out.SetExifData(in.ExifData());
    if (!in.XMPPacket().Empty()) out.SetXMPPacket(in.XMPPacket());
    out.CarryFrom(in, true);
    // A profile goes along only when it describes RGB, the kind of picture that is written. One
    // made from nclx numbers passes this test too.
    if (ProfileColorSpace(in.ICCProfile()) == psRGB) out.SetICCProfile(in.ICCProfile());
    out.SetQuality(60);
    // The name phone.heic becomes phone.heic.outheic, so the source stays in place for comparison.
    const QString target = source + ".out" + QFileInfo(source).suffix();
    const std::unique_ptr<TSafeFile> file = out.WriteWithPicture(target, codec, TSafeFileOptions());
    EXPECT_TRUE(file->Commit()) << file->ErrorText().toStdString();
    return target;
  }

  // The file as the reference decoder shows it (its transforms applied).
  QImage Shown(const QString& file) {
    // Goes through PNG so that Qt needs no HEIF reader of its own. RGB32 drops the alpha, and
    // pixel() then gives the plain colour.
    const QString png = file + ".png";
    EXPECT_EQ(RunTool("heif-convert", {file, png}), 0);
    return QImage(png).convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir FTmp;
};

// The colour passes through a lossy codec, so it is matched by range. The picture itself stays out
// of the range: its red does not go above 167.
bool NearStamp(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200; }

TEST_F(HEIFFormatTest, SniffTellsHEIFByItsBrandsAndLeavesVideosAlone) {
  const TPictureFormat& row = PictureFormatNamed("a.heic");
  ASSERT_EQ(row.Name, "HEIF");
  const auto box = [](const char* major, const char* compatible) {
    // The literal is split because \x18 followed by an f would read as one longer hex escape. The
    // explicit 8 keeps the zero bytes at its start. The rest is the major brand, four zero bytes
    // of minor version and one compatible brand.
    return QByteArray(
               "\0\0\0\x18"
               "ftyp",
               8) +
           major + QByteArray(4, '\0') + compatible;
  };
  // An unknown major brand is decided by the compatible one, as with abcd and heix, while isom as
  // the major brand is refused even with mif1 beside it. The last row has the right letters but no
  // box length before them.
  const struct {
    QByteArray Head;
    bool HEIF;
  } cases[] = {
      {box("heic", "mif1"), true},     {box("mif1", "heic"), true},
      {box("avif", "mif1"), true},     {box("msf1", "hevc"), true},
      {box("abcd", "heix"), true},     {box("isom", "mif1"), false},
      {box("mp42", "isom"), false},    {box("qt  ", "qt  "), false},
      {box("crx ", "isom"), false},    {QByteArray("\xFF\xD8\xFF\xE0", 4), false},
      {QByteArray("ftypheic"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(row.Sniff(c.Head.left(kSniffBytes + 4)), c.HEIF) << c.Head.toStdString();
  EXPECT_TRUE(row.Sniff(MakeHEIF({}).left(kSniffBytes)));
  // The content wins over a name that says JPEG.
  EXPECT_EQ(PictureFormatOf(Save("named.jpg", MakeHEIF({}))).Name, "HEIF");
}

// A phone's photo: stored on its side with an irot, EXIF orientation 6 beside it.
TEST_F(HEIFFormatTest, RotatedPhotoIsStampedWhereTheViewerShowsItsCornerAndKeepsItsMetadata) {
  // All four extras are set at once, so that the irot, the EXIF orientation, the profile and the
  // thumbnail are checked on the same photo.
  TFixture f;
  f.Metadata = f.Rotated = f.ICC = f.Thumbnail = true;
  const QString source = Save("phone.heic", MakeHEIF(f));
  THEIFContainer in;
  in.LoadFromFile(source);
  EXPECT_EQ(in.PictureSize(), QSize(kHeight, kWidth));
  // The file's EXIF says 6, but the irot already accounts for that turn. The container must report
  // an upright picture, or the photo would be turned twice.
  EXPECT_EQ(in.ExifData().Orientation(), toTopLeft);
  EXPECT_EQ(in.ICCProfile(), SRGBProfile());

  QSize drawnOn;
  const QString output = Stamp(source, &drawnOn);
  EXPECT_EQ(drawnOn, QSize(kHeight, kWidth));
  if (Have("heif-info")) {
    EXPECT_EQ(RunTool("heif-info", {output}), 0);
  }
  if (Have("heif-convert")) {
    const QImage shown = Shown(output);
    ASSERT_EQ(shown.size(), QSize(kHeight, kWidth));
    // The point (162, 232) lies near the middle of the stamp. The two points tested in the top
    // corners must be free of it, which would catch a raster drawn on in its stored position.
    EXPECT_TRUE(NearStamp(shown.pixel(shown.width() - 30, shown.height() - 24)));
    EXPECT_FALSE(NearStamp(shown.pixel(30, 24)));
    EXPECT_FALSE(NearStamp(shown.pixel(shown.width() - 30, 24)));
  }
  THEIFContainer again;
  again.LoadFromFile(output);
  EXPECT_EQ(again.ThumbnailSide(), 64);
  EXPECT_EQ(again.ICCProfile(), SRGBProfile());
  // Skipped only here, so the checks that need no tool have already run.
  if (!Have("exiftool")) GTEST_SKIP() << "exiftool missing";
  const QJsonObject before = ExifTool(source), after = ExifTool(output);
  for (const char* tag :
       {"IFD0:Model", "ExifIFD:DateTimeOriginal", "GPS:GPSLatitude", "GPS:GPSLongitude", "XMP-dc:Creator"}) {
    EXPECT_FALSE(before.value(tag).isUndefined()) << tag;
    EXPECT_EQ(after.value(tag), before.value(tag)) << tag;
  }
  EXPECT_EQ(before.value("IFD0:Orientation").toInt(), 6);
  // The value 1 means upright. A missing tag also reads as 1 through the default, as a file
  // without one is shown the same way.
  EXPECT_EQ(after.value("IFD0:Orientation").toInt(1), 1);
}

TEST_F(HEIFFormatTest, DeepPicturesStayDeepAndAlphaIsKept) {
  // Ten bits do not fit an 8-bit raster, so that photo must decode to 16 bits per channel; the
  // 8-bit photo with alpha must come as ARGB32.
  const struct {
    const char* Name;
    int BitDepth;
    bool Alpha;
    QImage::Format Decoded;
  } cases[] = {
      {"ten.heic", 10, false, QImage::Format_RGBX64},
      {"alpha.heic", 8, true, QImage::Format_ARGB32},
  };
  for (const auto& c : cases) {
    TFixture f;
    f.BitDepth = c.BitDepth;
    f.Alpha = c.Alpha;
    const QString source = Save(c.Name, MakeHEIF(f));
    QImage::Format decoded = QImage::Format_Invalid;
    THEIFContainer in;
    in.LoadFromFile(source);
    THEIFCodec codec;
    // This pass draws nothing and only records the raster's format; Stamp then loads the photo
    // again with a codec of its own.
    codec.Transcode(in.Bytes(), 80, false, [&](QImage& raster, int) { decoded = raster.format(); });
    EXPECT_EQ(decoded, c.Decoded) << c.Name;
    const QString output = Stamp(source);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const THEIFFile written(bytes, 0);
    EXPECT_EQ(written.BitDepth(), c.BitDepth) << c.Name;
    EXPECT_EQ(written.HasAlpha(), c.Alpha) << c.Name;
    if (Have("heif-convert")) {
      EXPECT_TRUE(NearStamp(Shown(output).pixel(kWidth - 30, kHeight - 24))) << c.Name;
    }
  }
}

// sRGB red in the photo's Display P3, through the profile its numbers make.
TEST_F(HEIFFormatTest, DisplayP3NumbersGiveAProfileAndGoOutAsNumbers) {
  // No ICC profile is embedded here, so whatever ICCProfile() answers has been built from the nclx
  // numbers.
  TFixture f;
  f.DisplayP3 = true;
  const QString source = Save("p3.heic", MakeHEIF(f));
  THEIFContainer in;
  in.LoadFromFile(source);
  ASSERT_TRUE(in.ColorCode().has_value());
  EXPECT_EQ(in.ColorCode()->Primaries, heif_color_primaries_SMPTE_EG_432_1);
  const QByteArray profile = in.ICCProfile();
  ASSERT_EQ(ProfileColorSpace(profile), psRGB);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE p3 = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
  // Converting a known colour tests what the profile does rather than its bytes. Pure sRGB red
  // lies inside the wider P3 gamut, so it comes out as about (234, 51, 35); a profile that was
  // really sRGB would give (255, 0, 0).
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, p3, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(transform, nullptr);
  const uchar red[3] = {255, 0, 0};
  uchar converted[3] = {};
  cmsDoTransform(transform, red, converted, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(p3);
  cmsCloseProfile(srgb);
  EXPECT_NEAR(converted[0], 234, 2);
  EXPECT_NEAR(converted[1], 51, 2);
  EXPECT_NEAR(converted[2], 35, 2);

  const QString output = Stamp(source);
  QFile file(output);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const THEIFFile written(bytes, 0);
  // Stamp did pass the built profile to the output container, yet the file must hold the numbers
  // alone and no ICC profile.
  EXPECT_EQ(heif_image_handle_get_raw_color_profile_size(written.Primary()), 0u);
  THEIFContainer again;
  again.LoadFromFile(output);
  EXPECT_EQ(again.ColorCode(), in.ColorCode());
}

// An AV1 photo must be written as AV1 again and not turn into HEVC, the codec that MakeHEIF takes
// by default.
TEST_F(HEIFFormatTest, AVIFStaysAVIF) {
  TFixture f;
  f.AV1 = true;
  const QString output = Stamp(Save("photo.avif", MakeHEIF(f)));
  QFile file(output);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(THEIFFile(bytes, 0).AV1());
  if (Have("heif-convert")) {
    EXPECT_TRUE(NearStamp(Shown(output).pixel(kWidth - 30, kHeight - 24)));
  }
}

TEST_F(HEIFFormatTest, QualityEstimateFollowsTheSourcesSize) {
  // The picture is the same for 20, 50 and 90, so only the encoded size differs. The estimates
  // need not hit those numbers, only rise; starting from 0 also requires the first to be above 0,
  // the answer kept for bytes that are no picture.
  THEIFCodec codec;
  int last = 0;
  for (int quality : {20, 50, 90}) {
    TFixture f;
    f.Quality = quality;
    const int estimated = codec.EstimateQuality(MakeHEIF(f));
    EXPECT_GT(estimated, last) << quality;
    last = estimated;
  }
  EXPECT_EQ(codec.EstimateQuality(QByteArray("not a picture")), 0);
}

TEST_F(HEIFFormatTest, DamagedOrCutFilesGiveTheirReason) {
  const QByteArray photo = MakeHEIF({});
  const TPictureFormat& row = PictureFormatNamed("a.heic");
  QByteArray scrambled = photo;
  // Flips bits in every third byte from 32 to 197, 56 bytes in all. XOR with a non-zero value
  // changes each of them, while the file keeps its length and its first 32 bytes.
  for (qsizetype i = 32; i < 200; i += 3) scrambled[i] = char(scrambled[i] ^ 0x5A);  // the item boxes
  const struct {
    const char* Name;
    QByteArray Bytes;
    bool Whole;
  } cases[] = {
      {"cut.heic", photo.left(photo.size() * 2 / 3), false},
      {"header.heic", photo.left(40), false},
      {"scrambled.heic", scrambled, true},
      {"empty.heic", QByteArray(), false},
  };
  for (const auto& c : cases) {
    QFile file(Save(c.Name, c.Bytes));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The scrambled file still counts as whole, since nothing is missing from it. Its damage has
    // to come out in the loading or in Check below.
    EXPECT_EQ(row.IsWhole(file), c.Whole) << c.Name;
    // Either step may refuse the file. Reaching ADD_FAILURE means both accepted it, and an
    // exception of another type fails the test as well.
    try {
      THEIFContainer in;
      in.LoadFromFile(file.fileName());
      THEIFCodec codec;
      codec.Check(in.Bytes());
      ADD_FAILURE() << c.Name << " read as whole";
    } catch (const std::runtime_error& e) {
      EXPECT_GT(std::strlen(e.what()), 3u) << c.Name;
    }
  }
  QFile whole(Save("whole.heic", photo));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  EXPECT_TRUE(row.IsWhole(whole));
}

TEST_F(HEIFFormatTest, PicturesBeyondTheLimitAreRefusedBeforeDecoding) {
  THEIFCodec codec;
  // The limit is 256 * 192 - 1 = 49151 pixels, one less than the photo has, so the test sits right
  // at the boundary.
  codec.SetPixelLimit(kWidth * kHeight - 1);
  QImage raster;
  EXPECT_THROW(codec.Decode(MakeHEIF({}), raster), std::runtime_error);
  // The caller's raster must stay untouched when the picture is refused.
  EXPECT_TRUE(raster.isNull());
}

}  // namespace
