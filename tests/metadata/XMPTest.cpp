// The XMP packet: parsing (and refusing hostile packets), the property kinds,
// the update operations with their write policy, the generated layout, lazy
// packets, and the sample photos' packets regenerated and re-read by exiftool.
#include "metadata/XMPUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A plain pointer, so joining it to a literal needs a QByteArray on one side; some cases below
// wrap it for that reason.
const char *const RDFOpen = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";

// The packet is one line without indentation or padding. The writer's own layout uses tabs and
// line breaks, so a test can tell kept source bytes from regenerated ones.
QByteArray Packet(const QByteArray &Descriptions) {
  return QByteArray(
             "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">") +
         RDFOpen + Descriptions + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Text is inserted as it is, so it must already be valid XML content.
QByteArray DcDescription(const QByteArray &Text) {
  return Packet(
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
      Text + "</rdf:li></rdf:Alt></dc:description></rdf:Description>");
}

// Returns null when the schema or the property is missing. Schema is set by FindSchema and read
// only after it succeeded. On a packet that still waits for lazy loading, this lookup is what
// triggers the parse.
TXMPProperty *Find(TXMPPacket &P, TXMPNamespace Kind, const QString &Name) {
  TXMPSchema *Schema;
  TXMPProperty *Property = nullptr;
  if (P.FindSchema(Kind, Schema)) Schema->FindProperty(Name, Property);
  return Property;
}

// Builds the block as a JPEG file carries it, with the signature in front of the packet. Lazy
// loading gets these bytes, signature included.
std::shared_ptr<IMetadataBlock> App1(const QByteArray &PacketBytes) {
  return std::make_shared<TUserJPEGSegment>(jmApp1, XMPSegmentHeader + PacketBytes);
}

// Catches only the exception type that loading promises. Another type passes through and fails the
// calling test.
std::string LoadError(const QByteArray &Bytes) {
  TXMPPacket P;
  try {
    P.LoadFromBytes(Bytes);
  } catch (const EInvalidXMPPacket &E) {
    return E.what();
  }
  return "loaded";
}

}  // namespace

TEST(XMPNamespaces, KnownURIsAreFoundWithoutRegardToCase) {
  // Case is ignored but the rest must match exactly: the colorant URI has no final slash, and with
  // one added it is unknown.
  struct Case {
    const char *URI;
    TXMPNamespace Kind;
  } Cases[] = {
      {"http://purl.org/dc/elements/1.1/", xsDublinCore},     {"HTTP://NS.ADOBE.COM/TIFF/1.0/", xsTIFF},
      {"http://ns.adobe.com/exif/1.0/aux/", xsExifAux},       {"http://ns.adobe.com/xap/1.0/g", xsColorant},
      {"http://ns.adobe.com/xap/1.0/g/", xsUnknown},          {"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", xsIPTC},
      {"http://www.w3.org/1999/02/22-rdf-syntax-ns#", xsRDF}, {"urn:example:none", xsUnknown},
  };
  for (const Case &C : Cases) EXPECT_EQ(XMPNamespaceFromURI(QString::fromLatin1(C.URI)), C.Kind) << C.URI;
  EXPECT_EQ(XMPNamespacePreferredPrefix(xsXMPMediaManagement), "xmpMM");
  // The signature of the JPEG segment is the basic XMP namespace URI plus a closing zero byte.
  // This keeps the two constants from drifting apart.
  EXPECT_EQ(XMPNamespaceURI(xsXMPBasic).toLatin1() + '\0', XMPSegmentHeader);
}

TEST(XMPParsing, AcceptsTheFormsPacketsComeIn) {
  const QByteArray Desc =
      "<rdf:Description rdf:about=\"uuid:1\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\">"
      "<tiff:Make>Canon</tiff:Make></rdf:Description>";
  struct Case {
    const char *Name;
    QByteArray Bytes;
    // True where the cache must equal the input byte for byte. For the zero-padded and the bare
    // form, the checks after the loop say what the cache holds instead.
    bool CacheIsInput;
  } Cases[] = {
      {"full wrapper", Packet(Desc), true},
      {"zero-byte padding", Packet(Desc) + QByteArray(64, '\0'), false},
      {"APP1 signature", XMPSegmentHeader + Packet(Desc), false},
      {"no processing instruction",
       QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">") + RDFOpen + Desc + "</rdf:RDF></x:xmpmeta>", false},
      {"bare rdf:RDF", RDFOpen + Desc + "</rdf:RDF>", false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TXMPPacket P;
    ASSERT_TRUE(P.TryLoadFromBytes(C.Bytes));
    TXMPProperty *Make = Find(P, xsTIFF, "Make");
    ASSERT_NE(Make, nullptr);
    EXPECT_EQ(Make->ReadValue(), "Canon");
    EXPECT_EQ(P.AboutAttributeValue(), "uuid:1");
    if (C.CacheIsInput) {
      EXPECT_EQ(P.RawXML(), C.Bytes);
    }
  }
  // Padding zeros are read as spaces; the cache keeps the packet's bytes.
  TXMPPacket Padded;
  Padded.LoadFromBytes(Packet(Desc) + QByteArray(4, '\0'));
  EXPECT_EQ(Padded.RawXML(), Packet(Desc) + "    ");
  // Without the processing instruction the cache is the DOM's serialisation.
  TXMPPacket Bare;
  Bare.LoadFromBytes(RDFOpen + Desc + "</rdf:RDF>");
  EXPECT_TRUE(Bare.RawXML().startsWith("<rdf:RDF")) << Bare.RawXML().constData();
  EXPECT_TRUE(Bare.RawXML().contains(">Canon</tiff:Make>")) << Bare.RawXML().constData();
}

TEST(XMPParsing, RefusesBrokenAndHostilePacketsCleanly) {
  QByteArray Deep;
  // Recursion over this many levels could exhaust the stack and end the whole test program, so the
  // refusal has to come before such a descent.
  for (int I = 0; I < 100000; ++I) Deep += "<a>";
  QByteArray ManyAttributes = "<rdf:Description xmlns:a=\"urn:a\"";
  // The names are numbered because a repeated attribute would already make the XML malformed. Here
  // it is the number of attributes that has to be refused.
  for (int I = 0; I < 100000; ++I) ManyAttributes += " a:p" + QByteArray::number(I) + "=\"\"";
  ManyAttributes += "/>";
  QByteArray DeepProperties = "<rdf:Description xmlns:a=\"urn:a\">";
  // These 200 levels are opened and closed properly, so the text is well-formed and short. It is
  // the depth of nested properties that gets it refused.
  for (int I = 0; I < 200; ++I) DeepProperties += "<a:p rdf:parseType=\"Resource\">";
  for (int I = 0; I < 200; ++I) DeepProperties += "</a:p>";
  DeepProperties += "</rdf:Description>";
  // Each entity repeats the one before it eight times: 10, 80, 640, then 5120 characters for d.
  // That is small enough to expand without trouble, so the test asks for entity declarations to be
  // refused, not just for a size limit.
  const QByteArray Laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>";
  struct Case {
    const char *Name;
    QByteArray Bytes;
  } Cases[] = {
      {"not XML", "hello"},
      {"cut short", Packet("").left(60)},
      {"no RDF element", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><other/></x:xmpmeta>"},
      {"entity expansion", Laughs + RDFOpen +
                               "<rdf:Description><dc:x xmlns:dc=\"urn:d\">&d;</dc:x>"
                               "</rdf:Description></rdf:RDF>"},
      {"external entity",
       "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + QByteArray(RDFOpen) + "&e;</rdf:RDF>"},
      {"deep nesting", QByteArray(RDFOpen) + Deep},
      {"huge attribute count", QByteArray(RDFOpen) + ManyAttributes + "</rdf:RDF>"},
      {"deeply nested properties", QByteArray(RDFOpen) + DeepProperties + "</rdf:RDF>"},
      // The DOM lets such names through; written out again they would not parse.
      {"malformed property name", QByteArray(RDFOpen) + "<rdf:Description xmlns:a=\"urn:a\" a:Docu~ment=\"x\"/>"
                                                        "</rdf:RDF>"},
  };
  // All causes end in the same message, so callers need not tell XML errors from exceeded limits.
  for (const Case &C : Cases) EXPECT_EQ(LoadError(C.Bytes), "XMP packet is not valid") << C.Name;

  // A failed load leaves the packet as it was.
  TXMPPacket P;
  P.LoadFromBytes(DcDescription("kept"));
  // Parsing must finish before the old content is replaced; otherwise the earlier description
  // would be lost with the failed load.
  EXPECT_FALSE(P.TryLoadFromBytes("garbage"));
  EXPECT_EQ(Find(P, xsDublinCore, "description")->ReadValue(), "kept");
  // OnLoadError replaces the exception.
  int Calls = 0;
  P.OnLoadError = [&](TXMPPacket &, QIODevice &) { ++Calls; };
  P.LoadFromBytes("garbage");
  // With the handler set, LoadFromBytes returns normally, so a caller that installs one has to
  // learn of the failure through it.
  EXPECT_EQ(Calls, 1);
}

TEST(XMPParsing, BuildsEveryPropertyKind) {
  TXMPPacket P;
  // A structure can be written in three ways, and all are covered: attributes on an empty element,
  // parseType="Resource", and a nested rdf:Description. An attribute on the outer description is a
  // simple property, the same as a child element with text.
  P.LoadFromBytes(
      Packet("<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
             " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:my=\"urn:my\" exif:ExifVersion=\"0221\">"
             "<exif:Flash exif:Fired=\"False\" exif:Mode=\"2\"/>"
             "<exif:Struct rdf:parseType=\"Resource\"><exif:A>1</exif:A><my:B>2</my:B></exif:Struct>"
             "<exif:Desc><rdf:Description><exif:C>3</exif:C></rdf:Description></exif:Desc>"
             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li><rdf:li xml:lang=\"de\">D</rdf:li>"
             "<rdf:li>no language</rdf:li></rdf:Alt></dc:title>"
             "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>"
             "<dc:creator><rdf:Seq><rdf:li>c</rdf:li></rdf:Seq></dc:creator>"
             "</rdf:Description>"));
  // A structure has no value of its own and reads as empty. A language alternative reads as its
  // x-default entry, and a bag or sequence as its items joined by commas. The title has three
  // items but two sub-properties, because the one without a language is left out.
  struct Case {
    TXMPNamespace Kind;
    const char *Name;
    TXMPPropertyKind PropKind;
    int SubCount;
    const char *Value;
  } Cases[] = {
      {xsExif, "ExifVersion", xpSimple, 0, "0221"},  {xsExif, "Flash", xpStructure, 2, ""},
      {xsExif, "Struct", xpStructure, 2, ""},        {xsExif, "Desc", xpStructure, 1, ""},
      {xsDublinCore, "title", xpAltArray, 2, "T"},   {xsDublinCore, "subject", xpBagArray, 2, "a,b"},
      {xsDublinCore, "creator", xpSeqArray, 1, "c"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TXMPProperty *Property = Find(P, C.Kind, C.Name);
    ASSERT_NE(Property, nullptr);
    EXPECT_EQ(Property->Kind(), C.PropKind);
    EXPECT_EQ(Property->SubPropertyCount(), C.SubCount);
    EXPECT_EQ(Property->ReadValue(), C.Value);
  }
  TXMPProperty *Field;
  ASSERT_TRUE(Find(P, xsExif, "Flash")->FindSubProperty("Fired", Field));
  // The argument is the default for a value that cannot be read. Passing true shows that "False"
  // was really understood.
  EXPECT_EQ(Field->ReadValue(true), false);
  ASSERT_TRUE(Find(P, xsExif, "Struct")->FindSubProperty("B", Field));
  // A field in another namespace than its structure keeps its own URI, and ParentNamespace turns
  // false to record that.
  EXPECT_EQ(Field->NamespaceInfo().URI(), "urn:my");
  EXPECT_FALSE(Field->ParentNamespace());
  // The entries of a language alternative are found by their language code instead of a name.
  ASSERT_TRUE(Find(P, xsDublinCore, "title")->FindSubProperty("de", Field));
  EXPECT_EQ(Field->ReadValue(), "D");
}

TEST(XMPUpdates, FollowTheWritePolicy) {
  // dc:subject from one text splits at semicolons and commas, nothing trimmed.
  TXMPPacket P;
  // One text is split at both separators, giving three items. Reading joins them with commas, so
  // the semicolon does not come back.
  P.UpdateBagProperty(xsDublinCore, "subject", "one;two,three");
  TXMPProperty *Subject = Find(P, xsDublinCore, "subject");
  ASSERT_NE(Subject, nullptr);
  EXPECT_EQ(Subject->Kind(), xpBagArray);
  EXPECT_EQ(Subject->SubPropertyCount(), 3);
  EXPECT_EQ(Subject->SubProperty(1)->ReadValue(), "two");
  EXPECT_EQ(Subject->ReadValue(), "one,two,three");
  // A list is taken item by item without splitting: "x, y" stays one entry, which makes two in
  // all.
  P.UpdateSeqProperty(xsDublinCore, "creator", QStringList{"x, y", "z"});
  EXPECT_EQ(Find(P, xsDublinCore, "creator")->SubPropertyCount(), 2);

  // xwUpdateIfExists never creates: not the schema, not the property.
  TXMPPacket IfExists;
  IfExists.LoadFromBytes(
      Packet("<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\">"
             "<tiff:Make>A</tiff:Make></rdf:Description>"));
  // Taken before the updates, so that the comparison at the end of this block shows the packet's
  // bytes did not change at all.
  const QByteArray Before = IfExists.SaveToBytes();
  IfExists.SetUpdatePolicy(xwUpdateIfExists);
  int Changes = 0;
  IfExists.OnChange = [&](TXMPPacket &) { ++Changes; };
  // The two calls cover the two levels: here the whole schema is missing, in the next call the
  // schema exists but the property does not.
  IfExists.UpdateProperty(xsDublinCore, "description", "(stamped)", xpAltArray);
  IfExists.UpdateProperty(xsTIFF, "Model", "M");
  TXMPSchema *Schema;
  EXPECT_FALSE(IfExists.FindSchema(xsDublinCore, Schema));
  EXPECT_EQ(Find(IfExists, xsTIFF, "Model"), nullptr);
  // An update that the policy turns away must not notify either, or listeners would take the
  // packet for modified.
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(IfExists.SaveToBytes(), Before);

  // xwRemove and empty values remove.
  IfExists.SetUpdatePolicy(xwAlwaysUpdate);
  IfExists.UpdateProperty(xsTIFF, "Make", "");
  EXPECT_EQ(Find(IfExists, xsTIFF, "Make"), nullptr);
  // Trailing blanks are cut from a value set through UpdateProperty. Blanks in a loaded packet are
  // kept, as a later test shows.
  IfExists.UpdateProperty(xsTIFF, "Model", "M   ");
  EXPECT_EQ(Find(IfExists, xsTIFF, "Model")->ReadValue(), "M");
  IfExists.SetUpdatePolicy(xwRemove);
  // Under xwRemove the value passed does not matter: the property goes although "N" is not empty.
  IfExists.UpdateProperty(xsTIFF, "Model", "N");
  EXPECT_EQ(Find(IfExists, xsTIFF, "Model"), nullptr);
}

TEST(XMPUpdates, TiffNamesCarryTheirLowerCaseDuplicate) {
  TXMPPacket P;
  // XML names are case-sensitive, so Make and make are two separate properties that some packets
  // carry side by side. Updating one alone would leave them contradicting each other.
  P.LoadFromBytes(
      Packet("<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\">"
             "<tiff:Make>Old</tiff:Make><tiff:make>Old</tiff:make></rdf:Description>"));
  P.UpdateProperty(xsTIFF, "Make", "New");
  EXPECT_EQ(Find(P, xsTIFF, "Make")->ReadValue(), "New");
  EXPECT_EQ(Find(P, xsTIFF, "make")->ReadValue(), "New");
  // The duplicate is only followed, never created.
  P.UpdateProperty(xsTIFF, "Model", "M");
  EXPECT_EQ(Find(P, xsTIFF, "model"), nullptr);
  // Removal reaches both.
  P.UpdateProperty(xsTIFF, "Make", "");
  EXPECT_EQ(Find(P, xsTIFF, "Make"), nullptr);
  EXPECT_EQ(Find(P, xsTIFF, "make"), nullptr);
}

TEST(XMPUpdates, InvalidOperationsRaiseTheirMessages) {
  TXMPPacket P;
  // A schema found by an unknown URI starts without a preferred prefix. The writer could not name
  // its properties, so adding one is refused until a prefix is set.
  TXMPSchema *Custom = P.FindOrAddSchema(QStringLiteral("urn:custom"));
  // Turns the outcome into text, so that each expectation names the exact message and a missing
  // exception reads "no error".
  auto Message = [](const std::function<void()> &Action) -> std::string {
    try {
      Action();
    } catch (const EInvalidXMPOperation &E) {
      return E.what();
    }
    return "no error";
  };
  EXPECT_EQ(Message([&] { Custom->AddProperty("x"); }),
            "The schema's PreferredPrefix property must be set before a new item can be added");
  Custom->SetPreferredPrefix("cu");
  // A new property starts out simple, hence no sub-properties. After the switch to a structure the
  // rule is reversed: it takes named fields but no value of its own.
  TXMPProperty *Property = Custom->AddProperty("x");
  EXPECT_EQ(Message([&] { Property->AddSubProperty("y"); }), "Property type does not support sub-properties");
  Property->SetKind(xpStructure);
  EXPECT_EQ(Message([&] { Property->WriteValue("v"); }), "Cannot assign a single value to a structure property");
  EXPECT_EQ(Message([&] { Property->AddSubProperty(""); }), "Sub-properties must be named");
}

TEST(XMPWriting, GeneratesTheFixedLayout) {
  TXMPPacket P;
  P.UpdateProperty(xsDublinCore, "description", "(stamped)", xpAltArray);
  // The comparison is byte for byte: indentation by tabs, attribute order, line ends and the
  // single space after the closing instruction all count. A deliberate change of the layout has to
  // be made here too.
  const QByteArray Expected =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" MirnExifVersion=\"1.5.1\">\n"
      "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "\t\t<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "\t\t\t<dc:description>\n"
      "\t\t\t\t<rdf:Alt>\n"
      "\t\t\t\t\t<rdf:li xml:lang=\"x-default\">(stamped)</rdf:li>\n"
      "\t\t\t\t</rdf:Alt>\n"
      "\t\t\t</dc:description>\n"
      "\t\t</rdf:Description>\n"
      "\t</rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?> ";
  EXPECT_EQ(P.SaveToBytes(), Expected);
  // Saving also fills the cache, so RawXML afterwards returns the very bytes that were written.
  EXPECT_EQ(P.RawXML(), Expected);
}

TEST(XMPWriting, EscapesValuesAndRoundTripsStructures) {
  TXMPPacket P;
  // The value holds the five characters XML has entities for, one non-ASCII letter and a control
  // character. XML 1.0 cannot represent 0x01, so the writer drops it, and the value read back
  // below ends at the quote.
  P.UpdateProperty(xsTIFF, "Artist", QString::fromUtf8("A&B \"<q>\" 'M\xc3\xbcller'\x01"));
  TXMPProperty *Flash = P.FindOrAddSchema(xsExif)->AddProperty("Flash");
  Flash->SetKind(xpStructure);
  Flash->UpdateSubProperty("Fired", true);
  Flash->UpdateSubProperty("Mode", 2);
  TXMPProperty *Foreign = Flash->AddSubProperty("Other");
  // Gives this one field its own prefix and URI. The two fields before it stay in the structure's
  // namespace.
  Foreign->NamespaceInfo().TakeOver("my", "urn:my");
  Foreign->WriteValue("x");
  const QByteArray Bytes = P.SaveToBytes();
  EXPECT_TRUE(Bytes.contains("A&amp;B &quot;&lt;q&gt;&quot; &apos;M\xc3\xbcller&apos;</tiff:Artist>"));

  TXMPPacket Back;
  Back.LoadFromBytes(Bytes);
  EXPECT_EQ(Find(Back, xsTIFF, "Artist")->ReadValue(), QString::fromUtf8("A&B \"<q>\" 'M\xc3\xbcller'"));
  TXMPProperty *Field;
  ASSERT_TRUE(Find(Back, xsExif, "Flash")->FindSubProperty("Mode", Field));
  // The default 0 differs from the stored 2, so a field that is present but unreadable would be
  // noticed.
  EXPECT_EQ(Field->ReadValue(0), 2);
  ASSERT_TRUE(Find(Back, xsExif, "Flash")->FindSubProperty("Other", Field));
  EXPECT_EQ(Field->NamespaceInfo().URI(), "urn:my");
  EXPECT_EQ(Field->ReadValue(), "x");
}

// A struct field in a namespace declared only on itself, a nested prefix
// bound to another URI, and values made only of white space.
TEST(XMPWriting, DeclaresNamespacesOnTheDescriptionAndKeepsBlankValues) {
  // The inner xmpMM is bound to another URI than the outer one. One element cannot bind a prefix
  // twice, so moving both declarations up to the description forces the writer to pick a different
  // prefix for "urn:other".
  const QByteArray Source = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">"
      "<xmpMM:Manager rdf:parseType=\"Resource\">"
      "<stJob:name xmlns:stJob=\"http://ns.adobe.com/xap/1.0/sType/Job#\">Job 1</stJob:name>"
      "<xmpMM:id xmlns:xmpMM=\"urn:other\">7</xmpMM:id>"
      "</xmpMM:Manager></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""
      " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">"
      "<photoshop:City> </photoshop:City><photoshop:State>\t\n  </photoshop:State>"
      "<photoshop:Country>&#x20;&#9;</photoshop:Country><photoshop:Marked>&#xE000; </photoshop:Marked>"
      "<photoshop:Credit>&#xD;</photoshop:Credit><photoshop:Empty></photoshop:Empty>"
      "<exif:UserComment><rdf:Alt><rdf:li xml:lang=\"x-default\">   </rdf:li></rdf:Alt></exif:UserComment>"
      "</rdf:Description>");
  // Credit holds a carriage return, which an XML parser turns into a line feed unless it is
  // written as a character reference; the writer has to use one. Marked puts a private-use
  // character before a blank, and both must survive. Empty checks that a property without text
  // still exists.
  const struct {
    const char *Name;
    QString Value;
  } Blanks[] = {{"City", " "},    {"State", "\t\n  "}, {"Country", " \t"}, {"Marked", QChar(0xE000) + QString(" ")},
                {"Credit", "\r"}, {"Empty", ""}};
  TXMPPacket P;
  P.LoadFromBytes(Source);
  // Without this, SaveToBytes would return the loaded bytes and the writer would not be tested at
  // all.
  P.ResetRawXMLCache();
  const QByteArray Regenerated = P.SaveToBytes();
  // Each declaration sits on rdf:Description (or above it), none on a property.
  const QRegularExpression Tag(QStringLiteral("<([^\\s/>!?]+)[^>]*xmlns:"));
  // The pattern finds start tags that contain a namespace declaration and captures the element's
  // name.
  for (auto It = Tag.globalMatch(QString::fromUtf8(Regenerated)); It.hasNext();) {
    const QString Name = It.next().captured(1);
    EXPECT_TRUE(Name == "rdf:Description" || Name == "rdf:RDF" || Name == "x:xmpmeta") << Name.toStdString();
  }
  TXMPPacket Back;
  ASSERT_TRUE(Back.TryLoadFromBytes(Regenerated)) << Regenerated.constData();
  // The same checks run on the first parse and on the packet read back, so a failure shows whether
  // reading or writing lost something.
  for (TXMPPacket *Loaded : {&P, &Back}) {
    TXMPPacket &L = *Loaded;
    for (const auto &Blank : Blanks) {
      SCOPED_TRACE(Blank.Name);
      TXMPProperty *Property = Find(L, xsPhotoshop, Blank.Name);
      ASSERT_NE(Property, nullptr);
      EXPECT_EQ(Property->ReadValue(), Blank.Value);
    }
    ASSERT_NE(Find(L, xsExif, "UserComment"), nullptr);
    EXPECT_EQ(Find(L, xsExif, "UserComment")->ReadValue(), "   ");
    TXMPProperty *Manager = Find(L, xsXMPMediaManagement, "Manager");
    ASSERT_NE(Manager, nullptr);
    TXMPProperty *Field;
    ASSERT_TRUE(Manager->FindSubProperty("name", Field));
    EXPECT_EQ(Field->NamespaceInfo().URI(), "http://ns.adobe.com/xap/1.0/sType/Job#");
    // URI and value are checked, not the prefix, because the writer is free to choose another one.
    EXPECT_EQ(Field->ReadValue(), "Job 1");
    ASSERT_TRUE(Manager->FindSubProperty("id", Field));
    EXPECT_EQ(Field->NamespaceInfo().URI(), "urn:other");
    EXPECT_EQ(Field->ReadValue(), "7");
  }
}

TEST(XMPChange, ChangesDropTheCacheAndNotify) {
  TXMPPacket P;
  const QByteArray Source = DcDescription("a");
  P.LoadFromBytes(Source);
  int Changes = 0;
  P.OnChange = [&](TXMPPacket &) { ++Changes; };
  // An unchanged packet is returned from the cache. One space is added at the end, since this
  // source has no padding of its own.
  EXPECT_EQ(P.SaveToBytes(), Source + " ");
  Find(P, xsDublinCore, "description")->WriteValue("b");
  EXPECT_EQ(Changes, 1);
  // The tabs prove that the packet was generated anew; the source was a single line.
  EXPECT_TRUE(P.SaveToBytes().contains("\t\t\t\t\t<rdf:li xml:lang=\"x-default\">b</rdf:li>\n"));
  // A new prefix changes no value but does change the text, so it has to notify and drop the cache
  // like an edit.
  P.FindOrAddSchema(xsDublinCore)->SetPreferredPrefix("purl");
  EXPECT_EQ(Changes, 2);
  EXPECT_TRUE(P.SaveToBytes().contains("<purl:description>"));
}

// The about value is written on every description and a change of it notifies once.
TEST(XMPChange, TheAboutValueIsWrittenAndNotifies) {
  TXMPPacket P;
  P.UpdateProperty(xsDublinCore, "description", "(stamped)", xpAltArray);
  int Changes = 0;
  P.OnChange = [&](TXMPPacket &) { ++Changes; };
  P.SetAboutAttributeValue("uuid:2");
  P.SetAboutAttributeValue("uuid:2");
  // The second call sets the same value again and must not count as a change.
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(P.SaveToBytes().contains("<rdf:Description rdf:about=\"uuid:2\""));
}

TEST(XMPLazy, UntouchedPacketsKeepTheirBytes) {
  // The three zeros are padding, and they show which path the bytes took: they stay zeros while
  // the packet is unparsed and come back as spaces once it has been parsed.
  const QByteArray Source = DcDescription("lazy") + QByteArray(3, '\0');
  TXMPPacket Lazy;
  Lazy.SetDataToLazyLoad(App1(Source));
  EXPECT_FALSE(Lazy.Empty());
  TXMPPacket Copy;
  Copy.Assign(&Lazy);
  // Assigning an unparsed packet hands over the same block and parses neither side.
  EXPECT_EQ(Copy.DataToLazyLoad(), Lazy.DataToLazyLoad());
  EXPECT_EQ(Lazy.SaveToBytes(), Source);
  EXPECT_EQ(Copy.SaveToBytes(), Source);

  // The first look parses it; an update that changes nothing keeps the bytes.
  Copy.SetUpdatePolicy(xwUpdateIfExists);
  Copy.UpdateProperty(xsTIFF, "Make", "X");
  // Looking for the property needed a parse, even though the policy then changed nothing. After a
  // successful parse the block is let go, and the cache takes over its job.
  EXPECT_EQ(Copy.DataToLazyLoad(), nullptr);
  QByteArray Spaced = Source;
  Spaced.replace('\0', ' ');
  // No further space is added here, because the packet already ends in blanks.
  EXPECT_EQ(Copy.SaveToBytes(), Spaced);
  Copy.UpdateProperty(xsDublinCore, "description", "(stamped)", xpAltArray);
  EXPECT_TRUE(Copy.SaveToBytes().contains(">(stamped)</rdf:li>"));

  // A parsed packet assigned to another gives the same bytes too.
  TXMPPacket Second;
  Second.Assign(&Copy);
  EXPECT_EQ(Second.SaveToBytes(), Copy.SaveToBytes());
}

TEST(XMPLazy, ABlockThatFailsToParseIsKeptAndWrittenBack) {
  // The RDF element is not closed, so parsing fails at the first access. The segment itself holds
  // nothing else that could be used.
  const QByteArray Broken = "<?xpacket begin=\"\"?><x:xmpmeta><rdf:RDF></x:xmpmeta>";
  TXMPPacket P;
  P.SetDataToLazyLoad(App1(Broken));
  P.SetUpdatePolicy(xwUpdateIfExists);
  // The update must look for the property first, and that starts the parse. Setting the block and
  // the policy before it raised nothing.
  EXPECT_THROW(P.UpdateProperty(xsDublinCore, "description", "(stamped)", xpAltArray), EInvalidXMPPacket);
  EXPECT_FALSE(P.Empty());
  // The block is dropped only after a successful parse, so a packet that cannot be read is still
  // saved as it came instead of being lost.
  EXPECT_EQ(P.SaveToBytes(), Broken);
  TXMPPacket Copy;
  Copy.Assign(&P);
  EXPECT_EQ(Copy.SaveToBytes(), Broken);
  // With a handler the error goes there instead, and the block still stays.
  int Calls = 0;
  P.OnLoadError = [&](TXMPPacket &, QIODevice &Source) {
    ++Calls;
    // The handler gets the whole segment data with its signature, whereas SaveToBytes returns the
    // packet without it.
    EXPECT_EQ(Source.readAll(), XMPSegmentHeader + Broken);
  };
  TXMPSchema *Schema;
  // With a handler in place a failed parse looks like a missing schema, so the caller gets false
  // and no exception.
  EXPECT_FALSE(P.FindSchema(xsDublinCore, Schema));
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(P.SaveToBytes(), Broken);
}

TEST(XMPGraphics, TheJPEGSegmentIsReplacedAddedOrRemoved) {
  // A JPEG segment is FF, the marker, and a big-endian length that includes its own two bytes: 65
  // data bytes give 67, stored as 00 43. More than 65533 data bytes would not fit in that field.
  auto Segment = [](int Marker, const QByteArray &Data) {
    return QByteArray(1, char(0xFF)) + char(Marker) + char((Data.size() + 2) >> 8) + char((Data.size() + 2) & 0xFF) +
           Data;
  };
  const QByteArray SOI("\xFF\xD8", 2);
  // The quantisation table, scan header and scan data stand for the image itself and have to come
  // through unchanged.
  const QByteArray Tail = Segment(0xDB, QByteArray(65, '\0')) + Segment(0xDA, QByteArray(6, '\0')) + "scan\xFF\xD9";
  const QByteArray Jfif = Segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  const QByteArray Exif = Segment(0xE1, QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\0", 16));
  const QByteArray OldXMP = Segment(0xE1, XMPSegmentHeader + DcDescription("old"));
  TXMPPacket P;
  P.UpdateProperty(xsDublinCore, "description", "new", xpAltArray);
  // The expected segment is built from the packet's own output, so these cases test the placement
  // and leave the layout to the tests above.
  const QByteArray NewXMP = Segment(0xE1, XMPSegmentHeader + P.SaveToBytes());
  // Saving an empty packet means removing the XMP from the image.
  TXMPPacket None;
  // The new segment takes the place of the first old one and further old ones are dropped, even if
  // that leaves it ahead of JFIF. Only without an old segment is a place chosen, behind JFIF and
  // EXIF.
  struct Case {
    const char *Name;
    TXMPPacket *Packet;
    QByteArray In, Out;
  } Cases[] = {
      {"replaced in place", &P, SOI + Jfif + OldXMP + Exif + Tail, SOI + Jfif + NewXMP + Exif + Tail},
      {"added after JFIF and EXIF", &P, SOI + Jfif + Exif + Tail, SOI + Jfif + Exif + NewXMP + Tail},
      {"every old one removed", &P, SOI + OldXMP + Jfif + OldXMP + Tail, SOI + NewXMP + Jfif + Tail},
      {"removed when empty", &None, SOI + Jfif + OldXMP + Exif + Tail, SOI + Jfif + Exif + Tail},
      // Fill bytes (FF) go with a removed segment: left behind, they would
      // turn the stray byte after it into a bogus marker.
      {"removed with its fill bytes", &None, SOI + Jfif + "\xFF\xFF" + OldXMP + "\x12" + Tail,
       SOI + Jfif + "\x12" + Tail},
      {"replaced after its fill bytes", &P, SOI + Jfif + "\xFF\xFF" + OldXMP + Exif + Tail,
       SOI + Jfif + "\xFF\xFF" + NewXMP + Exif + Tail},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QBuffer In, Out;
    In.setData(C.In);
    In.open(QIODevice::ReadOnly);
    Out.open(QIODevice::WriteOnly);
    C.Packet->SaveToGraphic(In, Out);
    EXPECT_EQ(Out.data(), C.Out);
  }
  // The first XMP segment is the one read.
  TXMPPacket Back;
  QBuffer In;
  // The newer packet is put first on purpose: reading the last segment, or merging both, would
  // give "old".
  In.setData(SOI + Jfif + NewXMP + OldXMP + Tail);
  In.open(QIODevice::ReadOnly);
  Back.LoadFromJPEG(In);
  EXPECT_EQ(Find(Back, xsDublinCore, "description")->ReadValue(), "new");
}

TEST(XMPGraphics, PacketFilesAndJPEGFiles) {
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  TXMPPacket P;
  P.UpdateProperty(xsTIFF, "Make", "Maker");
  P.SaveToFile(Temp.filePath("packet.xmp"));
  TXMPPacket Back;
  Back.LoadFromFile(Temp.filePath("packet.xmp"));
  EXPECT_EQ(Find(Back, xsTIFF, "Make")->ReadValue(), "Maker");

  const QString Photo = Temp.filePath("photo.jpg");
  QFile File(Photo);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  // The smallest file that will do: start marker, a scan header of length 2, four scan bytes and
  // the end marker, 12 bytes in all. The length is given because the literal contains a zero.
  // There is no XMP segment yet, so saving has to add one.
  File.write(QByteArray("\xFF\xD8\xFF\xDA\x00\x02scan\xFF\xD9", 12));
  // Closed first so that the bytes are on disk before SaveToGraphic opens the same path and
  // rewrites it.
  File.close();
  P.SaveToGraphic(Photo);
  TXMPPacket FromPhoto;
  EXPECT_TRUE(FromPhoto.LoadFromGraphic(Photo));
  // The packet already ends in a space when it is read from the photo, so saving again adds
  // nothing and both sides match.
  EXPECT_EQ(FromPhoto.SaveToBytes(), P.SaveToBytes());
}

// ---------------------------------------------------------------------------
// Sample photos: every packet loads, and exiftool reads the regenerated
// packet with the same values as the original.

namespace {

// Empty when the tool is not on the search path, in which case the sample test is skipped.
QString ExifTool() { return QStandardPaths::findExecutable(QStringLiteral("exiftool")); }

// exiftool's view of an XMP file: every XMP tag by group with its value,
// structures as JSON, numbers unformatted. The toolkit names differ by design.
QJsonObject ExifToolXMP(const QString &File) {
  QProcess Tool;
  Tool.start(ExifTool(), {"-j", "-G1", "-struct", "-n", "-XMP:all", File});
  // Also covers a tool that does not start. The empty object is noticed by the caller: for the
  // original it is checked directly, for the regenerated packet each tag then shows up as a
  // difference.
  if (!Tool.waitForFinished(60000)) return {};
  QJsonObject Tags = QJsonDocument::fromJson(Tool.readAllStandardOutput()).array().at(0).toObject();
  // The tool reports the path it read, which differs between the two files and says nothing about
  // their content.
  Tags.remove("SourceFile");
  Tags.remove("XMP-x:XMPToolkit");
  return Tags;
}

// The tags whose values differ, as "name: before | after" lines.
std::string Differences(const QJsonObject &Before, const QJsonObject &After) {
  // Keys from both sides are joined, so a tag that was lost and one that was added are both
  // reported.
  QStringList Keys = Before.keys() + After.keys();
  Keys.removeDuplicates();
  std::string Out;
  for (const QString &Key : Keys)
    if (Before.value(Key) != After.value(Key)) {
      auto Text = [](const QJsonValue &V) {
        // A JSON document needs an array or object at the top, so the single value is wrapped. A
        // tag missing on one side prints as [null].
        return QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact).toStdString();
      };
      Out += Key.toStdString() + ": " + Text(Before.value(Key)) + " | " + Text(After.value(Key)) + "\n";
    }
  return Out;
}

void WriteFile(const QString &Name, const QByteArray &Bytes) {
  QFile File(Name);
  // A failed assertion leaves only this function, which has to return void for that; the caller
  // carries on. The file is closed on return, so the tool sees the full content.
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(Bytes);
}

}  // namespace

TEST(XMPSamples, RegeneratedPacketsReadTheSameInExiftool) {
  if (ExifTool().isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  int WithXMP = 0;
  QDirIterator It(QStringLiteral(CORVALEN_SAMPLES_DIR), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Photo = It.next();
    SCOPED_TRACE(Photo.toStdString());
    TXMPPacket P;
    ASSERT_NO_THROW(P.LoadFromGraphic(Photo));
    if (P.Empty()) continue;
    ++WithXMP;
    // Has to be read before the next line empties the cache, or it would already be the
    // regenerated text.
    const QByteArray Original = P.RawXML();
    P.ResetRawXMLCache();
    const QByteArray Regenerated = P.SaveToBytes();
    // Identical bytes would mean the cache was still in use, and the comparison below would prove
    // nothing.
    ASSERT_NE(Regenerated, Original);
    TXMPPacket Again;
    ASSERT_TRUE(Again.TryLoadFromBytes(Regenerated));
    EXPECT_EQ(Again.SchemaCount(), P.SchemaCount());

    // The same two names serve for each photo: opening for writing cuts the previous content off.
    const QString Before = Temp.filePath("before.xmp"), After = Temp.filePath("after.xmp");
    WriteFile(Before, Original);
    WriteFile(After, Regenerated);
    const QJsonObject Expected = ExifToolXMP(Before);
    // Two empty results would compare as equal, so the original must yield at least one tag.
    EXPECT_FALSE(Expected.isEmpty());
    EXPECT_EQ(Differences(Expected, ExifToolXMP(After)), "");
  }
  // Guards against a samples directory that is missing or holds too few photos with XMP, where the
  // loop would pass almost unused.
  EXPECT_GE(WithXMP, 10);
}
