// Loads arbitrary bytes as a graphic into an EXIF data object, then reads back
// every typed value and every tag of every section, the maker note included.
// Loading may raise the library's own errors; nothing may crash, hang or leak.
#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "metadata/Exif.h"

namespace {

void ReadEverything(TExifData& exif) {
  (void)exif.DateTime(), (void)exif.DateTimeOriginal(), (void)exif.DateTimeDigitized();
  (void)exif.ImageDescription(), (void)exif.CameraMake(), (void)exif.CameraModel();
  (void)exif.Software(), (void)exif.Copyright(), (void)exif.Author(), (void)exif.Title();
  (void)exif.Comments(), (void)exif.Keywords(), (void)exif.Subject();
  (void)exif.CameraOwnerName(), (void)exif.ImageUniqueID();
  (void)exif.ExposureTime().AsString(), (void)exif.FNumber().Quotient();
  (void)exif.FocalLength().AsString(), (void)exif.DigitalZoomRatio().AsString();
  (void)exif.ExifImageWidth().AsString(), (void)exif.ExifImageHeight().AsString();
  (void)exif.ISOSpeedRatings().AsString(), (void)exif.ISOSpeedRatings().MissingOrInvalid();
  (void)exif.GPSAltitude().AsString(), (void)exif.GPSSpeed().AsString();
  for (const TGPSCoordinate* c : {static_cast<const TGPSCoordinate*>(&exif.GPSLatitude()),
                                  static_cast<const TGPSCoordinate*>(&exif.GPSLongitude()),
                                  static_cast<const TGPSCoordinate*>(&exif.GPSDestLatitude()),
                                  static_cast<const TGPSCoordinate*>(&exif.GPSDestLongitude())})
    (void)c->AsString(), (void)c->MissingOrInvalid();
  (void)exif.Orientation(), (void)exif.Empty(), (void)exif.HasMakerNote(), (void)exif.HasThumbnail();
  (void)exif.Resolution().MissingOrInvalid(), (void)exif.ThumbnailResolution().MissingOrInvalid();
  (void)exif.MakerNote().Endianness();
  for (TExifSection* section : exif.AllSections())
    for (const auto& tag : *section) {
      (void)tag->AsString();
      for (int i = 0; i < tag->ElementCount() && i < 4; ++i) (void)tag->GetElementAsString(i);
      (void)tag->ReadFraction(0, {}), (void)tag->IsPadding(), (void)tag->HasWindowsStringData();
    }
  if (exif.HasThumbnail()) (void)exif.Thumbnail().Width();
  // A copy sees the same tags.
  TExifData copy;
  copy.Assign(&exif);
  (void)copy.Sections(esMakerNote).Count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TExifData exif;
  try {
    exif.LoadFromGraphic(buffer);
  } catch (const EMirnExifException&) {
    // Damaged input may be refused with the library's errors; reading must still work.
  }
  ReadEverything(exif);
  return 0;
}
