// Feeds arbitrary bytes to the IPTC dataset parser (as a bare IIM stream and
// as a JPEG, Photoshop or TIFF file) and checks that what is parsed is written
// back and read again without change.
#include "metadata/IPTC.h"

#include "fuzz/FuzzCheck.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every dataset of every record, as record, number and bytes.
QByteArray Flatten(const TIPTCData &Data) {
  QByteArray Out;
  for (TIPTCSection &Section : Data)
    for (TIPTCTag *Tag : Section)
      Out +=
          char(Section.ID()) + QByteArray(1, char(Tag->ID())) + QByteArray::number(Tag->DataSize()) + ':' + Tag->Data();
  return Out;
}

// The same, ordered by record and number, keeping the order among datasets
// that share a number (what Assign keeps).
QByteArray FlattenByNumber(const TIPTCData &Data) {
  std::vector<std::pair<int, QByteArray>> Items;
  for (TIPTCSection &Section : Data)
    for (TIPTCTag *Tag : Section)
      Items.emplace_back(Section.ID() * 256 + Tag->ID(), QByteArray::number(Tag->DataSize()) + ':' + Tag->Data());
  std::stable_sort(Items.begin(), Items.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
  QByteArray Out;
  for (const auto &Item : Items) Out += QByteArray::number(Item.first) + '=' + Item.second;
  return Out;
}

// Saving and loading again gives the same datasets, and saving that gives the same bytes.
void RoundTrip(TIPTCData &Data) {
  const QByteArray Saved = Data.SaveToBytes();
  TIPTCData Again;
  QBuffer Buffer;
  Buffer.setData(Saved);
  Buffer.open(QIODevice::ReadOnly);
  Again.LoadFromStream(Buffer);
  Check(Flatten(Again) == Flatten(Data));
  Check(Again.UTF8Encoded() == Data.UTF8Encoded());
  Check(Again.SaveToBytes() == Saved);

  TIPTCData Copy;
  Copy.Assign(&Data);
  Check(FlattenByNumber(Copy) == FlattenByNumber(Data));
  Check(Copy.UTF8Encoded() == Data.UTF8Encoded());
  const QByteArray CopySaved = Copy.SaveToBytes();
  TIPTCData Second;
  Second.Assign(&Copy);
  Check(Second.SaveToBytes() == CopySaved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Bytes, size_t Size) {
  const QByteArray Input(reinterpret_cast<const char *>(Bytes), qsizetype(Size));
  {
    TIPTCData Data;
    QBuffer Buffer;
    Buffer.setData(Input);
    Buffer.open(QIODevice::ReadOnly);
    bool Loaded = true;
    try {
      Data.LoadFromStream(Buffer);
    } catch (const EMirnExifException &) {
      Loaded = false;
    }
    if (Loaded) {
      RoundTrip(Data);
      for (TIPTCSection &Section : Data)
        for (TIPTCTag *Tag : Section) Tag->AsString();
    }
  }
  {
    TIPTCData Data;
    QBuffer In;
    In.setData(Input);
    In.open(QIODevice::ReadOnly);
    try {
      if (Data.LoadFromGraphic(In)) {
        Data.Keywords();
        In.seek(0);
        QBuffer Out;
        Out.open(QIODevice::WriteOnly);
        Data.SaveToGraphic(In, Out);
        // What was written reads back as the same datasets.
        const QByteArray Before = Flatten(Data);
        TIPTCData Back;
        Out.close();
        Out.open(QIODevice::ReadOnly);
        Back.LoadFromGraphic(Out);
        Check(Flatten(Back) == Before);
      }
    } catch (const EMirnExifException &) {
    }
  }
  return 0;
}
