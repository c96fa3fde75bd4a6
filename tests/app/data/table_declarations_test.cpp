/*
 * Compares the data module's table declarations with the schema the provisioning tool creates.
 * Both must hold the same set of tables. Each stored field must match the column at the same
 * position in name, kind and width. Computed fields are skipped and do not advance the column
 * position. A table declared with no fields is not required to cover its columns.
 */
#include "app/data/table_declarations.h"

#include <gtest/gtest.h>

#include <map>

#include "tools/totodb/provision/schemas.h"

namespace toto::data {
namespace {

using provision::ColumnKind;

// Every field component names a column of the provisioned database with the same type
// and width, and the stored fields keep the table's column order.
TEST(Tabellendeklarationen, MatchTheDatabaseSchema) {
  std::map<std::string, const provision::TableSchema*> schema;
  for (const auto& t : provision::TotoSchema()) schema[t.Name] = &t;

  // 32-bit and auto-increment columns both map to Integer. The return after the switch only covers
  // a value outside the listed enumerators.
  const auto art = [](ColumnKind k) {
    switch (k) {
      case ColumnKind::Int16: return TFeldart::Smallint;
      case ColumnKind::Int32: return TFeldart::Integer;
      case ColumnKind::Float64: return TFeldart::Float;
      case ColumnKind::Text: return TFeldart::Text;
      case ColumnKind::Memo: return TFeldart::Memo;
      case ColumnKind::Date: return TFeldart::Datum;
      case ColumnKind::AutoInc: return TFeldart::Integer;
    }
    return TFeldart::Integer;
  };

  ASSERT_EQ(Toto_Tabellen().size(), schema.size());
  for (const auto& tabelle : Toto_Tabellen()) {
    SCOPED_TRACE(tabelle.Tabelle);
    ASSERT_TRUE(schema.count(tabelle.Tabelle));
    const auto& spalten = schema[tabelle.Tabelle]->Columns;
    std::size_t gespeichert = 0;
    for (const auto& feld : tabelle.Felder) {
      if (feld.Berechnet) continue;
      // Guards the index before it is used, so extra declared fields fail this assertion instead
      // of reading past the columns.
      ASSERT_LT(gespeichert, spalten.size());
      const auto& spalte = spalten[gespeichert++];
      EXPECT_EQ(feld.Spalte, spalte.Name);
      EXPECT_EQ(feld.Art, art(spalte.Kind)) << feld.Spalte;
      EXPECT_EQ(feld.Groesse, spalte.Width) << feld.Spalte;
    }
    if (!tabelle.Felder.empty()) {
      EXPECT_EQ(gespeichert, spalten.size());
    }
  }
}

}  // namespace
}  // namespace toto::data
