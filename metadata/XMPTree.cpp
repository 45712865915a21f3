// XMPTree: the namespace table, the property tree (TXMPNamespaceInfo,
// TXMPProperty, TXMPSchema, the packet's schemas) and the update operations.
// Loading is in XMPLoad.cpp, writing in XMPWrite.cpp, the pre-scan in
// XMPScan.cpp (see XMPInternal.h).
#include "metadata/XMPUtils.h"

#include "metadata/XMPInternal.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

using XMPInternal::CompareURIs;

namespace {

const QString DefaultLanguage = QStringLiteral("x-default");

struct TNamespaceEntry {
  const char *Prefix;
  const char *URI;
};

// Indexed by TXMPNamespace.
const TNamespaceEntry NamespaceTable[] = {
    {"", ""},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
    {"xmpG", "http://ns.adobe.com/xap/1.0/g"},  // without the final slash, as other software writes it
    {"stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#"},
    {"exif", "http://ns.adobe.com/exif/1.0/"},
    {"aux", "http://ns.adobe.com/exif/1.0/aux/"},
    {"Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
    {"stJob", "http://ns.adobe.com/xap/1.0/sType/Job#"},
    {"MicrosoftPhoto", "http://ns.microsoft.com/photo/1.0/"},
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
    {"stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
    {"stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"},
    {"xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
    {"stVer", "http://ns.adobe.com/xap/1.0/sType/Version#"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
    {"xmpDM", "http://ns.adobe.com/xmp/1.0/DynamicMedia/"},
    {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
    {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
};
constexpr int NamespaceCount = int(sizeof(NamespaceTable) / sizeof(NamespaceTable[0]));
static_assert(NamespaceCount == xsXMPRights + 1);

QString TrimRight(const QString &Text) {
  qsizetype N = Text.size();
  while (N > 0 && Text[N - 1] <= QChar(' ')) --N;
  return Text.left(N);
}

}  // namespace

int XMPInternal::CompareURIs(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive); }

// ---------------------------------------------------------------------------
// Namespace table

QString XMPNamespacePreferredPrefix(TXMPNamespace Kind) {
  return Kind >= 0 && Kind < NamespaceCount ? QString::fromLatin1(NamespaceTable[Kind].Prefix) : QString();
}

QString XMPNamespaceURI(TXMPNamespace Kind) {
  return Kind >= 0 && Kind < NamespaceCount ? QString::fromLatin1(NamespaceTable[Kind].URI) : QString();
}

TXMPNamespace XMPNamespaceFromURI(const QString &URI) {
  // Built on first use: the known URIs sorted without regard to case.
  static const std::vector<std::pair<QString, TXMPNamespace>> Sorted = [] {
    std::vector<std::pair<QString, TXMPNamespace>> List;
    for (int K = xsRDF; K < NamespaceCount; ++K)
      List.emplace_back(QString::fromLatin1(NamespaceTable[K].URI), TXMPNamespace(K));
    std::sort(List.begin(), List.end(), [](const auto &A, const auto &B) { return CompareURIs(A.first, B.first) < 0; });
    return List;
  }();
  auto It = std::lower_bound(Sorted.begin(), Sorted.end(), URI,
                             [](const auto &Entry, const QString &Key) { return CompareURIs(Entry.first, Key) < 0; });
  if (It != Sorted.end() && CompareURIs(It->first, URI) == 0) return It->second;
  return xsUnknown;
}

// ---------------------------------------------------------------------------
// TXMPNamespaceInfo

TXMPNamespaceInfo::TXMPNamespaceInfo(const QString &Prefix, const QString &URI) { TakeOver(Prefix, URI); }

QString TXMPNamespaceInfo::Prefix() const {
  if (!FCustomPrefix.isEmpty() || FKind == xsUnknown) return FCustomPrefix;
  return XMPNamespacePreferredPrefix(FKind);
}

QString TXMPNamespaceInfo::URI() const { return FKind != xsUnknown ? XMPNamespaceURI(FKind) : FCustomURI; }

void TXMPNamespaceInfo::SetPrefix(const QString &Value) {
  if (Value == Prefix()) return;
  FCustomPrefix = Value;
  if (OnChange) OnChange();
}

// Nothing happens when both equal the current ones; a known URI under its
// preferred prefix drops the custom values; anything else is kept as custom.
void TXMPNamespaceInfo::TakeOver(const QString &NewPrefix, const QString &NewURI) {
  if (NewPrefix == Prefix() && NewURI == URI()) return;
  const TXMPNamespace NewKind = XMPNamespaceFromURI(NewURI);
  FKind = NewKind;
  if (NewKind != xsUnknown && XMPNamespacePreferredPrefix(NewKind) == NewPrefix) {
    FCustomPrefix.clear();
    FCustomURI.clear();
  } else {
    FCustomPrefix = NewPrefix;
    FCustomURI = NewURI;
  }
  if (OnChange) OnChange();
}

void TXMPNamespaceInfo::Assign(const TXMPNamespaceInfo &Source) {
  FKind = Source.FKind;
  FCustomPrefix = Source.FCustomPrefix;
  FCustomURI = Source.FCustomURI;
}

// ---------------------------------------------------------------------------
// TXMPProperty

TXMPProperty::TXMPProperty(TXMPSchema *Schema, TXMPProperty *ParentProperty)
    : FParentProperty(ParentProperty), FSchema(Schema) {
  FNamespaceInfo.Assign(ParentProperty ? ParentProperty->FNamespaceInfo : Schema->FNamespaceInfo);
  // A namespace of its own is no longer the parent's.
  FNamespaceInfo.OnChange = [this] {
    FParentNamespace = false;
    Changed();
  };
}

TXMPProperty::~TXMPProperty() = default;

void TXMPProperty::Changed() {
  if (FSchema) FSchema->Changed();
}

bool TXMPProperty::IsArrayItem() const {
  return FParentProperty && (FParentProperty->FKind == xpAltArray || FParentProperty->FKind == xpBagArray ||
                             FParentProperty->FKind == xpSeqArray);
}

bool TXMPProperty::SupportsSubProperties() const { return FKind != xpSimple; }

bool TXMPProperty::HasNamedSubProperties() const { return FKind == xpStructure || FKind == xpAltArray; }

QString TXMPProperty::GenerateSubPropertyName(int Index) const { return QStringLiteral("SubProp%1").arg(Index); }

void TXMPProperty::SetKind(TXMPPropertyKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  switch (Value) {
    case xpSimple:
      FSubProperties.clear();
      break;
    case xpStructure:
    case xpAltArray:
      for (size_t I = 0; I < FSubProperties.size(); ++I)
        if (FSubProperties[I]->FName.isEmpty()) FSubProperties[I]->FName = GenerateSubPropertyName(int(I));
      break;
    case xpBagArray:
    case xpSeqArray:
      for (auto &Sub : FSubProperties) Sub->FName.clear();
      break;
  }
  Changed();
}

TXMPProperty *TXMPProperty::SubProperty(int Index) const {
  if (Index < 0 || Index >= SubPropertyCount()) throw std::out_of_range("XMP sub-property index out of range");
  return FSubProperties[size_t(Index)].get();
}

TXMPProperty *TXMPProperty::NewSubProperty(const QString &Name) {
  auto Sub = std::unique_ptr<TXMPProperty>(new TXMPProperty(FSchema, this));
  Sub->FName = HasNamedSubProperties() ? Name : QString();
  FSubProperties.push_back(std::move(Sub));
  return FSubProperties.back().get();
}

void TXMPProperty::SetSubPropertyCount(int Value) {
  Value = std::max(Value, 0);
  if (Value == SubPropertyCount()) return;
  if (!SupportsSubProperties()) throw EInvalidXMPOperation("Property type does not support sub-properties");
  if (Value < SubPropertyCount()) {
    FSubProperties.resize(size_t(Value));
  } else {
    while (SubPropertyCount() < Value) NewSubProperty(GenerateSubPropertyName(SubPropertyCount()));
  }
  Changed();
}

TXMPProperty *TXMPProperty::AddSubProperty(const QString &Name) {
  if (!SupportsSubProperties()) throw EInvalidXMPOperation("Property type does not support sub-properties");
  if (HasNamedSubProperties() && Name.isEmpty()) throw EInvalidXMPOperation("Sub-properties must be named");
  TXMPProperty *Sub = NewSubProperty(Name);
  Changed();
  return Sub;
}

bool TXMPProperty::FindSubProperty(const QString &Name, TXMPProperty *&Property) const {
  for (const auto &Sub : FSubProperties)
    if (Sub->FName == Name) {
      Property = Sub.get();
      return true;
    }
  Property = nullptr;
  return false;
}

bool TXMPProperty::RemoveSubProperty(const QString &Name) {
  for (auto It = FSubProperties.begin(); It != FSubProperties.end(); ++It)
    if ((*It)->FName == Name) {
      FSubProperties.erase(It);
      Changed();
      return true;
    }
  return false;
}

// Reading never adds anything: a missing default item just gives Default.
QString TXMPProperty::ReadValue(const QString &Default) const {
  switch (FKind) {
    case xpSimple:
      return FValue.isEmpty() ? Default : FValue;
    case xpStructure:
      return Default;
    case xpAltArray: {
      TXMPProperty *Item;
      return FindSubProperty(DefaultLanguage, Item) ? Item->ReadValue(Default) : Default;
    }
    case xpBagArray:
    case xpSeqArray:
      if (FSubProperties.empty()) return Default;
      if (FSubProperties.size() == 1) return FSubProperties.front()->ReadValue(Default);
      QStringList Items;
      for (const auto &Sub : FSubProperties) Items << Sub->ReadValue();
      return Items.join(QLatin1Char(','));
  }
  return Default;
}

int TXMPProperty::ReadValue(int Default) const {
  bool Ok = false;
  const int Value = ReadValue(QString()).trimmed().toInt(&Ok);
  return Ok ? Value : Default;
}

bool TXMPProperty::ReadValue(bool Default) const {
  const QString Text = ReadValue(QString()).trimmed();
  if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("1")) return true;
  if (Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("0")) return false;
  return Default;
}

void TXMPProperty::WriteValue(const QString &Value) {
  switch (FKind) {
    case xpSimple:
      if (Value != FValue) {
        FValue = Value;
        Changed();
      }
      return;
    case xpStructure:
      throw EInvalidXMPOperation("Cannot assign a single value to a structure property");
    case xpAltArray: {
      TXMPProperty *Item;
      if (!FindSubProperty(DefaultLanguage, Item)) Item = AddSubProperty(DefaultLanguage);
      Item->SetKind(xpSimple);
      Item->WriteValue(Value);
      return;
    }
    case xpBagArray:
    case xpSeqArray: {
      QStringList Items;
      qsizetype Start = 0;
      for (qsizetype I = 0; I <= Value.size(); ++I)
        if (I == Value.size() || Value[I] == QLatin1Char(',') || Value[I] == QLatin1Char(';')) {
          Items << Value.mid(Start, I - Start);
          Start = I + 1;
        }
      SetSubPropertyCount(int(Items.size()));
      for (int I = 0; I < int(Items.size()); ++I) {
        FSubProperties[size_t(I)]->SetKind(xpSimple);
        FSubProperties[size_t(I)]->WriteValue(Items[I]);
      }
      return;
    }
  }
}

void TXMPProperty::WriteValue(int Value) { WriteValue(QString::number(Value)); }

void TXMPProperty::WriteValue(bool Value) { WriteValue(Value ? QStringLiteral("True") : QStringLiteral("False")); }

void TXMPProperty::UpdateSubProperty(const QString &Name, TXMPPropertyKind SubKind, const QString &Value) {
  if (Value.isEmpty()) {
    RemoveSubProperty(Name);
    return;
  }
  TXMPProperty *Sub;
  if (!FindSubProperty(Name, Sub)) Sub = AddSubProperty(Name);
  Sub->SetKind(SubKind);
  Sub->WriteValue(Value);
}

void TXMPProperty::UpdateSubProperty(const QString &Name, const QString &Value) {
  UpdateSubProperty(Name, xpSimple, Value);
}

void TXMPProperty::UpdateSubProperty(const QString &Name, int Value) {
  UpdateSubProperty(Name, xpSimple, QString::number(Value));
}

void TXMPProperty::UpdateSubProperty(const QString &Name, bool Value) {
  UpdateSubProperty(Name, xpSimple, Value ? QStringLiteral("True") : QStringLiteral("False"));
}

// ---------------------------------------------------------------------------
// TXMPSchema

TXMPSchema::TXMPSchema(TXMPPacket *Owner, const TXMPNamespaceInfo &Info) : FOwner(Owner) {
  FNamespaceInfo.Assign(Info);
  FNamespaceInfo.OnChange = [this] { Changed(); };
}

TXMPSchema::~TXMPSchema() = default;

void TXMPSchema::Changed() {
  if (FOwner) FOwner->Changed();
}

TXMPProperty *TXMPSchema::Property(int Index) const {
  if (Index < 0 || Index >= PropertyCount()) throw std::out_of_range("XMP property index out of range");
  return FProperties[size_t(Index)].get();
}

TXMPProperty *TXMPSchema::AddProperty(const QString &Name) {
  if (!FLoadingProperty && PreferredPrefix().isEmpty())
    throw EInvalidXMPOperation("The schema's PreferredPrefix property must be set before a new item can be added");
  auto Property = std::unique_ptr<TXMPProperty>(new TXMPProperty(this, nullptr));
  Property->FName = Name;
  FProperties.push_back(std::move(Property));
  Changed();
  return FProperties.back().get();
}

bool TXMPSchema::FindProperty(const QString &Name, TXMPProperty *&Property) const {
  for (const auto &Item : FProperties)
    if (Item->FName == Name) {
      Property = Item.get();
      return true;
    }
  Property = nullptr;
  return false;
}

TXMPProperty *TXMPSchema::FindOrAddProperty(const QString &Name) {
  TXMPProperty *Property;
  return FindProperty(Name, Property) ? Property : AddProperty(Name);
}

bool TXMPSchema::RemoveProperty(const QString &Name) {
  for (auto It = FProperties.begin(); It != FProperties.end(); ++It)
    if ((*It)->FName == Name) {
      FProperties.erase(It);
      Changed();
      return true;
    }
  return false;
}

int TXMPSchema::RemoveProperties(const QStringList &Names) {
  int Removed = 0;
  for (const QString &Name : Names)
    while (RemoveProperty(Name)) ++Removed;
  return Removed;
}

// ---------------------------------------------------------------------------
// TXMPPacket

TXMPPacket::TXMPPacket() = default;
TXMPPacket::~TXMPPacket() = default;

void TXMPPacket::Changed() {
  if (FLoading) return;
  FRawXMLCache.clear();
  if (OnChange) OnChange(*this);
}

void TXMPPacket::ClearQuietly(bool KeepLazyData) {
  FSchemas.clear();
  FAboutAttributeValue.clear();
  FRawXMLCache.clear();
  if (!KeepLazyData) {
    FDataToLazyLoad.reset();
    FLazyBytes.clear();
  }
}

void TXMPPacket::Clear() {
  ClearQuietly();
  Changed();
}

bool TXMPPacket::Empty() const { return !FDataToLazyLoad && FSchemas.empty(); }

int TXMPPacket::SchemaIndex(const QString &URI, bool &Found) const {
  auto It = std::lower_bound(FSchemas.begin(), FSchemas.end(), URI, [](const auto &Schema, const QString &Key) {
    return CompareURIs(Schema->URI(), Key) < 0;
  });
  Found = It != FSchemas.end() && CompareURIs((*It)->URI(), URI) == 0;
  return int(It - FSchemas.begin());
}

TXMPSchema *TXMPPacket::FindOrAddSchemaNoParse(const QString &URI) {
  bool Found;
  const int Index = SchemaIndex(URI, Found);
  if (Found) return FSchemas[size_t(Index)].get();
  const TXMPNamespace Kind = XMPNamespaceFromURI(URI);
  TXMPNamespaceInfo Info = Kind != xsUnknown ? TXMPNamespaceInfo(Kind) : TXMPNamespaceInfo(QString(), URI);
  auto Schema = std::unique_ptr<TXMPSchema>(new TXMPSchema(this, Info));
  TXMPSchema *Result = Schema.get();
  FSchemas.insert(FSchemas.begin() + Index, std::move(Schema));
  Changed();
  return Result;
}

bool TXMPPacket::FindSchema(const QString &URI, TXMPSchema *&Schema) {
  NeedLazyDataParsed();
  bool Found;
  const int Index = SchemaIndex(URI, Found);
  Schema = Found ? FSchemas[size_t(Index)].get() : nullptr;
  return Found;
}

bool TXMPPacket::FindSchema(TXMPKnownNamespace Kind, TXMPSchema *&Schema) {
  return FindSchema(XMPNamespaceURI(Kind), Schema);
}

TXMPSchema *TXMPPacket::FindOrAddSchema(const QString &URI) {
  NeedLazyDataParsed();
  return FindOrAddSchemaNoParse(URI);
}

TXMPSchema *TXMPPacket::FindOrAddSchema(TXMPKnownNamespace Kind) { return FindOrAddSchema(XMPNamespaceURI(Kind)); }

int TXMPPacket::SchemaCount() {
  NeedLazyDataParsed();
  return int(FSchemas.size());
}

TXMPSchema *TXMPPacket::Schema(int Index) {
  NeedLazyDataParsed();
  if (Index < 0 || Index >= int(FSchemas.size())) throw std::out_of_range("XMP schema index out of range");
  return FSchemas[size_t(Index)].get();
}

std::vector<TXMPSchema *> TXMPPacket::Schemas() {
  NeedLazyDataParsed();
  std::vector<TXMPSchema *> Result;
  for (const auto &Schema : FSchemas) Result.push_back(Schema.get());
  return Result;
}

QString TXMPPacket::AboutAttributeValue() {
  NeedLazyDataParsed();
  return FAboutAttributeValue;
}

void TXMPPacket::SetAboutAttributeValue(const QString &Value) {
  NeedLazyDataParsed();
  if (Value == FAboutAttributeValue) return;
  FAboutAttributeValue = Value;
  Changed();
}

// ---------------------------------------------------------------------------
// Update operations

bool TXMPPacket::CoreUpdate(TXMPKnownNamespace Kind, const QString &Name, const QString &Value,
                            TXMPPropertyKind PropKind, TXMPWritePolicy Policy) {
  TXMPSchema *Schema;
  TXMPProperty *Property;
  if (Policy == xwRemove || Value.isEmpty()) {
    if (FindSchema(Kind, Schema)) Schema->RemoveProperty(Name);
    return true;
  }
  if (Policy == xwUpdateIfExists) {
    if (!FindSchema(Kind, Schema) || !Schema->FindProperty(Name, Property)) return false;
  } else {
    Property = FindOrAddSchema(Kind)->FindOrAddProperty(Name);
  }
  Property->SetKind(PropKind);
  Property->WriteValue(TrimRight(Value));
  return true;
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value,
                                TXMPPropertyKind PropKind) {
  CoreUpdate(Kind, Name, Value, PropKind, FUpdatePolicy);
  // Other software sometimes writes TIFF names in lower case; such a
  // duplicate follows the change but is never created.
  if (Kind == xsTIFF && PropKind == xpSimple && !Name.isEmpty() &&
      !(Name[0] >= QLatin1Char('a') && Name[0] <= QLatin1Char('z'))) {
    const QString Lower = Name.toLower();
    if (Lower != Name)
      CoreUpdate(Kind, Lower, Value, PropKind, FUpdatePolicy == xwAlwaysUpdate ? xwUpdateIfExists : FUpdatePolicy);
  }
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value) {
  UpdateProperty(Kind, Name, Value, xpSimple);
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, int Value) {
  UpdateProperty(Kind, Name, QString::number(Value), xpSimple);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value) {
  UpdateProperty(Kind, Name, Value, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value) {
  UpdateProperty(Kind, Name, Value, xpSeqArray);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values) {
  UpdateArrayProperty(Kind, Name, Values, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values) {
  UpdateArrayProperty(Kind, Name, Values, xpSeqArray);
}

void TXMPPacket::UpdateArrayProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values,
                                     TXMPPropertyKind PropKind) {
  TXMPSchema *Schema;
  TXMPProperty *Property;
  if (FUpdatePolicy == xwRemove || Values.isEmpty()) {
    if (FindSchema(Kind, Schema)) Schema->RemoveProperty(Name);
    return;
  }
  if (FUpdatePolicy == xwUpdateIfExists) {
    if (!FindSchema(Kind, Schema) || !Schema->FindProperty(Name, Property)) return;
  } else {
    Schema = FindOrAddSchema(Kind);
    Property = Schema->FindOrAddProperty(Name);
  }
  if (Property->Kind() != xpSimple && Property->Kind() != xpBagArray && Property->Kind() != xpSeqArray) {
    Schema->RemoveProperty(Name);
    Property = Schema->AddProperty(Name);
  }
  Property->SetKind(PropKind);
  Property->SetSubPropertyCount(int(Values.size()));
  for (int I = 0; I < int(Values.size()); ++I) {
    Property->SubProperty(I)->SetKind(xpSimple);
    Property->SubProperty(I)->WriteValue(Values[I]);
  }
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace Kind, const QString &Name, bool ApplyLocalBias,
                                        const QDateTime &Value) {
  if (!Value.isValid()) {
    UpdateProperty(Kind, Name, QString());
    return;
  }
  QString Text = Value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (ApplyLocalBias) {
    const QDateTime Local(Value.date(), Value.time(), QTimeZone::systemTimeZone());
    const int Offset = Local.offsetFromUtc() / 60;
    const int Abs = std::abs(Offset);
    Text += (Offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::asprintf("%.2d:%.2d", Abs / 60, Abs % 60);
  }
  UpdateProperty(Kind, Name, Text);
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace Kind, const QString &Name, bool ApplyLocalBias,
                                        std::optional<double> Value) {
  if (!Value || !std::isfinite(*Value) || std::abs(*Value) > 3.0e6) {
    UpdateDateTimeProperty(Kind, Name, ApplyLocalBias, QDateTime());
    return;
  }
  // Day count since 30 December 1899; the fraction is the time of day.
  const double Whole = std::trunc(*Value);
  const qint64 Ms = qint64(std::llround(std::abs(*Value - Whole) * 86400000.0));
  const QDateTime Stamp(QDate(1899, 12, 30).addDays(qint64(Whole)), QTime(0, 0), Qt::UTC);
  UpdateDateTimeProperty(Kind, Name, ApplyLocalBias, Stamp.addMSecs(Ms));
}

bool TXMPPacket::RemoveProperty(TXMPKnownNamespace Kind, const QString &Name) {
  TXMPSchema *Schema;
  return FindSchema(Kind, Schema) && Schema->RemoveProperty(Name);
}

void TXMPPacket::RemoveProperties(TXMPKnownNamespace Kind, const QStringList &Names) {
  TXMPSchema *Schema;
  if (FindSchema(Kind, Schema)) Schema->RemoveProperties(Names);
}
