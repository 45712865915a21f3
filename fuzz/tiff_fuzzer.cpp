// Feeds arbitrary bytes to the TIFF parser: the main chain, every
// sub-directory candidate, every tag's value and the thumbnail.
#include "metadata/container/TiffUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Consumers follow a few known pointers only; a walk over every candidate
// needs its own bounds.
const int MaxDepth = 4;
const int MaxChainLength = 32;

// Takes what a graphic would load: the same bytes either way of loading.
class TThumbnailSink : public IStreamPersist {
 public:
  void LoadFromStream(QIODevice& Stream) override { Bytes = Stream.readAll(); }
  void SaveToStream(QIODevice&) override {}
  QByteArray Bytes;
};

void WalkDirectory(ITiffParser& Parser, const std::shared_ptr<IFoundTiffDirectory>& Directory, int Depth) {
  const TTiffTagInfoDynArray Infos = Directory->TagInfo();
  auto Tags = Directory->GetEnumerator();
  size_t I = 0;
  while (Tags->MoveNext()) {
    auto Tag = Tags->Current();
    const TTiffTagInfo& Info = Infos.at(I++);
    if (Tag->ID() != Info.ID || Tag->Data().size() != Info.DataSize()) std::abort();
    Tag->IsExifBlock(false);
    Tag->IsIPTCBlock(true);
    Tag->IsXMPBlock(true);
    if (Tag->DataType() == dtLongWordFraction && Tag->Data().size() >= 8) {
      TTiffLongWordFraction F;
      std::memcpy(&F, Tag->Data().buffer().constData(), 8);
      F.AsString();
      F.Quotient();
    }
    if (Tag->DataType() == dtAscii) {
      const QString Text = QString::fromLatin1(Tag->Data().buffer());
      TTiffLongWordFraction::CreateFromString(Text).AsString();
      TTiffLongIntFraction::CreateFromString(Text).AsString();
    }
    std::shared_ptr<ITiffTag> Found;
    Directory->FindTag(Tag->ID(), Found);
    Directory->TagExists(Tag->ID(), TTiffDataTypes::All(), 0, 100);
    if (Depth < MaxDepth) {
      std::shared_ptr<IFoundTiffDirectory> Sub;
      if (Parser.TryParseSubDirectory(*Tag, Sub)) WalkDirectory(Parser, Sub, Depth + 1);
      if (Parser.TryParseSubDirectory(Directory, Info, Sub)) Sub->TagCount();
    }
  }
  Directory->IsThumbnailDirectory();
  QByteArray Thumbnail;
  if (Directory->TryLoadThumbnail(Thumbnail)) {
    TThumbnailSink Sink;
    if (!Directory->TryLoadThumbnail(Sink) || Sink.Bytes != Thumbnail) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TUserMemoryStream Stream(Data, qint64(Size));
  try {
    auto Parser = ParseTiff(Stream);
    auto Chain = Parser->GetEnumerator();
    for (int N = 0; N < MaxChainLength && Chain.MoveNext(); ++N) WalkDirectory(*Parser, Chain.Current(), 0);
  } catch (const EMirnExifException&) {
  }
  try {
    // A detached directory, as the maker-note reader loads them.
    std::shared_ptr<IFoundTiffDirectory> Directory;
    ParseTiffDirectory(Stream, SmallEndian, Directory, 0, 0, -2);
    auto Tags = Directory->GetEnumerator();
    while (Tags->MoveNext()) Tags->Current()->Data();
  } catch (const EMirnExifException&) {
  }
  return 0;
}
