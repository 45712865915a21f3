// A photo loaded with the library and written again as the batch run writes a
// stamped one: a new picture, its metadata carried.
#pragma once

#include <QBuffer>
#include <QByteArray>

#include <memory>

#include "metadata/ExifJPEGImageEx.h"
#include "metadata/container/StreamHelper.h"

namespace fixtures {

inline std::unique_ptr<TJPEGImageEx> Loaded(const QByteArray& bytes) {
  auto image = std::make_unique<TJPEGImageEx>();
  TReadBuffer in(bytes);
  image->LoadFromStream(in);
  return image;
}

inline QByteArray Saved(TJPEGImageEx& image) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  image.SaveToStream(out);
  return out.data();
}

// The photo with a new picture and its metadata, as the batch run makes it:
// the description marked, everything carried (or EXIF and density alone).
inline QByteArray Stamped(const QByteArray& photo, bool keepMeta = true) {
  auto loaded = Loaded(photo);
  TJPEGImageEx& source = *loaded;
  source.ExifData().SetImageDescription("(stamped)");
  TJPEGImageEx output;
  output.Assign(source.ToImage());
  output.SetExifData(source.ExifData());
  if (keepMeta) {
    output.SetIPTCData(source.IPTCData());
    output.SetXMPPacket(source.XMPPacket());
    if (source.ExifData().HasThumbnail())
      output.ExifData().SetThumbnail(&source.ExifData().Thumbnail());
    else
      output.ExifData().SetThumbnailStrips(source.ExifData().ThumbnailStrips());
  }
  output.CarrySegmentsFrom(source, keepMeta);
  return Saved(output);
}

}  // namespace fixtures
