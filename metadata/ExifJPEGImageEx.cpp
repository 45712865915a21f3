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
constexpr int ICCHeaderSize = 14;
constexpr int MaxICCChunk = 65533 - ICCHeaderSize;

class TWriteBuffer : public QBuffer {
 public:
  TWriteBuffer() { open(QIODevice::ReadWrite); }
};

QByteArray SegmentBytes(IFoundJPEGSegment& segment) { return segment.Data().data(); }

}  // namespace

// ---------------------------------------------------------------------------
// Fit rule and ICC chunks

QSize FitThumbnailSize(int W, int H, int MaxW, int MaxH) {
  if (W <= 0 || H <= 0) return QSize(0, 0);
  const double ratio = double(W) / double(H);
  // Halves go to the even neighbour (the default rounding mode).
  auto round = [](double v) { return int(std::nearbyint(v)); };
  int width, height;
  if (H < W) {
    width = MaxW;
    height = round(MaxW / ratio);
    if (height > MaxH) {
      height = MaxH;
      width = round(ratio * MaxH);
    }
  } else {
    height = MaxH;
    width = round(ratio * MaxH);
    if (width > MaxW) {
      width = MaxW;
      height = round(MaxW / ratio);
    }
  }
  return QSize(width, height);
}

bool IsICCProfileSegment(const QByteArray& SegmentData) {
  return SegmentData.size() >= ICCHeaderSize && SegmentData.startsWith(ICCSignature);
}

QList<QByteArray> SplitICCProfile(const QByteArray& Profile) {
  QList<QByteArray> chunks;
  if (Profile.isEmpty()) return chunks;
  const qint64 count = (Profile.size() + MaxICCChunk - 1) / MaxICCChunk;
  if (count > 255)
    throw EMetadataTooLarge(QStringLiteral("ICC profile of %1 bytes is too large for a JPEG file").arg(Profile.size()));
  for (qint64 i = 0; i < count; ++i) {
    QByteArray chunk = ICCSignature;
    chunk.append(char(i + 1));
    chunk.append(char(count));
    chunk.append(Profile.mid(i * MaxICCChunk, MaxICCChunk));
    chunks.append(chunk);
  }
  return chunks;
}

QByteArray JoinICCProfile(const QList<QByteArray>& SegmentData) {
  if (SegmentData.isEmpty()) return {};
  std::map<int, QByteArray> pieces;
  int count = -1;
  for (const QByteArray& data : SegmentData) {
    if (!IsICCProfileSegment(data)) return {};
    const int number = quint8(data[12]), total = quint8(data[13]);
    if (count < 0) count = total;
    // Every chunk must agree on the count, and each number appear once.
    if (total != count || number < 1 || number > total || pieces.count(number)) return {};
    pieces[number] = data.mid(ICCHeaderSize);
  }
  if (int(pieces.size()) != count) return {};
  QByteArray profile;
  for (const auto& [number, piece] : pieces) profile.append(piece);
  return profile;
}

QByteArray ReadICCProfile(const QByteArray& JPEG) {
  QList<QByteArray> chunks;
  try {
    TReadBuffer in(JPEG);
    auto parser = JPEGHeader(in, TJPEGMarkers{jmApp2});
    while (parser->MoveNext()) {
      QByteArray data = SegmentBytes(*parser->Current());
      if (IsICCProfileSegment(data)) chunks.append(data);
    }
  } catch (const EMirnExifException&) {
    return {};  // a damaged segment structure carries no usable profile
  }
  return JoinICCProfile(chunks);
}

// ---------------------------------------------------------------------------

EMetadataTooLarge::EMetadataTooLarge(const QString& Message) : EJPEGSegmentTooLarge(Message.toStdString()) {}

TJPEGImageEx::TJPEGImageEx() : FExifData(std::make_unique<TExifData>()), FIPTCData(std::make_unique<TIPTCData>()) {
  ConnectExifChange();
}

TJPEGImageEx::~TJPEGImageEx() { DisconnectExifChange(); }

void TJPEGImageEx::ConnectExifChange() {
  FExifData->SetOnChange([this](TCustomExifData&) { Changed(); });
}

void TJPEGImageEx::DisconnectExifChange() { FExifData->SetOnChange(nullptr); }

TXMPPacket& TJPEGImageEx::XMPPacket() { return FExifData->XMPPacket(); }
const TXMPPacket& TJPEGImageEx::XMPPacket() const { return FExifData->XMPPacket(); }

void TJPEGImageEx::Changed() { FChangedSinceLastLoad = true; }

const TJPEGImage& TJPEGImageEx::Picture() const {
  FPicture.CompressionQuality = CompressionQuality;
  FPicture.CompressGrayscale = CompressGrayscale;
  FPicture.Performance = Performance;
  return FPicture;
}

void TJPEGImageEx::SetData(const QByteArray& Bytes) {
  FPicture.SetData(Bytes);
  Changed();
}

void TJPEGImageEx::Clear() {
  FPicture.Clear();
  Changed();
}

void TJPEGImageEx::SetExifData(const TExifData& Source) {
  FExifData->Assign(&Source);
  // Many maker notes point at their values by offsets counted from the start
  // of the EXIF block; written anywhere else they would read as garbage. The
  // copy therefore keeps the maker note where the camera put it.
  const TExifTag* from = Source.Sections(esDetails).Find(ttMakerNote);
  TExifTag* to = FExifData->Sections(esDetails).Find(ttMakerNote);
  if (from && to && to->Bytes() == from->Bytes()) {
    to->SetOriginalDataOffset(from->OriginalDataOffset());
    to->SetOriginalDataSize(from->OriginalDataSize());
    to->SetTrailingReach(from->TrailingReach());
  }
  Changed();
}

void TJPEGImageEx::SetIPTCData(const TIPTCData& Source) {
  FIPTCData->Assign(&Source);
  Changed();
}

void TJPEGImageEx::SetXMPPacket(const TXMPPacket& Source) {
  XMPPacket().Assign(&Source);
  Changed();
}

void TJPEGImageEx::SetICCProfile(const QByteArray& Profile) {
  if (Profile == FICCProfile) return;
  FICCProfile = Profile;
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
    in.seek(0);
    FIPTCData->LoadFromGraphic(in);
    FICCProfile = ReadICCProfile(bytes);
  }
  FChangedSinceLastLoad = false;
}

void TJPEGImageEx::LoadFromStream(QIODevice& Stream) {
  FCarried.reset();
  try {
    FPicture.LoadFromStream(Stream);
  } catch (...) {
    if (FPicture.Empty()) Changed();  // the failed load emptied the picture
    throw;
  }
  ReloadMetadata();
}

void TJPEGImageEx::LoadFromFile(const QString& FileName) {
  QFile file;
  OpenJPEGFile(file, FileName);
  LoadFromStream(file);
}

void TJPEGImageEx::SaveToFile(const QString& FileName) { SaveToFile(FileName, TSafeFileOptions()); }

QString TJPEGImageEx::SaveToFile(const QString& FileName, const TSafeFileOptions& Options) {
  return SaveJPEGFile(FileName, Options, [this](QIODevice& file) { SaveToStream(file); });
}

void TJPEGImageEx::LoadFromBytes(const QByteArray& Bytes) {
  TReadBuffer in(Bytes);
  LoadFromStream(in);
}

QByteArray TJPEGImageEx::SaveToBytes() {
  TWriteBuffer out;
  SaveToStream(out);
  return out.data();
}

void TJPEGImageEx::CarrySegmentsFrom(const TJPEGImageEx& Source, bool AllSegments) {
  FCarried = Source.Empty() ? nullptr : std::make_shared<const TJPEGFileParts>(SplitJPEGFile(Source.Data()));
  FCarryAll = AllSegments;
  Changed();
}

TJPEGOutput TJPEGImageEx::BuildOutput(const TJPEGFileParts* Own, bool NewPicture, qint64 PictureSize,
                                      const TJPEGImage* Picture) {
  TJPEGOutputSources sources;
  sources.Exif = FExifData.get();
  sources.XMP = &XMPPacket();
  sources.IPTC = FIPTCData.get();
  sources.ICCProfile = FICCProfile;
  // A new picture takes the other segments from the file its metadata came
  // from; one loaded from a file keeps its own.
  sources.NewPicture = NewPicture;
  sources.Source = FCarried ? FCarried.get() : NewPicture ? nullptr : Own;
  sources.CarryAll = FCarried ? FCarryAll : true;
  sources.Picture = Picture && !Picture->Empty() ? Picture : nullptr;
  if (NewPicture) sources.Previews = Previews;
  if (sources.Picture) {
    sources.Width = Picture->Width();
    sources.Height = Picture->Height();
  }
  DisconnectExifChange();  // the save's own changes do not mark the image
  try {
    TJPEGOutput output = BuildJPEGOutput(sources, PictureSize);
    ConnectExifChange();
    return output;
  } catch (...) {
    ConnectExifChange();
    throw;
  }
}

void TJPEGImageEx::SaveToStream(QIODevice& Stream) {
  if (!FChangedSinceLastLoad || Empty()) {
    Picture();
    FPicture.SaveToStream(Stream);
    return;
  }
  // Everything before the picture is made before a byte is written, so a
  // failure writes nothing.
  const QByteArray compressed = Data();  // compresses an assigned raster
  // A fresh compression ends with its picture.
  const TJPEGFileParts picture = SplitJPEGFile(compressed, !HoldsRaster());
  const TJPEGOutput output = BuildOutput(&picture, HoldsRaster() || FCarried, picture.PictureSize(), &Picture());
  WriteRawBytes(Stream, Head(output));
  for (const auto& [from, to] : picture.Picture) WriteBuffer(Stream, compressed.constData() + from, to - from);
  WriteRawBytes(Stream, output.Trailer);
}

QByteArray TJPEGImageEx::Head(const TJPEGOutput& Output) {
  QByteArray head("\xFF\xD8", 2);
  head.reserve(Output.HeaderSize());
  for (const QByteArray& segment : Output.Segments) head += segment;
  return head;
}

QByteArray TJPEGImageEx::SaveHead(QByteArrayView CompressedHead) {
  QByteArray head = CompressedHead.toByteArray();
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

std::unique_ptr<TSafeFile> TJPEGImageEx::WriteWithPicture(const QString& FileName, QByteArrayView Compressed,
                                                          const TSafeFileOptions& Options) {
  const QByteArray compressed = QByteArray::fromRawData(Compressed.data(), Compressed.size());  // not copied
  QByteArray head, joined, trailer;
  QByteArrayView rest = Compressed;
  if (FChangedSinceLastLoad) {
    // An encoder's output ends with its picture.
    const TJPEGFileParts parts = SplitJPEGFile(compressed, false);
    TJPEGImage picture;  // decoded only for a thumbnail that has to be made afresh
    picture.SetData(compressed);
    const TJPEGOutput output = BuildOutput(&parts, true, parts.PictureSize(), &picture);
    head = Head(output);
    trailer = output.Trailer;
    if (parts.Picture.size() == 1) {
      rest = Compressed.sliced(parts.Picture[0].first, parts.Picture[0].second - parts.Picture[0].first);
    } else {
      for (const auto& [from, to] : parts.Picture) joined.append(Compressed.sliced(from, to - from));
      rest = joined;
    }
  }
  auto file = std::make_unique<TSafeFile>(FileName, Options);
  if (!file->open(QIODevice::WriteOnly) || !file->WriteParts({head, rest, trailer}) || !file->Sync())
    throw EJPEGError(file->ErrorText());
  return file;
}

QString TJPEGImageEx::SaveWithPicture(const QString& FileName, QByteArrayView Compressed,
                                      const TSafeFileOptions& Options) {
  const std::unique_ptr<TSafeFile> file = WriteWithPicture(FileName, Compressed, Options);
  if (!file->Commit()) {
    if (file->NameTaken()) return QString();
    throw EJPEGError(file->ErrorText());
  }
  return file->FileName();
}

void TJPEGImageEx::Assign(const TJPEGImage& Source) {
  FPicture.Assign(Source);  // the source's settings too
  CompressionQuality = FPicture.CompressionQuality;
  CompressGrayscale = FPicture.CompressGrayscale;
  Performance = FPicture.Performance;
  Changed();
  FCarried.reset();
  ReloadMetadata();
}

void TJPEGImageEx::Assign(const QImage& Source) {
  FPicture.Assign(Source);
  FExifData->Clear(true);
  FIPTCData->Clear();
  FICCProfile.clear();
  FCarried.reset();
  FChangedSinceLastLoad = false;
}

void TJPEGImageEx::Assign(const QImage& Source, TAssignOptions Options) {
  if (!Options.testFlag(jaPreserveMetadata)) {
    Assign(Source);
    return;
  }
  // The image as it would save now gives the segments; the metadata objects
  // stay and are written with the new picture.
  const QByteArray current = Empty() ? QByteArray() : SaveToBytes();
  FPicture.Assign(Source);
  FCarried = current.isEmpty() ? nullptr : std::make_shared<const TJPEGFileParts>(SplitJPEGFile(current));
  FCarryAll = true;
  Changed();
  LoadFromBytes(SaveToBytes());
}

void TJPEGImageEx::CreateThumbnail(int ThumbnailWidth, int ThumbnailHeight) {
  if (Empty())
    FExifData->SetThumbnail(nullptr);
  else
    FExifData->CreateThumbnail(Picture(), ThumbnailWidth, ThumbnailHeight);
}

std::shared_ptr<IJPEGHeaderParser> TJPEGImageEx::Segments(const TJPEGMarkers& MarkersToLookFor) {
  return JPEGHeader(new TReadBuffer(SaveToBytes()), MarkersToLookFor, soOwned);
}

std::shared_ptr<IJPEGHeaderParser> TJPEGImageEx::Segments() { return Segments(TJPEGMarkers::All()); }

TJPEGMarkers TJPEGImageEx::RemoveSegments(const TJPEGMarkers& Markers) {
  TJPEGMarkers removed;
  TJPEGMarkers wanted = Markers;
  wanted.Exclude(jmEOI);  // never removed
  if (wanted.IsEmpty()) return removed;
  const QByteArray bytes = SaveToBytes();
  TReadBuffer in(bytes);
  std::vector<TJPEGSegmentEdit> edits;
  for (const TJPEGSegmentSpan& span : JPEGSegmentSpans(in)) {
    if (!wanted.Contains(span.Segment->MarkerNum())) continue;
    removed.Include(span.Segment->MarkerNum());
    edits.push_back(TJPEGSegmentEdit::Remove(span));
  }
  if (!removed.IsEmpty()) LoadFromBytes(RewriteJPEGSegments(bytes, std::move(edits)));
  return removed;
}

TJPEGMetadataKinds TJPEGImageEx::RemoveMetadata(TJPEGMetadataKinds Kinds) {
  TJPEGMetadataKinds result = 0;
  if (Kinds == 0) return result;
  const QByteArray bytes = SaveToBytes();
  TReadBuffer in(bytes);
  std::vector<TJPEGSegmentEdit> edits;
  for (const TJPEGSegmentSpan& span : JPEGSegmentSpans(in)) {
    const auto& segment = span.Segment;
    const TJPEGMarker marker = segment->MarkerNum();
    bool drop = false;
    std::vector<std::shared_ptr<IAdobeResBlock>> others;
    if (marker == jmApp1 && segment->IsExifBlock(true)) {
      if (Kinds & mkExif) {
        drop = true;
        result |= mkExif;
      }
    } else if (marker == jmApp1 && segment->IsXMPBlock(true)) {
      if (Kinds & mkXMP) {
        drop = true;
        result |= mkXMP;
      }
    } else if ((Kinds & mkIPTC) && marker == jmApp13) {
      auto blocks = segment->GetEnumerator();
      bool hasIPTC = false;
      while (blocks && blocks->MoveNext()) {
        auto block = blocks->Current();
        if (block->IsIPTCBlock(true))
          hasIPTC = true;
        else
          others.push_back(block);
      }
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
