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

// Keeps the property tree in memory and edits it: a packet owns schemas sorted by URI, a schema
// owns properties, and a property owns its sub-properties. Changes climb through Changed() to the
// packet, which drops its cached XML and calls OnChange unless it is loading. Access to the
// schemas first calls NeedLazyDataParsed, so that a held block becomes a tree before anyone reads
// or edits it. The update operations apply the write policy, find or create the property, set its
// kind and then its value. A fixed table ties the known namespaces to their usual prefixes and
// URIs.
const QString DefaultLanguage = QStringLiteral("x-default");

// Plain literals, so the table needs no construction at start-up; the lookups make a QString when
// asked.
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
// Breaks the build when the enum and the table differ in length. The order is not checked, so a
// new row has to stand at the position of its enum value.
static_assert(NamespaceCount == xsXMPRights + 1);

// Cuts trailing characters up to and including the space, so tabs, line ends and other control
// characters go as well. Leading white space stays.
QString TrimRight(const QString &text) {
  qsizetype N = text.size();
  while (N > 0 && text[N - 1] <= QChar(' ')) --N;
  return text.left(N);
}

}  // namespace

int XMPInternal::CompareURIs(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive); }

// ---------------------------------------------------------------------------
// Namespace table

QString XMPNamespacePreferredPrefix(TXMPNamespace kind) {
  // A kind outside the table gives an empty string instead of a read past its end.
  return kind >= 0 && kind < NamespaceCount ? QString::fromLatin1(NamespaceTable[kind].Prefix) : QString();
}

QString XMPNamespaceURI(TXMPNamespace kind) {
  return kind >= 0 && kind < NamespaceCount ? QString::fromLatin1(NamespaceTable[kind].URI) : QString();
}

TXMPNamespace XMPNamespaceFromURI(const QString &uri) {
  // Built on first use: the known URIs sorted without regard to case.
  static const std::vector<std::pair<QString, TXMPNamespace>> Sorted = [] {
    std::vector<std::pair<QString, TXMPNamespace>> List;
    // Starts at xsRDF and so leaves out the row with the empty URI; an empty uri is then answered
    // with xsUnknown.
    for (int K = xsRDF; K < NamespaceCount; ++K)
      List.emplace_back(QString::fromLatin1(NamespaceTable[K].URI), TXMPNamespace(K));
    std::sort(List.begin(), List.end(), [](const auto &a, const auto &b) { return CompareURIs(a.first, b.first) < 0; });
    return List;
  }();
  // Needs the same comparison the list was sorted by. lower_bound gives the first entry not below
  // uri, which may be a different URI, so equality is tested afterwards.
  auto It = std::lower_bound(Sorted.begin(), Sorted.end(), uri,
                             [](const auto &entry, const QString &key) { return CompareURIs(entry.first, key) < 0; });
  if (It != Sorted.end() && CompareURIs(It->first, uri) == 0) return It->second;
  return xsUnknown;
}

// ---------------------------------------------------------------------------
// TXMPNamespaceInfo

TXMPNamespaceInfo::TXMPNamespaceInfo(const QString &prefix, const QString &uri) { TakeOver(prefix, uri); }

// A custom prefix wins over the table's, so a known namespace loaded under another prefix keeps
// it. An unknown kind has just the custom prefix, even when that is empty.
QString TXMPNamespaceInfo::Prefix() const {
  if (!FCustomPrefix.isEmpty() || FKind == xsUnknown) return FCustomPrefix;
  return XMPNamespacePreferredPrefix(FKind);
}

// A known kind answers with the table's spelling, even when TakeOver stored the URI in different
// letter case.
QString TXMPNamespaceInfo::URI() const { return FKind != xsUnknown ? XMPNamespaceURI(FKind) : FCustomURI; }

void TXMPNamespaceInfo::SetPrefix(const QString &value) {
  if (value == Prefix()) return;
  FCustomPrefix = value;
  if (OnChange) OnChange();
}

// Nothing happens when both equal the current ones; a known URI under its
// preferred prefix drops the custom values; anything else is kept as custom.
void TXMPNamespaceInfo::TakeOver(const QString &newPrefix, const QString &newUri) {
  if (newPrefix == Prefix() && newUri == URI()) return;
  const TXMPNamespace NewKind = XMPNamespaceFromURI(newUri);
  FKind = NewKind;
  if (NewKind != xsUnknown && XMPNamespacePreferredPrefix(NewKind) == newPrefix) {
    FCustomPrefix.clear();
    FCustomURI.clear();
  } else {
    FCustomPrefix = newPrefix;
    FCustomURI = newUri;
  }
  if (OnChange) OnChange();
}

// Neither copies nor calls OnChange, because that callback is bound to the object owning the
// source. The schema and property constructors use this to start from another namespace without
// reporting a change.
void TXMPNamespaceInfo::Assign(const TXMPNamespaceInfo &source) {
  FKind = source.FKind;
  FCustomPrefix = source.FCustomPrefix;
  FCustomURI = source.FCustomURI;
}

// ---------------------------------------------------------------------------
// TXMPProperty

TXMPProperty::TXMPProperty(TXMPSchema *schema, TXMPProperty *parentProperty)
    : FParentProperty(parentProperty), FSchema(schema) {
  // The starting namespace is the parent property's, or the schema's for a top-level property, so
  // schema must not be null when there is no parent.
  FNamespaceInfo.Assign(parentProperty ? parentProperty->FNamespaceInfo : schema->FNamespaceInfo);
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

// Goes by the parent's present kind, so the answer can change with the parent's SetKind. The
// loader relies on it and settles a parent's kind before loading its children.
bool TXMPProperty::IsArrayItem() const {
  return FParentProperty && (FParentProperty->FKind == xpAltArray || FParentProperty->FKind == xpBagArray ||
                             FParentProperty->FKind == xpSeqArray);
}

bool TXMPProperty::SupportsSubProperties() const { return FKind != xpSimple; }

// Structure fields are found by name and alternatives by language, both kept in FName; Bag and Seq
// items have just their position.
bool TXMPProperty::HasNamedSubProperties() const { return FKind == xpStructure || FKind == xpAltArray; }

QString TXMPProperty::GenerateSubPropertyName(int index) const { return QStringLiteral("SubProp%1").arg(index); }

// Keeps what the new kind can hold: xpSimple drops the sub-properties, Bag and Seq drop their
// names, and the named kinds give nameless ones a name such as SubProp0. FValue is not touched, so
// it shows again if the property later returns to xpSimple.
void TXMPProperty::SetKind(TXMPPropertyKind value) {
  if (value == FKind) return;
  FKind = value;
  switch (value) {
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

TXMPProperty *TXMPProperty::SubProperty(int index) const {
  if (index < 0 || index >= SubPropertyCount()) throw std::out_of_range("XMP sub-property index out of range");
  return FSubProperties[size_t(index)].get();
}

// Adds without checks and without Changed(), for the loader and for callers that report the change
// themselves. A name meant for a Bag or Seq item is dropped.
TXMPProperty *TXMPProperty::NewSubProperty(const QString &name) {
  // A unique_ptr keeps the object at one address while the vector grows; OnChange captures that
  // address and callers hold raw pointers to it.
  auto Sub = std::unique_ptr<TXMPProperty>(new TXMPProperty(FSchema, this));
  Sub->FName = HasNamedSubProperties() ? name : QString();
  FSubProperties.push_back(std::move(Sub));
  return FSubProperties.back().get();
}

// A negative count is taken as zero. Equality is tested before the kind, so a simple property may
// be asked for the count it already has. Shrinking drops items from the end; growing from 1 to 3
// offers the names SubProp1 and SubProp2, which Bag and Seq items discard.
void TXMPProperty::SetSubPropertyCount(int value) {
  value = std::max(value, 0);
  if (value == SubPropertyCount()) return;
  if (!SupportsSubProperties()) throw EInvalidXMPOperation("Property type does not support sub-properties");
  if (value < SubPropertyCount()) {
    FSubProperties.resize(size_t(value));
  } else {
    while (SubPropertyCount() < value) NewSubProperty(GenerateSubPropertyName(SubPropertyCount()));
  }
  Changed();
}

// Does not look for an existing sub-property of the same name; callers that want just one, such as
// UpdateSubProperty, call FindSubProperty first.
TXMPProperty *TXMPProperty::AddSubProperty(const QString &name) {
  if (!SupportsSubProperties()) throw EInvalidXMPOperation("Property type does not support sub-properties");
  if (HasNamedSubProperties() && name.isEmpty()) throw EInvalidXMPOperation("Sub-properties must be named");
  TXMPProperty *Sub = NewSubProperty(name);
  Changed();
  return Sub;
}

// Names are compared with case and the first match is taken. On failure property becomes null, so
// no old pointer is left in the caller's variable.
bool TXMPProperty::FindSubProperty(const QString &name, TXMPProperty *&property) const {
  for (const auto &Sub : FSubProperties)
    if (Sub->FName == name) {
      property = Sub.get();
      return true;
    }
  property = nullptr;
  return false;
}

bool TXMPProperty::RemoveSubProperty(const QString &name) {
  for (auto It = FSubProperties.begin(); It != FSubProperties.end(); ++It)
    if ((*It)->FName == name) {
      FSubProperties.erase(It);
      Changed();
      return true;
    }
  return false;
}

// Reading never adds anything: a missing default item just gives the fallback.
QString TXMPProperty::ReadValue(const QString &fallback) const {
  switch (FKind) {
    case xpSimple:
      return FValue.isEmpty() ? fallback : FValue;
    case xpStructure:
      return fallback;
    case xpAltArray: {
      TXMPProperty *Item;
      return FindSubProperty(DefaultLanguage, Item) ? Item->ReadValue(fallback) : fallback;
    }
    case xpBagArray:
    case xpSeqArray:
      if (FSubProperties.empty()) return fallback;
      // A single item reads like the value itself, fallback included. Several are joined with
      // commas, and an empty simple item leaves an empty place: a, nothing and c read as a,,c.
      if (FSubProperties.size() == 1) return FSubProperties.front()->ReadValue(fallback);
      QStringList Items;
      for (const auto &Sub : FSubProperties) Items << Sub->ReadValue();
      return Items.join(QLatin1Char(','));
  }
  return fallback;
}

int TXMPProperty::ReadValue(int fallback) const {
  bool Ok = false;
  // The empty fallback makes a missing value fail the conversion, so it ends in the caller's
  // fallback just like abc or a number too large for int. White space around the digits is
  // accepted.
  const int Value = ReadValue(QString()).trimmed().toInt(&Ok);
  return Ok ? Value : fallback;
}

// Understands True and False in any letter case, and 1 and 0; other text gives the fallback.
bool TXMPProperty::ReadValue(bool fallback) const {
  const QString Text = ReadValue(QString()).trimmed();
  if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("1")) return true;
  if (Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("0")) return false;
  return fallback;
}

void TXMPProperty::WriteValue(const QString &value) {
  switch (FKind) {
    case xpSimple:
      if (value != FValue) {
        FValue = value;
        Changed();
      }
      return;
    case xpStructure:
      throw EInvalidXMPOperation("Cannot assign a single value to a structure property");
    case xpAltArray: {
      TXMPProperty *Item;
      if (!FindSubProperty(DefaultLanguage, Item)) Item = AddSubProperty(DefaultLanguage);
      // A default item of another kind would split the text or refuse it, so it is made simple
      // before the write.
      Item->SetKind(xpSimple);
      Item->WriteValue(value);
      return;
    }
    case xpBagArray:
    case xpSeqArray: {
      QStringList Items;
      qsizetype Start = 0;
      // Runs one step past the last character so that the final piece is taken too. Comma and
      // semicolon both split and nothing is trimmed: a,b;c gives a, b and c, while an empty value
      // gives one empty item.
      for (qsizetype I = 0; I <= value.size(); ++I)
        if (I == value.size() || value[I] == QLatin1Char(',') || value[I] == QLatin1Char(';')) {
          Items << value.mid(Start, I - Start);
          Start = I + 1;
        }
      // Setting the count first reuses the items already there and drops surplus ones, so the loop
      // below can index each piece directly.
      SetSubPropertyCount(int(Items.size()));
      for (int I = 0; I < int(Items.size()); ++I) {
        FSubProperties[size_t(I)]->SetKind(xpSimple);
        FSubProperties[size_t(I)]->WriteValue(Items[I]);
      }
      return;
    }
  }
}

void TXMPProperty::WriteValue(int value) { WriteValue(QString::number(value)); }

void TXMPProperty::WriteValue(bool value) { WriteValue(value ? QStringLiteral("True") : QStringLiteral("False")); }

// An empty value removes the sub-property. Otherwise it is found or created and given its kind
// before its value, because WriteValue stores the text according to the kind and raises an error
// for xpStructure.
void TXMPProperty::UpdateSubProperty(const QString &name, TXMPPropertyKind subKind, const QString &value) {
  if (value.isEmpty()) {
    RemoveSubProperty(name);
    return;
  }
  TXMPProperty *Sub;
  if (!FindSubProperty(name, Sub)) Sub = AddSubProperty(name);
  Sub->SetKind(subKind);
  Sub->WriteValue(value);
}

void TXMPProperty::UpdateSubProperty(const QString &name, const QString &value) {
  UpdateSubProperty(name, xpSimple, value);
}

// Zero becomes the text 0, which is not empty, so this form does not remove the sub-property.
void TXMPProperty::UpdateSubProperty(const QString &name, int value) {
  UpdateSubProperty(name, xpSimple, QString::number(value));
}

void TXMPProperty::UpdateSubProperty(const QString &name, bool value) {
  UpdateSubProperty(name, xpSimple, value ? QStringLiteral("True") : QStringLiteral("False"));
}

// ---------------------------------------------------------------------------
// TXMPSchema

TXMPSchema::TXMPSchema(TXMPPacket *owner, const TXMPNamespaceInfo &info) : FOwner(owner) {
  FNamespaceInfo.Assign(info);
  FNamespaceInfo.OnChange = [this] { Changed(); };
}

TXMPSchema::~TXMPSchema() = default;

void TXMPSchema::Changed() {
  if (FOwner) FOwner->Changed();
}

TXMPProperty *TXMPSchema::Property(int index) const {
  if (index < 0 || index >= PropertyCount()) throw std::out_of_range("XMP property index out of range");
  return FProperties[size_t(index)].get();
}

// Adds even when a property of that name exists; FindOrAddProperty is the form that looks first.
// The schema keeps ownership, and the pointer stays good while the vector grows, until the
// property is removed or the schema goes away.
TXMPProperty *TXMPSchema::AddProperty(const QString &name) {
  if (!FLoadingProperty && PreferredPrefix().isEmpty())
    throw EInvalidXMPOperation("The schema's PreferredPrefix property must be set before a new item can be added");
  auto Property = std::unique_ptr<TXMPProperty>(new TXMPProperty(this, nullptr));
  Property->FName = name;
  FProperties.push_back(std::move(Property));
  Changed();
  return FProperties.back().get();
}

bool TXMPSchema::FindProperty(const QString &name, TXMPProperty *&property) const {
  for (const auto &Item : FProperties)
    if (Item->FName == name) {
      property = Item.get();
      return true;
    }
  property = nullptr;
  return false;
}

TXMPProperty *TXMPSchema::FindOrAddProperty(const QString &name) {
  TXMPProperty *Property;
  return FindProperty(name, Property) ? Property : AddProperty(name);
}

bool TXMPSchema::RemoveProperty(const QString &name) {
  for (auto It = FProperties.begin(); It != FProperties.end(); ++It)
    if ((*It)->FName == name) {
      FProperties.erase(It);
      Changed();
      return true;
    }
  return false;
}

int TXMPSchema::RemoveProperties(const QStringList &names) {
  int Removed = 0;
  for (const QString &Name : names)
    while (RemoveProperty(Name)) ++Removed;
  return Removed;
}

// ---------------------------------------------------------------------------
// TXMPPacket

TXMPPacket::TXMPPacket() = default;
TXMPPacket::~TXMPPacket() = default;

// Silent while FLoading is set. The cached XML goes before the listener is called, so that the
// listener does not meet text older than the tree.
void TXMPPacket::Changed() {
  if (FLoading) return;
  FRawXMLCache.clear();
  if (OnChange) OnChange(*this);
}

// Empties the packet without calling Changed(), for callers that fill it next or report the change
// themselves. With keepLazyData the held block stays and only what was built in memory goes.
void TXMPPacket::ClearQuietly(bool keepLazyData) {
  FSchemas.clear();
  FAboutAttributeValue.clear();
  FRawXMLCache.clear();
  if (!keepLazyData) {
    FDataToLazyLoad.reset();
    FLazyBytes.clear();
  }
}

void TXMPPacket::Clear() {
  ClearQuietly();
  Changed();
}

// A held block counts as content even before it is parsed, so asking does not start a parse. An
// about value alone does not count.
bool TXMPPacket::Empty() const { return !FDataToLazyLoad && FSchemas.empty(); }

// A binary search, so FSchemas must stay sorted by URI without regard to case. When nothing
// matches, the index is the place where inserting keeps that order: between schemas a and c,
// looking for b gives 1.
int TXMPPacket::SchemaIndex(const QString &uri, bool &found) const {
  auto It = std::lower_bound(FSchemas.begin(), FSchemas.end(), uri, [](const auto &schema, const QString &key) {
    return CompareURIs(schema->URI(), key) < 0;
  });
  found = It != FSchemas.end() && CompareURIs((*It)->URI(), uri) == 0;
  return int(It - FSchemas.begin());
}

// Used by the loader, which is itself part of a parse, and by FindOrAddSchema after its own parse.
// An unknown URI starts with an empty prefix, and outside loading AddProperty refuses to work
// until one is set.
TXMPSchema *TXMPPacket::FindOrAddSchemaNoParse(const QString &uri) {
  bool Found;
  const int Index = SchemaIndex(uri, Found);
  if (Found) return FSchemas[size_t(Index)].get();
  const TXMPNamespace Kind = XMPNamespaceFromURI(uri);
  TXMPNamespaceInfo Info = Kind != xsUnknown ? TXMPNamespaceInfo(Kind) : TXMPNamespaceInfo(QString(), uri);
  auto Schema = std::unique_ptr<TXMPSchema>(new TXMPSchema(this, Info));
  TXMPSchema *Result = Schema.get();
  FSchemas.insert(FSchemas.begin() + Index, std::move(Schema));
  Changed();
  return Result;
}

// Looking up a schema may parse the held block, so even a read can change the packet, call
// OnLoadError or raise EInvalidXMPPacket.
bool TXMPPacket::FindSchema(const QString &uri, TXMPSchema *&schema) {
  NeedLazyDataParsed();
  bool Found;
  const int Index = SchemaIndex(uri, Found);
  schema = Found ? FSchemas[size_t(Index)].get() : nullptr;
  return Found;
}

bool TXMPPacket::FindSchema(TXMPKnownNamespace kind, TXMPSchema *&schema) {
  return FindSchema(XMPNamespaceURI(kind), schema);
}

TXMPSchema *TXMPPacket::FindOrAddSchema(const QString &uri) {
  NeedLazyDataParsed();
  return FindOrAddSchemaNoParse(uri);
}

TXMPSchema *TXMPPacket::FindOrAddSchema(TXMPKnownNamespace kind) { return FindOrAddSchema(XMPNamespaceURI(kind)); }

int TXMPPacket::SchemaCount() {
  NeedLazyDataParsed();
  return int(FSchemas.size());
}

TXMPSchema *TXMPPacket::Schema(int index) {
  NeedLazyDataParsed();
  if (index < 0 || index >= int(FSchemas.size())) throw std::out_of_range("XMP schema index out of range");
  return FSchemas[size_t(index)].get();
}

// Gives a snapshot of raw pointers; the packet still owns the schemas, and clearing or reloading
// it leaves the pointers dangling.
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

void TXMPPacket::SetAboutAttributeValue(const QString &value) {
  // The parse has to come first, because loading the held block afterwards would overwrite the
  // value set here.
  NeedLazyDataParsed();
  if (value == FAboutAttributeValue) return;
  FAboutAttributeValue = value;
  Changed();
}

// ---------------------------------------------------------------------------
// Update operations

bool TXMPPacket::CoreUpdate(TXMPKnownNamespace kind, const QString &name, const QString &value,
                            TXMPPropertyKind propKind, TXMPWritePolicy policy) {
  TXMPSchema *Schema;
  TXMPProperty *Property;
  // An empty value removes the property under every policy. FindSchema is used instead of
  // FindOrAddSchema, so a removal does not leave a new empty schema behind.
  if (policy == xwRemove || value.isEmpty()) {
    if (FindSchema(kind, Schema)) Schema->RemoveProperty(name);
    return true;
  }
  if (policy == xwUpdateIfExists) {
    // Property is looked up only once Schema is known to be set. False tells the caller that
    // nothing was there to update and nothing was written.
    if (!FindSchema(kind, Schema) || !Schema->FindProperty(name, Property)) return false;
  } else {
    Property = FindOrAddSchema(kind)->FindOrAddProperty(name);
  }
  // The kind comes first because WriteValue goes by it: simple keeps the text whole, Bag and Seq
  // split it, and Alt sends it to the x-default item.
  Property->SetKind(propKind);
  Property->WriteValue(TrimRight(value));
  return true;
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace kind, const QString &name, const QString &value,
                                TXMPPropertyKind propKind) {
  CoreUpdate(kind, name, value, propKind, FUpdatePolicy);
  // Other software sometimes writes TIFF names in lower case; such a
  // duplicate follows the change but is never created.
  if (kind == xsTIFF && propKind == xpSimple && !name.isEmpty() &&
      !(name[0] >= QLatin1Char('a') && name[0] <= QLatin1Char('z'))) {
    // A change to ImageWidth is repeated for imagewidth. xwAlwaysUpdate is lowered to
    // xwUpdateIfExists for this second call, while xwRemove passes unchanged and takes both
    // spellings away.
    const QString Lower = name.toLower();
    if (Lower != name)
      CoreUpdate(kind, Lower, value, propKind, FUpdatePolicy == xwAlwaysUpdate ? xwUpdateIfExists : FUpdatePolicy);
  }
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace kind, const QString &name, const QString &value) {
  UpdateProperty(kind, name, value, xpSimple);
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace kind, const QString &name, int value) {
  UpdateProperty(kind, name, QString::number(value), xpSimple);
}

// The text is split at commas and semicolons by WriteValue; values that contain either have to
// come through the QStringList form to stay whole.
void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace kind, const QString &name, const QString &value) {
  UpdateProperty(kind, name, value, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace kind, const QString &name, const QString &value) {
  UpdateProperty(kind, name, value, xpSeqArray);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace kind, const QString &name, const QStringList &values) {
  UpdateArrayProperty(kind, name, values, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace kind, const QString &name, const QStringList &values) {
  UpdateArrayProperty(kind, name, values, xpSeqArray);
}

void TXMPPacket::UpdateArrayProperty(TXMPKnownNamespace kind, const QString &name, const QStringList &values,
                                     TXMPPropertyKind propKind) {
  TXMPSchema *Schema;
  TXMPProperty *Property;
  // The same rule as in CoreUpdate, with an empty list in the place of the empty text.
  if (FUpdatePolicy == xwRemove || values.isEmpty()) {
    if (FindSchema(kind, Schema)) Schema->RemoveProperty(name);
    return;
  }
  if (FUpdatePolicy == xwUpdateIfExists) {
    if (!FindSchema(kind, Schema) || !Schema->FindProperty(name, Property)) return;
  } else {
    Schema = FindOrAddSchema(kind);
    Property = Schema->FindOrAddProperty(name);
  }
  // Structure fields and language alternatives are not turned into list items; the property is
  // replaced by a fresh one at the end of the schema. RemoveProperty destroys the old object, so
  // Property must be set again before it is used.
  if (Property->Kind() != xpSimple && Property->Kind() != xpBagArray && Property->Kind() != xpSeqArray) {
    Schema->RemoveProperty(name);
    Property = Schema->AddProperty(name);
  }
  // The kind must be set before the count, since a simple property refuses sub-properties. Bag and
  // Seq change into each other with their items kept.
  Property->SetKind(propKind);
  Property->SetSubPropertyCount(int(values.size()));
  for (int I = 0; I < int(values.size()); ++I) {
    // A reused item may itself be an array; made simple, it takes the text whole, commas included.
    Property->SubProperty(I)->SetKind(xpSimple);
    Property->SubProperty(I)->WriteValue(values[I]);
  }
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace kind, const QString &name, bool applyLocalBias,
                                        const QDateTime &value) {
  if (!value.isValid()) {
    // The empty text makes UpdateProperty remove the property, so an invalid time deletes the
    // stored one.
    UpdateProperty(kind, name, QString());
    return;
  }
  QString Text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (applyLocalBias) {
    // Takes the date and clock time as local time whatever time zone value carries, and converts
    // neither. The offset is the one in force at that moment, summer time included, not today's.
    const QDateTime Local(value.date(), value.time(), QTimeZone::systemTimeZone());
    const int Offset = Local.offsetFromUtc() / 60;
    // The sign is set apart so that hours and minutes are divided from a positive number: an
    // offset of -210 minutes gives 210 / 60 = 3 and 210 % 60 = 30, written as -03:30.
    const int Abs = std::abs(Offset);
    Text += (Offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::asprintf("%.2d:%.2d", Abs / 60, Abs % 60);
  }
  UpdateProperty(kind, name, Text);
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace kind, const QString &name, bool applyLocalBias,
                                        std::optional<double> value) {
  // A missing value, NaN, infinity or a count beyond three million days either way is handled as
  // an invalid time, which removes the property. The bound also keeps the conversion to qint64
  // below in range.
  if (!value || !std::isfinite(*value) || std::abs(*value) > 3.0e6) {
    UpdateDateTimeProperty(kind, name, applyLocalBias, QDateTime());
    return;
  }
  // Day count since 30 December 1899; the fraction is the time of day.
  const double Whole = std::trunc(*value);
  // The fraction counts forward from midnight even for negative values: -1.25 splits into day -1
  // and 0.25, or 21600000 ms, which is 29 December 1899 at 06:00. Adding -1.25 days directly would
  // land on 28 December at 18:00.
  const qint64 Ms = qint64(std::llround(std::abs(*value - Whole) * 86400000.0));
  // UTC has no clock changes, so adding the milliseconds gives exactly the intended clock time. A
  // fraction that rounds up to 86400000 rolls over to midnight of the next day.
  const QDateTime Stamp(QDate(1899, 12, 30).addDays(qint64(Whole)), QTime(0, 0), Qt::UTC);
  UpdateDateTimeProperty(kind, name, applyLocalBias, Stamp.addMSecs(Ms));
}

// Ignores the update policy and takes away the first property of that name, telling whether there
// was one; RemoveProperties goes on until none is left.
bool TXMPPacket::RemoveProperty(TXMPKnownNamespace kind, const QString &name) {
  TXMPSchema *Schema;
  return FindSchema(kind, Schema) && Schema->RemoveProperty(name);
}

void TXMPPacket::RemoveProperties(TXMPKnownNamespace kind, const QStringList &names) {
  TXMPSchema *Schema;
  if (FindSchema(kind, Schema)) Schema->RemoveProperties(names);
}
