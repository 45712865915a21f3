// Whole files in and out for the file-name forms of the metadata objects:
// the bytes arrive whole, and every failure names the file it failed on.
#include "metadata/MetadataFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "metadata/Exif.h"

TEST(MetadataFile, WholeFilesRoundTripAndReplace) {
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  const QString Name = Temp.filePath("photo.jpg");
  // The first content is far longer than the second, so a replace that wrote over the old bytes
  // without cutting the file would leave 99,995 of them behind "short" and fail the second
  // comparison.
  const QByteArray First(100000, 'a'), Second("short");
  WriteWholeFile(Name, First);
  EXPECT_EQ(ReadWholeFile(Name), First);
  WriteWholeFile(Name, Second);
  EXPECT_EQ(ReadWholeFile(Name), Second);
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Files), QStringList{"photo.jpg"}) << "no temporary file left";
}

TEST(MetadataFile, EveryFileNameFormNamesTheFileItFailedOn) {
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  const QString Missing = Temp.filePath("missing.jpg");
  // The folder is never created, so a write fails on the path itself, whereas Missing lies in an
  // existing folder and fails for want of the file.
  const QString NoFolder = Temp.filePath("no-folder/packet.xmp");
  TExifData Exif;
  TIPTCData IPTC;
  TXMPPacket XMP;
  XMP.UpdateProperty(xsTIFF, "Make", "Maker");
  // File is the path the message must contain, and Write picks the exception type: true expects
  // EWriteError, false EReadError. Saving into a JPEG or graphic counts as false, because the
  // missing image fails as a read before anything is written.
  struct Case {
    const char* Name;
    QString File;
    std::function<void()> Run;
    bool Write;
  } Cases[] = {
      {"read a whole file", Missing, [&] { ReadWholeFile(Missing); }, false},
      {"write into a missing folder", NoFolder, [&] { WriteWholeFile(NoFolder, "x"); }, true},
      {"write over a folder", Temp.path(), [&] { WriteWholeFile(Temp.path(), "x"); }, true},
      {"EXIF from a graphic", Missing, [&] { Exif.LoadFromGraphic(Missing); }, false},
      {"EXIF from a JPEG", Missing, [&] { Exif.LoadFromJPEG(Missing); }, false},
      {"IPTC from a graphic", Missing, [&] { IPTC.LoadFromGraphic(Missing); }, false},
      {"IPTC from a JPEG", Missing, [&] { IPTC.LoadFromJPEG(Missing); }, false},
      {"IPTC into a JPEG", Missing, [&] { IPTC.SaveToJPEG(Missing); }, false},
      {"IPTC into a graphic", Missing, [&] { IPTC.SaveToGraphic(Missing); }, false},
      {"XMP from a graphic", Missing, [&] { XMP.LoadFromGraphic(Missing); }, false},
      {"XMP from a JPEG", Missing, [&] { XMP.LoadFromJPEG(Missing); }, false},
      {"XMP from a packet file", Missing, [&] { XMP.LoadFromFile(Missing); }, false},
      {"XMP into a graphic", Missing, [&] { XMP.SaveToGraphic(Missing); }, false},
      {"XMP into a packet file", NoFolder, [&] { XMP.SaveToFile(NoFolder); }, true},
  };
  // The cases share Exif, IPTC and XMP by reference and run in table order. An exception of
  // another type leaves the loop and fails the whole test.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      C.Run();
      // ADD_FAILURE is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EWriteError& E) {
      EXPECT_TRUE(C.Write);
      EXPECT_NE(std::string(E.what()).find(C.File.toStdString()), std::string::npos) << E.what();
    } catch (const EReadError& E) {
      EXPECT_FALSE(C.Write);
      EXPECT_NE(std::string(E.what()).find(C.File.toStdString()), std::string::npos) << E.what();
    }
  }
  EXPECT_FALSE(QFile::exists(Missing)) << "a failed rewrite creates nothing";
}
