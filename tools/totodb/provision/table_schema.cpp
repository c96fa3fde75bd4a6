/*
 * Turns a schema description into an engine table definition. Each column kind maps to an engine
 * data type at level 6, and a column is nullable exactly when it is not Required. The primary key
 * becomes a key definition, each named index is added with its spec, and a protected table gets
 * its own Rijndael encryption with the password its protection selects. ColumnKindName and
 * PasswordOf supply the type names and passwords that CheckDatabase also uses.
 */
#include "tools/totodb/provision/table_schema.h"

#include <cstdio>

#include "engine/storage/types/data_type.h"
#include "engine/storage/types/type_codes.h"
#include "engine/storage/types/win1252.h"
#include "tools/totodb/provision/passwords.h"

namespace toto::provision {

// Zero-pads to at least two digits: 7 gives "07" and 123 stays "123". The 16-byte buffer holds any
// int.
std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

using namespace tdb;

const char* ColumnKindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Int16: return "int16";
    case ColumnKind::Int32: return "int32";
    case ColumnKind::Float64: return "float64";
    case ColumnKind::Text: return "text";
    case ColumnKind::Memo: return "memo";
    case ColumnKind::Date: return "date";
    case ColumnKind::AutoInc: return "autoinc";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "?";
}

namespace {

const TTdbDataType* TypeOf(const ColumnSchema& column) {
  constexpr int kLevel = 6;
  const bool nullable = !column.Required;
  switch (column.Kind) {
    case ColumnKind::Int16: return GetDataType(ctSmallInt, nullable, kLevel);
    case ColumnKind::Int32: return GetDataType(ctInteger, nullable, kLevel);
    case ColumnKind::Float64: return GetDataType(ctFloat, nullable, kLevel);
    // Text takes the schema width as its maximum length, while memo always passes 1.
    case ColumnKind::Text: return GetStringType(ctString, nullable, kLevel, {}, column.Width);
    case ColumnKind::Memo: return GetStringType(ctMemo, nullable, kLevel, {}, 1);
    case ColumnKind::Date: return GetDataType(ctDate, nullable, kLevel);
    // A record-id column is never nullable, whatever Required says.
    case ColumnKind::AutoInc: return GetDataType(ctRecordId, false, kLevel);
  }
  return nullptr;
}

}  // namespace

std::u16string PasswordOf(TableProtection protection) {
  switch (protection) {
    case TableProtection::None: return {};
    case TableProtection::Wahl: return WahlPassword();
    case TableProtection::Mannschaft: return MannschaftPassword();
  }
  return {};
}

TTdbTableDefinition MakeTableDefinition(const TableSchema& table) {
  TTdbTableDefinition def;
  def.Name = Utf8ToWide(table.Name);
  def.Level = 6;
  for (const ColumnSchema& column : table.Columns)
    def.Defs.ColumnDefs.push_back(NewColumnDef(Utf8ToWide(column.Name), TypeOf(column)));
  if (!table.PrimaryKey.empty()) def.Defs.KeyDefs.push_back({true, u"", Utf8ToWide(table.PrimaryKey)});
  for (const IndexSchema& index : table.Indexes)
    def.Indexes.push_back({Utf8ToWide(index.Name), Utf8ToWide(index.Spec), false});
  // Only protected tables get encryption and a password; tables with None keep the definition's
  // defaults.
  if (table.Protection != TableProtection::None) {
    def.OwnEncryption = true;
    def.Method = emRijndael;
    def.Password = PasswordOf(table.Protection);
  }
  return def;
}

}  // namespace toto::provision
