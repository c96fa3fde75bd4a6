#pragma once
// The definition of a table to be made: its columns and constraints (as the data file
// stores them), further indexes, level and encryption; and the text forms of candidate
// keys, checks and foreign keys.
#include <string>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/table_defs.h"

namespace tdb {

// A further index of a new table: its name, specification text and uniqueness.
struct TTdbIndexDef {
  std::u16string Name;
  std::u16string Source;
  bool IsUnique = false;
};

struct TTdbTableDefinition {
  std::u16string Name;  // the table's name, with or without extension
  int Level = 6;
  TTdbTableDefs Defs;   // columns, candidate keys, checks, foreign keys, capacity
  std::vector<TTdbIndexDef> Indexes;
  // The table's own password and method; without a method the database's are used.
  bool OwnEncryption = false;
  TdwEncryptionMethod Method = emNone;
  std::u16string Password;
};

// Brings a definition into the form that is stored, failing with the engine errors
// named: a level outside 1 … 6 becomes 6; at least one column (117 "No columns");
// column names unique (71); unnamed checks become "Check%d" and unnamed foreign keys
// "FK%d" (1-based positions); key, check, foreign-key and index names unique within
// their kind (71); at most one primary key (80).
void NormalizeTableDefinition(TTdbTableDefinition& def);

// The column names in order.
std::vector<std::u16string> ColumnNames(const TTdbTableDefs& defs);

// Text forms, as the system tables show them:
//   PRIMARY KEY "sys_Primary" (ID_Verband, Jahr)
//   UNIQUE "Name" (a, b)
//   CONSTRAINT "Check1" CHECK (Wert > 0)
//   CONSTRAINT "FK1" FOREIGN KEY (ID_Verband) REFERENCES Verband (ID_Verband)
//     ON UPDATE NO ACTION ON DELETE CASCADE
std::u16string CandidateKeyText(const TTdbKeyDef& key);
std::u16string CheckConstraintText(const TTdbCheckDef& check);
std::u16string ForeignKeyText(const TTdbForeignKeyDef& key);
std::u16string ReferentialActionText(TTdbReferentialAction action);

}  // namespace tdb
