// The program's own XMP properties: set in an empty packet or beside other
// schemas, read back from the written packet, removed by an empty value.
#include "metadata/CorvalenXMP.h"

#include <gtest/gtest.h>

#include "metadata/XMPUtils.h"

namespace {

QByteArray WithDescription() {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
         "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:description>"
         "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// The packet written and read again, as the next run reads it.
QString ReadBack(const TXMPPacket& written, const QString& name) {
  TXMPPacket again;
  again.LoadFromBytes(written.SaveToBytes());
  return CorvalenProperty(again, name);
}

}  // namespace

TEST(CorvalenXMP, PropertiesGoIntoTheirOwnNamespaceAndComeBack) {
  TXMPPacket empty;
  SetCorvalenProperties(empty, {{"Stamped", "True"}, {"SourceDigest", "ab12"}});
  const QByteArray bytes = empty.SaveToBytes();
  EXPECT_TRUE(bytes.contains("xmlns:corvalen=\"http://ns.quenderby.com/corvalen/1.0/\"")) << bytes.constData();
  EXPECT_EQ(ReadBack(empty, "Stamped"), "True");
  EXPECT_EQ(ReadBack(empty, "SourceDigest"), "ab12");
  EXPECT_EQ(ReadBack(empty, "SettingsDigest"), "");

  TXMPPacket described;
  described.LoadFromBytes(WithDescription());
  SetCorvalenProperties(described, {{"Stamped", "True"}});
  TXMPPacket again;
  again.LoadFromBytes(described.SaveToBytes());
  EXPECT_EQ(CorvalenProperty(again, "Stamped"), "True");
  TXMPSchema* dc = nullptr;
  TXMPProperty* description = nullptr;
  ASSERT_TRUE(again.FindSchema(xsDublinCore, dc) && dc->FindProperty("description", description));
  EXPECT_EQ(description->ReadValue(), "Harbour");

  SetCorvalenProperties(again, {{"Stamped", ""}});
  EXPECT_EQ(ReadBack(again, "Stamped"), "");
}
