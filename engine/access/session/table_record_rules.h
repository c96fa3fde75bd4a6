#pragma once
// The record rules of a table compiled with the evaluator: computed columns (columns
// whose calculation is of the first kind), table check constraints and column checks
// (a column calculation of the fourth kind is a condition the record must meet). The
// session hands CompileTableRecordRules to its catalog as the record-rules factory.
#include <memory>

#include "engine/access/relation/record_rules.h"

namespace tdb {

class TTdbBaseTable;

// Compiles every computed column and check of the table once; errors are the
// evaluator's and the parser's (unknown columns, type mismatches, syntax).
std::unique_ptr<TTdbRecordRules> CompileTableRecordRules(const TTdbBaseTable& table);

}  // namespace tdb
