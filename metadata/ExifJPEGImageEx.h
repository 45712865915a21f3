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
  explicit EMetadataTooLarge(const QString& Message);
};

class TJPEGImageEx {
 public:
  TJPEGImageEx();
  ~TJPEGImageEx();

  TJPEGImageEx(const TJPEGImageEx&) = delete;
  TJPEGImageEx& operator=(const TJPEGImageEx&) = delete;

  // Platform load, then the metadata objects are refilled from the bytes.
  void LoadFromStream(QIODevice& Stream);
  // The file's checks of TJPEGImage::LoadFromFile, then LoadFromStream.
  void LoadFromFile(const QString& FileName);
  // Unchanged: the compressed data as held. Changed: metadata segments rewritten.
  void SaveToStream(QIODevice& Stream);
  // SaveToStream into a safe file, as TJPEGImage::SaveToFile writes one.
  void SaveToFile(const QString& FileName);
  QString SaveToFile(const QString& FileName, const TSafeFileOptions& Options);

  // The head of what SaveToStream would write for a picture whose compressed
  // bytes begin with CompressedHead (SOI up to the end of its SOS segment, as
  // an encoder writes them): SOI, the header segments, and the encoder's
  // head after its own JFIF header. The file is this head followed by the
  // compressed bytes after it. Nothing can follow a picture known by its head
  // alone: an MPF index goes with its pictures (SaveWithPicture keeps them).
  QByteArray SaveHead(QByteArrayView CompressedHead);

  // Writes the metadata with a new picture compressed elsewhere (an
  // encoder's output, SOI to EOI) as a safe file, as SaveToFile would write
  // it had the picture been assigned: SOI and the header segments, the
  // picture after the encoder's own JFIF header, and what the photo had
  // after its picture, in one gathered write, synced once, and the file is
  // named only then. Answers the name it took, or an empty text when the
  // name was taken and not to be replaced (as SaveToFile does).
  QString SaveWithPicture(const QString& FileName, QByteArrayView Compressed, const TSafeFileOptions& Options);
  // SaveWithPicture's first half: the file written and synced, still without
  // a name; its Commit names it. Throws EJPEGError when it cannot be written.
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& FileName, QByteArrayView Compressed,
                                              const TSafeFileOptions& Options);

  // Another JPEG image: its picture, then metadata reloaded from the new bytes.
  void Assign(const TJPEGImage& Source);
  void Assign(const TJPEGImageEx& Source) { Assign(Source.Picture()); }
  // A raster: compressed afresh when saved; EXIF, XMP, IPTC and ICC are cleared.
  void Assign(const QImage& Source);
  // A raster; with jaPreserveMetadata the metadata and the header segments
  // are kept as a save of a new picture keeps them (CarrySegmentsFrom).
  void Assign(const QImage& Source, TAssignOptions Options);

  // For the next save of an assigned raster: takes over from Source, the photo
  // this image's metadata came from, what its file holds beyond the metadata
  // objects. With AllSegments, every header segment the new picture leaves
  // right (comments, APPn segments, Photoshop resources beside the IPTC
  // block, extended XMP, the MPF index) and what follows its picture (the MPF
  // pictures); always its JFIF density. A load or an assignment forgets it.
  void CarrySegmentsFrom(const TJPEGImageEx& Source, bool AllSegments = true);

  // Given, a save of a new picture makes the old picture's previews again
  // with it (TJPEGOutputSources::Previews); null keeps them as they are.
  std::function<QByteArray(QSize Size, qint64 MaxBytes)> Previews;

  // A new EXIF thumbnail from the picture, fitted into the box (fit rule).
  void CreateThumbnail(int ThumbnailWidth = 160, int ThumbnailHeight = 120);

  // A parser over a copy of the image's bytes (as SaveToStream writes them).
  std::shared_ptr<IJPEGHeaderParser> Segments(const TJPEGMarkers& MarkersToLookFor);
  std::shared_ptr<IJPEGHeaderParser> Segments();
  // Removes segments by marker; answers the markers actually removed.
  TJPEGMarkers RemoveSegments(const TJPEGMarkers& Markers);
  // Removes EXIF, IPTC and/or XMP segments; answers the kinds removed.
  TJPEGMetadataKinds RemoveMetadata(TJPEGMetadataKinds Kinds);

  TExifData& ExifData() { return *FExifData; }
  const TExifData& ExifData() const { return *FExifData; }
  TIPTCData& IPTCData() { return *FIPTCData; }
  const TIPTCData& IPTCData() const { return *FIPTCData; }
  TXMPPacket& XMPPacket();
  const TXMPPacket& XMPPacket() const;

  // Whole-object assignments; each marks the image changed. SetExifData keeps
  // the maker note at its original offset, so that it stays readable.
  void SetExifData(const TExifData& Source);
  void SetIPTCData(const TIPTCData& Source);
  void SetXMPPacket(const TXMPPacket& Source);

  // The ICC colour profile (joined from its APP2 "ICC_PROFILE" chunks), empty
  // when the photo has none. Setting it marks the image changed; on save the
  // profile is written where the photo had one, else after the JFIF, EXIF,
  // XMP and Photoshop segments.
  QByteArray ICCProfile() const { return FICCProfile; }
  void SetICCProfile(const QByteArray& Profile);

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
  void DecodeTo(QImage& Raster, bool* ThroughProfile = nullptr) const { Picture().DecodeTo(Raster, ThroughProfile); }
  void DecodeScaledTo(QImage& Raster, int Denominator, bool* ThroughProfile = nullptr) const {
    Picture().DecodeScaledTo(Raster, Denominator, ThroughProfile);
  }
  QImage ToImage() const { return Picture().ToImage(); }
  // Replaces the picture by compressed bytes, unchecked; the metadata stays.
  void SetData(const QByteArray& Bytes);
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
  void LoadFromBytes(const QByteArray& Bytes);
  // The segments around a picture of PictureSize bytes (without SOI and
  // header segments; below 0 when nothing may follow it): Own's when it is
  // the photo's own picture, else the carried ones. Picture (null when it
  // cannot be decoded) gives its size and a thumbnail where one is made.
  TJPEGOutput BuildOutput(const TJPEGFileParts* Own, bool NewPicture, qint64 PictureSize, const TJPEGImage* Picture);
  static QByteArray Head(const TJPEGOutput& Output);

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

// The fit rule: W x H scaled to fill a MaxW x MaxH box, keeping the aspect
// ratio; enlarges as well as shrinks; halves round to even.
QSize FitThumbnailSize(int W, int H, int MaxW, int MaxH);

// ICC profiles in JPEG: APP2 segments whose data is "ICC_PROFILE" 00, a 1-based
// sequence number, the chunk count, then a piece of the profile.
QList<QByteArray> SplitICCProfile(const QByteArray& Profile);     // segment data
QByteArray JoinICCProfile(const QList<QByteArray>& SegmentData);  // "" if inconsistent
bool IsICCProfileSegment(const QByteArray& SegmentData);
// Reads the profile of a JPEG held in memory ("" when there is none).
QByteArray ReadICCProfile(const QByteArray& JPEG);
