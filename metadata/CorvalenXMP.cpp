// CorvalenXMP: the program's own schema, found or added by its URI.
#include "metadata/CorvalenXMP.h"

#include <exception>

#include "metadata/XMPUtils.h"

// Applies name and value pairs in list order, so a repeated name ends up with its last value; an
// empty value removes the property, and names not listed stay as they are.
void SetCorvalenProperties(TXMPPacket& packet, const QList<TCorvalenProperty>& properties) {
  const QString uri = QString::fromLatin1(kCorvalenXMPNamespace);
  TXMPSchema* schema = nullptr;
  for (const TCorvalenProperty& p : properties) {
    if (p.second.isEmpty()) {
      // Looked up without adding, so that a removal alone does not put an empty schema into the
      // packet.
      if (packet.FindSchema(uri, schema)) schema->RemoveProperty(p.first);
      continue;
    }
    schema = packet.FindOrAddSchema(uri);
    // A packet that declared the namespace keeps its own prefix.
    if (schema->PreferredPrefix().isEmpty()) schema->SetPreferredPrefix(QString::fromLatin1(kCorvalenXMPPrefix));
    TXMPProperty* property = schema->FindOrAddProperty(p.first);
    property->SetKind(xpSimple);
    property->WriteValue(p.second);
  }
}

// A missing schema, a missing property and a std::exception while reading all give the same empty
// string.
QString CorvalenProperty(TXMPPacket& packet, const QString& name) {
  try {
    TXMPSchema* schema = nullptr;
    TXMPProperty* property = nullptr;
    if (packet.FindSchema(QString::fromLatin1(kCorvalenXMPNamespace), schema) && schema->FindProperty(name, property))
      return property->ReadValue();
  } catch (const std::exception&) {
  }
  return QString();
}
