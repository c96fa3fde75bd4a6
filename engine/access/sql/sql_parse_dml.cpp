// DELETE, UPDATE and INSERT.
#include "engine/access/sql/sql_parser.h"

namespace tdb {

using T = TSqlTokenType;

// Reads DELETE FROM table with an optional WHERE condition. ReadTableName also fills FTableIsPath.
std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadDelete() {
  Expect(T::sqltDelete);
  Expect(T::sqltFrom);
  auto command = std::make_unique<TTdbSqlDeleteCommand>();
  command->FTableName = ReadTableName(&command->FTableIsPath);
  if (Is(T::sqltWhere)) {
    Next();
    command->FWhere = ReadCondition();
  }
  return command;
}

std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadUpdate() {
  Expect(T::sqltUpdate);
  // UPDATE INDEX and UPDATE FULLTEXTINDEX take only table.index.
  if (Is(T::sqltIndex) || Is(T::sqltFulltextIndex)) {
    auto command = std::make_unique<TTdbSqlUpdateIndexCommand>();
    command->FFulltext = Is(T::sqltFulltextIndex);
    Next();
    ReadIndexPath(*command, &command->FIndexName);
    return command;
  }
  auto command = std::make_unique<TTdbSqlUpdateCommand>();
  command->FTableName = ReadTableName(&command->FTableIsPath);
  Expect(T::sqltSet);
  for (;;) {
    TTdbSqlUpdateCommand::TAssignment assignment;
    assignment.Column = ReadName();
    Expect(T::sqltEqual);
    // A bracketed SELECT or TABLE on the right-hand side is a subquery. Any other value, brackets
    // included, is an expression.
    if (Is(T::sqltLeftParenthesis)) {
      const TSqlTokenType next = PeekNext();
      if (next == T::sqltSelect || next == T::sqltTable) assignment.SubQuery = ReadParenthesizedQuery();
    }
    // Each assignment sets exactly one of Value and SubQuery.
    if (!assignment.SubQuery) assignment.Value = ReadExpression();
    command->FAssignments.push_back(std::move(assignment));
    if (!Is(T::sqltComma)) break;
    Next();
  }
  if (Is(T::sqltWhere)) {
    Next();
    command->FWhere = ReadCondition();
  }
  return command;
}

std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadInsert() {
  Expect(T::sqltInsert);
  Expect(T::sqltInto);
  auto command = std::make_unique<TTdbSqlInsertCommand>();
  command->FTableName = ReadTableName(&command->FTableIsPath);
  // Peeks one token past the "(". A query or a nested bracket means the bracket opens the source
  // query, as in INSERT INTO t (SELECT ...), so no column list is read.
  if (Is(T::sqltLeftParenthesis)) {
    // A bracket opens the column list unless a query starts inside it.
    const TSqlTokenType next = PeekNext();
    if (next != T::sqltSelect && next != T::sqltTable && next != T::sqltLeftParenthesis)
      command->FColumns = ReadNameList();
  }
  // VALUES holds one row of one or more expressions. Without VALUES, the rest must be a query.
  if (Is(T::sqltValues)) {
    Next();
    Expect(T::sqltLeftParenthesis);
    command->FValues.push_back(ReadExpression());
    while (Is(T::sqltComma)) {
      Next();
      command->FValues.push_back(ReadExpression());
    }
    Expect(T::sqltRightParenthesis);
    return command;
  }
  command->FQuery = ReadQuery();
  return command;
}

// Reads table.index: the table name goes into the command and the index name into the given
// string.
void TSqlParser::ReadIndexPath(TTdbSqlCommand& command, std::u16string* indexName) {
  command.FTableName = ReadName();
  Expect(T::sqltDot);
  *indexName = ReadName();
}

}  // namespace tdb
