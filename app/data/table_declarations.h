#pragma once
// The tables of the Toto database as the data module declares them: per table its
// component name, the index it opens with, and its field components in column order
// (calculated fields last). The data module creates one persistent field per entry,
// so a value list (AppendRecord, SetFields) addresses the columns in this order.
#include <string>
#include <vector>

namespace toto::data {

enum class TFeldart { Smallint, Integer, Float, Text, Memo, Datum };

struct TFeld_Deklaration {
  std::string Spalte;
  TFeldart Art = TFeldart::Smallint;
  int Groesse = 0;  // characters of a text
  bool Berechnet = false;
};

struct TTabellen_Deklaration {
  std::string Tabelle;  // table name; the component is "Table_" + Tabelle
  std::string Index;    // "sys_primary", "Index_Anzahl" or empty (no index)
  std::vector<TFeld_Deklaration> Felder;  // empty: the fields come from the table
};

// Every table of the Toto database, in the order Datenbank_Open_7 opens them, then
// the import's scratch table `Spiele_FX`.
const std::vector<TTabellen_Deklaration>& Toto_Tabellen();

}  // namespace toto::data
