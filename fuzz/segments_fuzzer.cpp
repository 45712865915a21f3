// Feeds arbitrary bytes to the JPEG segment enumerator, the resource-block
// enumerator inside APP13 segments, segment removal and the PSD header reader.
#include "metadata/container/BaseUtils.h"

#include <cstdint>
#include <cstdlib>

namespace {

void WalkResourceBlocks(IJPEGSegment& Segment) {
  auto Blocks = Segment.GetEnumerator();
  TDataStream Copy;
  while (Blocks->MoveNext()) {
    auto Block = Blocks->Current();
    Block->IsExifBlock(true);
    Block->IsXMPBlock(true);
    Block->HasIPTCData();
    const qint64 Before = Copy.pos();
    Block->SaveToStream(Copy);
    // What is written is what the block says it occupies.
    if (Copy.pos() - Before != Block->TotalSize()) std::abort();
  }
}

void EnumerateSegments(QIODevice& Stream) {
  auto Parser = JPEGHeader(Stream, TJPEGMarkers::All());
  TDataStream Out;
  while (Parser->MoveNext()) {
    auto Segment = Parser->Current();
    Segment->IsExifBlock(true);
    Segment->IsXMPBlock(true);
    Segment->IsIPTCBlock(true);
    WalkResourceBlocks(*Segment);
    WriteJPEGSegment(Out, *Segment);
  }
}

void RemoveSegments(QIODevice& Stream) {
  TDataStream Out;
  qint64 Removed = 0;
  const qint64 Size = Stream.size();
  {
    auto Parser = JPEGHeader(Stream, TJPEGMarkers{jmApp1, jmApp13});
    while (Parser->MoveNext()) {
      auto Segment = std::dynamic_pointer_cast<TFoundJPEGSegment>(Parser->Current());
      Removed += Segment->TotalSize() + Segment->FillBytes();
    }
  }
  Stream.seek(0);
  RemoveJPEGSegments(Stream, Out, TJPEGMarkers{jmApp1, jmApp13, jmEOI});
  // Removal drops exactly the segments' bytes (with their fill) and keeps everything else.
  if (Out.size() != Size - Removed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TUserMemoryStream Stream(Data, qint64(Size));
  try {
    EnumerateSegments(Stream);
  } catch (const EMirnExifException&) {
  }
  try {
    Stream.seek(0);
    GetJPEGDataSize(Stream, true);
  } catch (const EMirnExifException&) {
  }
  try {
    Stream.seek(0);
    RemoveSegments(Stream);
  } catch (const EMirnExifException&) {
  }
  try {
    // Segments one at a time, as a holder of a single segment reads them.
    Stream.seek(2);
    TUserJPEGSegment Segment;
    for (int N = 0; N < 8; ++N) Segment.LoadFromStream(Stream);
  } catch (const EMirnExifException&) {
  }
  try {
    Stream.seek(0);
    TPSDInfo Info;
    TAdobeResBlockParser Blocks(&Stream, Info);
    while (Blocks.MoveNext()) Blocks.Current()->HasIPTCData();
  } catch (const EMirnExifException&) {
  }
  return 0;
}
