// TJPEGImageEx: a JPEG picture together with its EXIF, IPTC and XMP metadata
// (and its ICC colour profile). The picture is a codec object it holds
// (TJPEGImage), not one it is: every change of it goes through this class.
//
// Loading fills the metadata objects from the file's segments. Saving writes the
// compressed picture exactly as held when nothing changed since the last load or
// assignment; otherwise its header segments are written anew around the
// compressed picture (JPEGOutput): JFIF, EXIF, XMP, Photoshop and ICC from the
// metadata objects, everything else from the file, in the file's order. The
// batch run uses two of these: the source photo and the stamped output built
// from a raster, which carries the source's segments (CarrySegmentsFrom).
//
// The writing side of TExifData (the TIFF block layout, WriteToJPEGStream and the
// typed setters) lives in ExifWriter.cpp.
#pragma once

#include "metadata/Exif.h"
#include "metadata/IPTC.h"
#include "metadata/JPEGOutput.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/BaseUtils.h"
#include "platform/JPEGImage.h"
#include "platform/SafeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum TAssignOption { jaPreserveMetadata = 0x1 };
Q_DECLARE_FLAGS(TAssignOptions, TAssignOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAssignOptions)

// Raised when a metadata segment cannot be made to fit the 16-bit JPEG segment
// length even after the droppable parts (the EXIF thumbnail) are left out.
class EMetadataTooLarge : public EJPEGSegmentTooLarge {
 public:
  explicit EMetadataTooLarge(const QString& message);
};

class TJPEGImageEx {
 public:
  TJPEGImageEx();
  ~TJPEGImageEx();

  TJPEGImageEx(const TJPEGImageEx&) = delete;
  TJPEGImageEx& operator=(const TJPEGImageEx&) = delete;

  // Platform load, then the metadata objects are refilled from the bytes.
  void LoadFromStream(QIODevice& stream);
  // The file's checks of TJPEGImage::LoadFromFile, then LoadFromStream.
  void LoadFromFile(const QString& fileName);
  // Unchanged: the compressed data as held. Changed: metadata segments rewritten.
  void SaveToStream(QIODevice& stream);
  // SaveToStream into a safe file, as TJPEGImage::SaveToFile writes one.
  void SaveToFile(const QString& fileName);
  QString SaveToFile(const QString& fileName, const TSafeFileOptions& options);

  // The head of what SaveToStream would write for a picture whose compressed
  // bytes begin with compressedHead (SOI up to the end of its SOS segment, as
  // an encoder writes them): SOI, the header segments, and the encoder's
  // head after its own JFIF header. The file is this head followed by the
  // compressed bytes after it. Nothing can follow a picture known by its head
  // alone: an MPF index goes with its pictures (SaveWithPicture keeps them).
  QByteArray SaveHead(QByteArrayView compressedHead);

  // Writes the metadata with a new picture compressed elsewhere (an
  // encoder's output, SOI to EOI) as a safe file, as SaveToFile would write
  // it had the picture been assigned: SOI and the header segments, the
  // picture after the encoder's own JFIF header, and what the photo had
  // after its picture, in one gathered write, synced once, and the file is
  // named only then. Answers the name it took, or an empty text when the
  // name was taken and not to be replaced (as SaveToFile does).
  QString SaveWithPicture(const QString& fileName, QByteArrayView compressed, const TSafeFileOptions& options);
  // SaveWithPicture's first half: the file written and synced, still without
  // a name; its Commit names it. Throws EJPEGError when it cannot be written.
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, QByteArrayView compressed,
                                              const TSafeFileOptions& options);

  // Another JPEG image: its picture, then metadata reloaded from the new bytes.
  void Assign(const TJPEGImage& source);
  void Assign(const TJPEGImageEx& source) { Assign(source.Picture()); }
  // A raster: compressed afresh when saved; EXIF, XMP, IPTC and ICC are cleared.
  void Assign(const QImage& source);
  // A raster; with jaPreserveMetadata the metadata and the header segments
  // are kept as a save of a new picture keeps them (CarrySegmentsFrom).
  void Assign(const QImage& source, TAssignOptions options);

  // For the next save of an assigned raster: takes over from source, the photo
  // this image's metadata came from, what its file holds beyond the metadata
  // objects. With allSegments, every header segment the new picture leaves
  // right (comments, APPn segments, Photoshop resources beside the IPTC
  // block, extended XMP, the MPF index) and what follows its picture (the MPF
  // pictures); always its JFIF density. A load or an assignment forgets it.
  void CarrySegmentsFrom(const TJPEGImageEx& source, bool allSegments = true);

  // Given, a save of a new picture makes the old picture's previews again
  // with it (TJPEGOutputSources::Previews); null keeps them as they are.
  std::function<QByteArray(QSize size, qint64 maxBytes)> Previews;

  // A new EXIF thumbnail from the picture, fitted into the box (fit rule).
  void CreateThumbnail(int thumbnailWidth = 160, int thumbnailHeight = 120);

  // A parser over a copy of the image's bytes (as SaveToStream writes them).
  std::shared_ptr<IJPEGHeaderParser> Segments(const TJPEGMarkers& markersToLookFor);
  std::shared_ptr<IJPEGHeaderParser> Segments();
  // Removes segments by marker; answers the markers actually removed.
  TJPEGMarkers RemoveSegments(const TJPEGMarkers& markers);
  // Removes EXIF, IPTC and/or XMP segments; answers the kinds removed.
  TJPEGMetadataKinds RemoveMetadata(TJPEGMetadataKinds kinds);

  TExifData& ExifData() { return *FExifData; }
  const TExifData& ExifData() const { return *FExifData; }
  TIPTCData& IPTCData() { return *FIPTCData; }
  const TIPTCData& IPTCData() const { return *FIPTCData; }
  TXMPPacket& XMPPacket();
  const TXMPPacket& XMPPacket() const;

  // Whole-object assignments; each marks the image changed. SetExifData keeps
  // the maker note at its original offset, so that it stays readable.
  void SetExifData(const TExifData& source);
  void SetIPTCData(const TIPTCData& source);
  void SetXMPPacket(const TXMPPacket& source);

  // The ICC colour profile (joined from its APP2 "ICC_PROFILE" chunks), empty
  // when the photo has none. Setting it marks the image changed; on save the
  // profile is written where the photo had one, else after the JFIF, EXIF,
  // XMP and Photoshop segments.
  QByteArray ICCProfile() const { return FICCProfile; }
  void SetICCProfile(const QByteArray& profile);

  bool ChangedSinceLastLoad() const { return FChangedSinceLastLoad; }

  // Marks the image changed.
  void Changed();

  // The picture as held, with the settings below: what a codec decodes.
  const TJPEGImage& Picture() const;
  // Of the picture, as TJPEGImage answers them.
  const QByteArray& Data() const { return Picture().Data(); }
  bool Empty() const { return FPicture.Empty(); }
  bool HoldsRaster() const { return FPicture.HoldsRaster(); }
  int Width() const { return Picture().Width(); }
  int Height() const { return Picture().Height(); }
  bool HeaderValid() const { return Picture().HeaderValid(); }
  TJPEGColorSpace ColorSpace() const { return Picture().ColorSpace(); }
  void DecodeTo(QImage& raster, bool* throughProfile = nullptr) const { Picture().DecodeTo(raster, throughProfile); }
  void DecodeScaledTo(QImage& raster, int denominator, bool* throughProfile = nullptr) const {
    Picture().DecodeScaledTo(raster, denominator, throughProfile);
  }
  QImage ToImage() const { return Picture().ToImage(); }
  // Replaces the picture by compressed bytes, unchecked; the metadata stays.
  void SetData(const QByteArray& bytes);
  // Empties the picture; the metadata stays.
  void Clear();

  // As TJPEGImage's: for compressing an assigned raster, and for decoding.
  int CompressionQuality = 90;
  bool CompressGrayscale = false;
  TJPEGPerformance Performance = jpBestQuality;

 private:
  void ReloadMetadata();
  void ConnectExifChange();
  void DisconnectExifChange();
  QByteArray SaveToBytes();
  void LoadFromBytes(const QByteArray& bytes);
  // The segments around a picture of pictureSize bytes (without SOI and
  // header segments; below 0 when nothing may follow it): own's when it is
  // the photo's own picture, else the carried ones. picture (null when it
  // cannot be decoded) gives its size and a thumbnail where one is made.
  TJPEGOutput BuildOutput(const TJPEGFileParts* own, bool newPicture, qint64 pictureSize, const TJPEGImage* picture);
  static QByteArray Head(const TJPEGOutput& output);

  mutable TJPEGImage FPicture;  // its settings are the fields above, handed on by Picture()
  std::unique_ptr<TExifData> FExifData;
  std::unique_ptr<TIPTCData> FIPTCData;
  QByteArray FICCProfile;
  // The file whose segments a new picture carries, and whether all of them.
  std::shared_ptr<const TJPEGFileParts> FCarried;
  bool FCarryAll = true;
  bool FChangedSinceLastLoad = false;
};

// --- Helpers shared with tests (no object state) ---------------------------

// The fit rule: w x h scaled to fill a maxW x maxH box, keeping the aspect
// ratio; enlarges as well as shrinks; halves round to even.
QSize FitThumbnailSize(int w, int h, int maxW, int maxH);

// ICC profiles in JPEG: APP2 segments whose data is "ICC_PROFILE" 00, a 1-based
// sequence number, the chunk count, then a piece of the profile.
QList<QByteArray> SplitICCProfile(const QByteArray& profile);     // segment data
QByteArray JoinICCProfile(const QList<QByteArray>& segmentData);  // "" if inconsistent
bool IsICCProfileSegment(const QByteArray& segmentData);
// Reads the profile of a JPEG held in memory ("" when there is none).
QByteArray ReadICCProfile(const QByteArray& jpeg);
