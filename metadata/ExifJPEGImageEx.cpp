// TJPEGImageEx: a platform JPEG image with the photo's metadata objects.
// See ExifJPEGImageEx.h for the save rules; the EXIF block itself is written
// by ExifWriter.cpp and the APP13 segment by the IPTC unit.
#include "metadata/ExifJPEGImageEx.h"

#include "platform/SafeFile.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// "ICC_PROFILE" 00, then the 1-based chunk number and the chunk count.
const QByteArray ICCSignature("ICC_PROFILE\0", 12);
// The twelve signature bytes plus one byte each for the chunk number and the count.
constexpr int ICCHeaderSize = 14;
// A segment's 16-bit length counts its own two bytes, which leaves 65533 for data; less the 14
// header bytes, a chunk holds up to 65519 bytes of profile.
constexpr int MaxICCChunk = 65533 - ICCHeaderSize;

// Opened in the constructor, so a save can write to it at once.
class TWriteBuffer : public QBuffer {
 public:
  TWriteBuffer() { open(QIODevice::ReadWrite); }
};

QByteArray SegmentBytes(IFoundJPEGSegment& segment) { return segment.Data().data(); }

}  // namespace

// ---------------------------------------------------------------------------
// Fit rule and ICC chunks

QSize FitThumbnailSize(int w, int h, int maxW, int maxH) {
  // Without a positive size there is no ratio to work with; this also keeps the divisions below
  // from dividing by zero.
  if (w <= 0 || h <= 0) return QSize(0, 0);
  const double ratio = double(w) / double(h);
  // Halves go to the even neighbour (the default rounding mode).
  auto round = [](double v) { return int(std::nearbyint(v)); };
  int width, height;
  // A landscape picture fills the box's width first and falls back to its height when that
  // overflows. For 1000 x 800 in a 160 x 120 box the ratio is 1.25, so width 160 asks for height
  // 128; that is over 120, and the result is 150 x 120. Portrait and square pictures start from
  // the height instead.
  if (h < w) {
    width = maxW;
    height = round(maxW / ratio);
    if (height > maxH) {
      height = maxH;
      width = round(ratio * maxH);
    }
  } else {
    height = maxH;
    width = round(ratio * maxH);
    if (width > maxW) {
      width = maxW;
      height = round(maxW / ratio);
    }
  }
  return QSize(width, height);
}

bool IsICCProfileSegment(const QByteArray& segmentData) {
  // The size test also guarantees that bytes 12 and 13, which JoinICCProfile reads, exist. A
  // segment of just 14 bytes passes, as a chunk with an empty piece.
  return segmentData.size() >= ICCHeaderSize && segmentData.startsWith(ICCSignature);
}

QList<QByteArray> SplitICCProfile(const QByteArray& profile) {
  QList<QByteArray> chunks;
  if (profile.isEmpty()) return chunks;
  // Rounds up: 65519 bytes make one chunk, 65520 make two, the second with a single byte.
  const qint64 count = (profile.size() + MaxICCChunk - 1) / MaxICCChunk;
  // The number and the count are one byte each, so 255 chunks, or 16707345 bytes, is the largest
  // profile that can be written.
  if (count > 255)
    throw EMetadataTooLarge(QStringLiteral("ICC profile of %1 bytes is too large for a JPEG file").arg(profile.size()));
  for (qint64 i = 0; i < count; ++i) {
    QByteArray chunk = ICCSignature;
    chunk.append(char(i + 1));
    chunk.append(char(count));
    // The last piece may be shorter, since mid stops at the end of the profile.
    chunk.append(profile.mid(i * MaxICCChunk, MaxICCChunk));
    chunks.append(chunk);
  }
  return chunks;
}

// Gives the profile only when the set of chunks is complete and consistent, else an empty array.
// The chunks may come in any order, because the map sorts the pieces by their number.
QByteArray JoinICCProfile(const QList<QByteArray>& segmentData) {
  if (segmentData.isEmpty()) return {};
  std::map<int, QByteArray> pieces;
  int count = -1;
  for (const QByteArray& data : segmentData) {
    if (!IsICCProfileSegment(data)) return {};
    // Read as unsigned, because a plain char may be signed and would turn chunk 200 into -56.
    const int number = quint8(data[12]), total = quint8(data[13]);
    if (count < 0) count = total;
    // Every chunk must agree on the count, and each number appear once.
    if (total != count || number < 1 || number > total || pieces.count(number)) return {};
    pieces[number] = data.mid(ICCHeaderSize);
  }
  // The numbers are distinct and lie within 1 to count, so equal sizes prove that none is missing.
  // Chunks 1 and 3 of 3 give two pieces, and no profile.
  if (int(pieces.size()) != count) return {};
  QByteArray profile;
  for (const auto& [number, piece] : pieces) profile.append(piece);
  return profile;
}

QByteArray ReadICCProfile(const QByteArray& jpeg) {
  QList<QByteArray> chunks;
  try {
    TReadBuffer in(jpeg);
    auto parser = JPEGHeader(in, TJPEGMarkers{jmApp2});
    while (parser->MoveNext()) {
      QByteArray data = SegmentBytes(*parser->Current());
      // APP2 is shared with other uses, such as the MPF index, so segments without the ICC
      // signature are passed over.
      if (IsICCProfileSegment(data)) chunks.append(data);
    }
  } catch (const EMirnExifException&) {
    return {};  // a damaged segment structure carries no usable profile
  }
  return JoinICCProfile(chunks);
}

// ---------------------------------------------------------------------------

EMetadataTooLarge::EMetadataTooLarge(const QString& message) : EJPEGSegmentTooLarge(message.toStdString()) {}

TJPEGImageEx::TJPEGImageEx() : FExifData(std::make_unique<TExifData>()), FIPTCData(std::make_unique<TIPTCData>()) {
  ConnectExifChange();
}

// The callback holds a pointer to this image, so it is taken off before the members are destroyed.
TJPEGImageEx::~TJPEGImageEx() { DisconnectExifChange(); }

// Lets edits made directly through ExifData() mark the image changed. The IPTC object gets no such
// callback here, so code that edits IPTCData() in place must call Changed() itself, or a save may
// write the old bytes.
void TJPEGImageEx::ConnectExifChange() {
  FExifData->SetOnChange([this](TCustomExifData&) { Changed(); });
}

void TJPEGImageEx::DisconnectExifChange() { FExifData->SetOnChange(nullptr); }

TXMPPacket& TJPEGImageEx::XMPPacket() { return FExifData->XMPPacket(); }
const TXMPPacket& TJPEGImageEx::XMPPacket() const { return FExifData->XMPPacket(); }

void TJPEGImageEx::Changed() { FChangedSinceLastLoad = true; }

// Hands the public settings on to the held picture, which is mutable for this reason. Reach the
// picture through here whenever it may be compressed or decoded; using FPicture directly would
// work with the settings of an earlier call.
const TJPEGImage& TJPEGImageEx::Picture() const {
  FPicture.CompressionQuality = CompressionQuality;
  FPicture.CompressGrayscale = CompressGrayscale;
  FPicture.Performance = Performance;
  return FPicture;
}

void TJPEGImageEx::SetData(const QByteArray& bytes) {
  FPicture.SetData(bytes);
  Changed();
}

void TJPEGImageEx::Clear() {
  FPicture.Clear();
  Changed();
}

void TJPEGImageEx::SetExifData(const TExifData& source) {
  FExifData->AssignKeepingMakerNotePlace(source);
  Changed();
}

void TJPEGImageEx::SetIPTCData(const TIPTCData& source) {
  FIPTCData->Assign(&source);
  Changed();
}

void TJPEGImageEx::SetXMPPacket(const TXMPPacket& source) {
  XMPPacket().Assign(&source);
  Changed();
}

void TJPEGImageEx::SetICCProfile(const QByteArray& profile) {
  // An equal profile leaves the flag alone, so an otherwise unchanged image still saves as the
  // bytes it holds.
  if (profile == FICCProfile) return;
  FICCProfile = profile;
  Changed();
}

void TJPEGImageEx::ReloadMetadata() {
  if (Empty()) {
    FExifData->Clear(true);
    FIPTCData->Clear();
    FICCProfile.clear();
  } else {
    const QByteArray bytes = Data();
    TReadBuffer in(bytes);
    FExifData->LoadFromGraphic(in);
    // Both readers share one buffer, and the EXIF reader has moved its position; the IPTC reader
    // has to start from the beginning again.
    in.seek(0);
    FIPTCData->LoadFromGraphic(in);
    FICCProfile = ReadICCProfile(bytes);
  }
  // Must come last: refilling the EXIF object can fire its change callback, which would set the
  // flag again.
  FChangedSinceLastLoad = false;
}

void TJPEGImageEx::LoadFromStream(QIODevice& stream) {
  // Carried segments were meant for the picture being replaced. They are forgotten even when the
  // load then fails.
  FCarried.reset();
  try {
    FPicture.LoadFromStream(stream);
  } catch (...) {
    if (FPicture.Empty()) Changed();  // the failed load emptied the picture
    throw;
  }
  ReloadMetadata();
}

void TJPEGImageEx::LoadFromFile(const QString& fileName) {
  QFile file;
  OpenJPEGFile(file, fileName);
  LoadFromStream(file);
}

void TJPEGImageEx::SaveToFile(const QString& fileName) { SaveToFile(fileName, TSafeFileOptions()); }

// Saving does not clear the changed flag, so each later save builds the segments again until the
// next load or assignment.
QString TJPEGImageEx::SaveToFile(const QString& fileName, const TSafeFileOptions& options) {
  return SaveJPEGFile(fileName, options, [this](QIODevice& file) { SaveToStream(file); });
}

void TJPEGImageEx::LoadFromBytes(const QByteArray& bytes) {
  TReadBuffer in(bytes);
  LoadFromStream(in);
}

// The image with its pending metadata edits applied. The segment methods below work on these
// bytes, not on the ones last loaded.
QByteArray TJPEGImageEx::SaveToBytes() {
  TWriteBuffer out;
  SaveToStream(out);
  return out.data();
}

void TJPEGImageEx::CarrySegmentsFrom(const TJPEGImageEx& source, bool allSegments) {
  // Takes the bytes source holds, not its unsaved metadata edits. An empty source leaves nothing
  // to carry.
  FCarried = source.Empty() ? nullptr : std::make_shared<const TJPEGFileParts>(SplitJPEGFile(source.Data()));
  FCarryAll = allSegments;
  Changed();
}

// Shared by the three ways of saving. It gathers the metadata objects and the file whose other
// segments are to be kept, and lets BuildJPEGOutput make the header segments and the trailer.
TJPEGOutput TJPEGImageEx::BuildOutput(const TJPEGFileParts* own, bool newPicture, qint64 pictureSize,
                                      const TJPEGImage* picture) {
  TJPEGOutputSources sources;
  sources.Exif = FExifData.get();
  sources.XMP = &XMPPacket();
  sources.IPTC = FIPTCData.get();
  sources.ICCProfile = FICCProfile;
  // A new picture takes the other segments from the file its metadata came
  // from; one loaded from a file keeps its own.
  sources.NewPicture = newPicture;
  // Carried parts win over the picture's own. A new picture with nothing carried gets no source at
  // all, so the encoder's segments are not mistaken for the photo's.
  sources.Source = FCarried ? FCarried.get() : newPicture ? nullptr : own;
  sources.CarryAll = FCarried ? FCarryAll : true;
  sources.Picture = picture && !picture->Empty() ? picture : nullptr;
  if (newPicture) sources.Previews = Previews;
  if (sources.Picture) {
    sources.Width = picture->Width();
    sources.Height = picture->Height();
  }
  DisconnectExifChange();  // the save's own changes do not mark the image
  try {
    TJPEGOutput output = BuildJPEGOutput(sources, pictureSize);
    // Reconnected on both ways out. If an exception left the callback off, later EXIF edits would
    // go unnoticed and the next save could leave them out.
    ConnectExifChange();
    return output;
  } catch (...) {
    ConnectExifChange();
    throw;
  }
}

void TJPEGImageEx::SaveToStream(QIODevice& stream) {
  if (!FChangedSinceLastLoad || Empty()) {
    // Called for its side effect: the current settings must reach FPicture before it may have to
    // compress a raster.
    Picture();
    FPicture.SaveToStream(stream);
    return;
  }
  // Everything before the picture is made before a byte is written, so a
  // failure writes nothing.
  const QByteArray compressed = Data();  // compresses an assigned raster
  // A fresh compression ends with its picture.
  const TJPEGFileParts picture = SplitJPEGFile(compressed, !HoldsRaster());
  // Carried segments make it a new picture even when compressed bytes, not a raster, are held.
  const TJPEGOutput output = BuildOutput(&picture, HoldsRaster() || FCarried, picture.PictureSize(), &Picture());
  WriteRawBytes(stream, Head(output));
  // Each range is a pair of offsets into the compressed bytes, the end not included: 20 to 600
  // writes 580 bytes.
  for (const auto& [from, to] : picture.Picture) WriteBuffer(stream, compressed.constData() + from, to - from);
  WriteRawBytes(stream, output.Trailer);
}

QByteArray TJPEGImageEx::Head(const TJPEGOutput& output) {
  QByteArray head("\xFF\xD8", 2);
  head.reserve(output.HeaderSize());
  for (const QByteArray& segment : output.Segments) head += segment;
  return head;
}

QByteArray TJPEGImageEx::SaveHead(QByteArrayView compressedHead) {
  QByteArray head = compressedHead.toByteArray();
  // With no changes there are no segments to write, and the encoder's head is already the answer.
  if (!FChangedSinceLastLoad) return head;
  // The segment readers look at the byte after the SOS segment, where the
  // entropy-coded data begins: a stand-in byte (never a marker) goes through
  // with the head and is taken off again.
  head.append('\0');
  const TJPEGFileParts picture = SplitJPEGFile(head, false);
  TJPEGImage frame;  // its size is read from the frame header; it is never decoded
  frame.SetData(head);
  // Nothing can follow a picture known by its head alone, so an MPF index
  // goes with its pictures (SaveWithPicture keeps them).
  const TJPEGOutput output = BuildOutput(&picture, true, -1, &frame);
  QByteArray result = Head(output);
  for (const auto& [from, to] : picture.Picture) result.append(head.constData() + from, to - from);
  result.chop(1);
  return result;
}

std::unique_ptr<TSafeFile> TJPEGImageEx::WriteWithPicture(const QString& fileName, QByteArrayView compressed,
                                                          const TSafeFileOptions& options) {
  // Only refers to the caller's memory, so compressed must stay valid until the parts are written.
  const QByteArray bytes = QByteArray::fromRawData(compressed.data(), compressed.size());  // not copied
  // joined is declared out here because rest may point into it until WriteParts has run.
  QByteArray head, joined, trailer;
  // For an unchanged image head and trailer stay empty, and the encoder's bytes are written as
  // they are.
  QByteArrayView rest = compressed;
  if (FChangedSinceLastLoad) {
    // An encoder's output ends with its picture.
    const TJPEGFileParts parts = SplitJPEGFile(bytes, false);
    TJPEGImage picture;  // decoded only for a thumbnail that has to be made afresh
    picture.SetData(bytes);
    const TJPEGOutput output = BuildOutput(&parts, true, parts.PictureSize(), &picture);
    head = Head(output);
    trailer = output.Trailer;
    // A picture in one range is written straight from the caller's memory. Several ranges have to
    // be copied together first, as the picture goes to WriteParts as one part.
    if (parts.Picture.size() == 1) {
      rest = compressed.sliced(parts.Picture[0].first, parts.Picture[0].second - parts.Picture[0].first);
    } else {
      for (const auto& [from, to] : parts.Picture) joined.append(compressed.sliced(from, to - from));
      rest = joined;
    }
  }
  // Made only after the segments are built, so metadata that does not fit throws before there is a
  // file.
  auto file = std::make_unique<TSafeFile>(fileName, options);
  // The steps run in this order and stop at the first failure, whose text goes into the exception.
  if (!file->open(QIODevice::WriteOnly) || !file->WriteParts({head, rest, trailer}) || !file->Sync())
    throw EJPEGError(file->ErrorText());
  return file;
}

QString TJPEGImageEx::SaveWithPicture(const QString& fileName, QByteArrayView compressed,
                                      const TSafeFileOptions& options) {
  const std::unique_ptr<TSafeFile> file = WriteWithPicture(fileName, compressed, options);
  if (!file->Commit()) {
    // A taken name is an expected outcome and gives an empty text; other failures throw.
    if (file->NameTaken()) return QString();
    throw EJPEGError(file->ErrorText());
  }
  return file->FileName();
}

void TJPEGImageEx::Assign(const TJPEGImage& source) {
  FPicture.Assign(source);  // the source's settings too
  // The fields must follow the new picture, or the next Picture() call would put the old settings
  // back over it.
  CompressionQuality = FPicture.CompressionQuality;
  CompressGrayscale = FPicture.CompressGrayscale;
  Performance = FPicture.Performance;
  // Set first, so that the image still counts as changed if the reload throws; ReloadMetadata
  // clears it on success.
  Changed();
  FCarried.reset();
  ReloadMetadata();
}

void TJPEGImageEx::Assign(const QImage& source) {
  FPicture.Assign(source);
  FExifData->Clear(true);
  FIPTCData->Clear();
  FICCProfile.clear();
  FCarried.reset();
  // Comes after the clearing above, which can fire the EXIF callback. The next save then writes
  // the plain compressed raster.
  FChangedSinceLastLoad = false;
}

void TJPEGImageEx::Assign(const QImage& source, TAssignOptions options) {
  if (!options.testFlag(jaPreserveMetadata)) {
    Assign(source);
    return;
  }
  // The image as it would save now gives the segments; the metadata objects
  // stay and are written with the new picture.
  const QByteArray current = Empty() ? QByteArray() : SaveToBytes();
  FPicture.Assign(source);
  FCarried = current.isEmpty() ? nullptr : std::make_shared<const TJPEGFileParts>(SplitJPEGFile(current));
  FCarryAll = true;
  // Without the flag SaveToBytes would take its short way and write the raster with no metadata.
  Changed();
  // Compresses the raster now, with the current settings, and loads the result. The image then
  // holds compressed bytes, its metadata objects match them, the carried parts are dropped and the
  // flag is clear.
  LoadFromBytes(SaveToBytes());
}

void TJPEGImageEx::CreateThumbnail(int thumbnailWidth, int thumbnailHeight) {
  if (Empty())
    FExifData->SetThumbnail(nullptr);
  else
    FExifData->CreateThumbnail(Picture(), thumbnailWidth, thumbnailHeight);
}

std::shared_ptr<IJPEGHeaderParser> TJPEGImageEx::Segments(const TJPEGMarkers& markersToLookFor) {
  // The parser outlives this call, so it is given ownership of the buffer.
  return JPEGHeader(new TReadBuffer(SaveToBytes()), markersToLookFor, soOwned);
}

std::shared_ptr<IJPEGHeaderParser> TJPEGImageEx::Segments() { return Segments(TJPEGMarkers::All()); }

TJPEGMarkers TJPEGImageEx::RemoveSegments(const TJPEGMarkers& markers) {
  TJPEGMarkers removed;
  TJPEGMarkers wanted = markers;
  wanted.Exclude(jmEOI);  // never removed
  if (wanted.IsEmpty()) return removed;
  const QByteArray bytes = SaveToBytes();
  TReadBuffer in(bytes);
  // The edits are only collected here and applied in one rewrite, so the spans keep matching the
  // untouched bytes.
  std::vector<TJPEGSegmentEdit> edits;
  for (const TJPEGSegmentSpan& span : JPEGSegmentSpans(in)) {
    if (!wanted.Contains(span.Segment->MarkerNum())) continue;
    removed.Include(span.Segment->MarkerNum());
    edits.push_back(TJPEGSegmentEdit::Remove(span));
  }
  // When nothing matched, the image and its pending edits stay as they are. Otherwise the reload
  // refills the metadata objects from the rewritten bytes, pending edits included.
  if (!removed.IsEmpty()) LoadFromBytes(RewriteJPEGSegments(bytes, std::move(edits)));
  return removed;
}

TJPEGMetadataKinds TJPEGImageEx::RemoveMetadata(TJPEGMetadataKinds kinds) {
  TJPEGMetadataKinds result = 0;
  if (kinds == 0) return result;
  const QByteArray bytes = SaveToBytes();
  TReadBuffer in(bytes);
  std::vector<TJPEGSegmentEdit> edits;
  for (const TJPEGSegmentSpan& span : JPEGSegmentSpans(in)) {
    const auto& segment = span.Segment;
    const TJPEGMarker marker = segment->MarkerNum();
    bool drop = false;
    std::vector<std::shared_ptr<IAdobeResBlock>> others;
    // The kind of segment is settled before asking whether it is wanted, so an EXIF segment that
    // is to stay is not tested as XMP.
    if (marker == jmApp1 && segment->IsExifBlock(true)) {
      if (kinds & mkExif) {
        drop = true;
        result |= mkExif;
      }
    } else if (marker == jmApp1 && segment->IsXMPBlock(true)) {
      if (kinds & mkXMP) {
        drop = true;
        result |= mkXMP;
      }
    } else if ((kinds & mkIPTC) && marker == jmApp13) {
      auto blocks = segment->GetEnumerator();
      bool hasIPTC = false;
      while (blocks && blocks->MoveNext()) {
        auto block = blocks->Current();
        if (block->IsIPTCBlock(true))
          hasIPTC = true;
        else
          others.push_back(block);
      }
      // An APP13 segment without an IPTC block is left untouched. One with an IPTC block and two
      // other resources is replaced by a segment of those two; one with the IPTC block alone is
      // removed.
      if (hasIPTC) {
        drop = true;
        result |= mkIPTC;
      }
    }
    if (!drop) continue;
    // The other Photoshop resources stay, in a segment of their own.
    if (others.empty())
      edits.push_back(TJPEGSegmentEdit::Remove(span));
    else
      edits.push_back(TJPEGSegmentEdit::Replace(span, JPEGSegmentBytes(*CreateAdobeApp13Segment(others))));
  }
  if (result != 0) LoadFromBytes(RewriteJPEGSegments(bytes, std::move(edits)));
  return result;
}
