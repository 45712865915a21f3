// Feeds arbitrary bytes to the XMP packet parser, regenerates every packet
// that loads, and checks that the generated packet loads again and is stable;
// also that an untouched lazy packet is written back byte for byte, and that
// the XMP segment of a JPEG is rewritten so that it reads back the same.
#include "metadata/XMPUtils.h"

#include "fuzz/FuzzCheck.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray Regenerate(TXMPPacket &Packet) {
  Packet.ResetRawXMLCache();
  return Packet.SaveToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Bytes, size_t Size) {
  const QByteArray Input(reinterpret_cast<const char *>(Bytes), qsizetype(Size));

  // Lazily held, never looked at: written back as it came (without the APP1 signature).
  {
    TXMPPacket Lazy;
    Lazy.SetDataToLazyLoad(std::make_shared<TUserJPEGSegment>(jmApp1, Input));
    TXMPPacket Copy;
    Copy.Assign(&Lazy);
    const QByteArray Expected = Input.startsWith(XMPSegmentHeader) ? Input.mid(XMPSegmentHeader.size()) : Input;
    Check(Lazy.SaveToBytes() == Expected);
    Check(Copy.SaveToBytes() == Expected);
  }

  // As a JPEG: the packet read from it, written back into it, reads the same.
  if (Input.startsWith("\xFF\xD8")) {
    try {
      TXMPPacket FromJPEG;
      QBuffer In;
      In.setData(Input);
      In.open(QIODevice::ReadOnly);
      FromJPEG.LoadFromGraphic(In);
      const QByteArray Bytes = FromJPEG.Empty() ? QByteArray() : FromJPEG.SaveToBytes();
      In.seek(0);
      QBuffer Out;
      Out.open(QIODevice::WriteOnly);
      FromJPEG.SaveToGraphic(In, Out);
      Out.close();
      Out.open(QIODevice::ReadOnly);
      TXMPPacket Back;
      Back.LoadFromGraphic(Out);
      if (Bytes.startsWith("<?xpacket ")) Check(Back.SaveToBytes() == Bytes);
    } catch (const EMirnExifException &) {
    }
  }

  TXMPPacket Packet;
  if (!Packet.TryLoadFromBytes(Input)) return 0;
  for (TXMPSchema *Schema : Packet.Schemas())
    for (TXMPProperty *Property : *Schema) Property->ReadValue();

  // A generated packet always loads; one more round changes nothing.
  const QByteArray First = Regenerate(Packet);
  TXMPPacket Second;
  Check(Second.TryLoadFromBytes(First));
  const QByteArray SecondBytes = Regenerate(Second);
  TXMPPacket Third;
  Check(Third.TryLoadFromBytes(SecondBytes));
  Check(Regenerate(Third) == SecondBytes);

  // The updates the EXIF setters make, then the same checks.
  try {
    Packet.SetUpdatePolicy(xwUpdateIfExists);
    Packet.UpdateProperty(xsDublinCore, QStringLiteral("description"), QStringLiteral("(stamped)"), xpAltArray);
    Packet.UpdateProperty(xsTIFF, QStringLiteral("Make"), QStringLiteral("Maker"));
    Packet.SetUpdatePolicy(xwAlwaysUpdate);
    Packet.UpdateBagProperty(xsDublinCore, QStringLiteral("subject"), QStringLiteral("a;b,c"));
    Packet.UpdateDateTimeProperty(xsExif, QStringLiteral("DateTimeOriginal"), false, 40000.5);
  } catch (const EInvalidXMPOperation &) {
    // e.g. an existing dc:description that is a structure
  }
  TXMPPacket Updated;
  Check(Updated.TryLoadFromBytes(Regenerate(Packet)));
  return 0;
}
