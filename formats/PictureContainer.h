// PictureContainer: a photo file as its metadata around a picture.
//
// A container reads a file's metadata (EXIF, IPTC, XMP, the colour profile
// and whatever else the format keeps beside its picture) into the metadata
// objects, and writes them back around a new picture keeping everything else
// the file held. It never decodes the picture: that is the codec's
// (formats/PictureCodec.h).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class IPictureCodec;
class TExifData;
class TIPTCData;
class TSafeFile;
class TXMPPacket;
struct TSafeFileOptions;

class IPictureContainer {
 public:
  virtual ~IPictureContainer() = default;

  // Reads the file whole: its metadata into the objects, its bytes into
  // Bytes(). Throws with the reason when it is not a picture of the format.
  virtual void LoadFromFile(const QString& fileName) = 0;
  // The same for a file opened for reading already (at its start).
  virtual void LoadFromOpenFile(QIODevice& file) = 0;
  // The file as read: what the codec decodes.
  virtual const QByteArray& Bytes() const = 0;
  // The picture's size, from its header; empty when it is unreadable.
  virtual QSize PictureSize() const = 0;
  // Forgets the file and its metadata.
  virtual void Clear() = 0;

  virtual TExifData& ExifData() = 0;
  virtual TIPTCData& IPTCData() = 0;
  virtual TXMPPacket& XMPPacket() = 0;
  // The colour profile, empty when the file has none.
  virtual QByteArray ICCProfile() const = 0;
  virtual void SetExifData(const TExifData& source) = 0;
  virtual void SetIPTCData(const TIPTCData& source) = 0;
  virtual void SetXMPPacket(const TXMPPacket& source) = 0;
  virtual void SetICCProfile(const QByteArray& profile) = 0;

  // For the next write: takes over from source, the photo the metadata came
  // from, what its file holds beyond the metadata objects (all of it, or
  // only what describes the picture itself).
  virtual void CarryFrom(const IPictureContainer& source, bool everything) = 0;
  // The size a small copy of the new picture must cover for the previews
  // the file holds (the EXIF thumbnail counted when withExif); empty: none.
  virtual QSize PreviewsWanted(bool withExif) const = 0;
  // What the new picture is: gray or colour, and the quality that the
  // previews and thumbnail made with it are written at.
  virtual void SetGrayscale(bool grayscale) = 0;
  virtual bool Grayscale() const = 0;
  virtual void SetQuality(int quality) = 0;
  // Given, the previews are made again from this small copy of the new
  // picture; null keeps them as they are.
  virtual void SetPreviewPicture(std::function<QImage()> picture) = 0;
  // What this photo's file holds that no stamped file of it keeps (pictures
  // beside the main one that the format's writer cannot carry), said for the
  // log ("its depth map"); empty when everything can go along.
  virtual QString NotCarried() const { return QString(); }
  // Writes the metadata around the picture the codec (one of this format)
  // encoded last, as a safe file written and synced, still without its name
  // (the caller commits it). A format whose library writes picture and
  // metadata in one may finish the encoding here: its failure then throws
  // EPictureEncodeError.
  virtual std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                                      const TSafeFileOptions& options) = 0;
};
