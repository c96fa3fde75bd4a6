// CREATE, ALTER and DROP: tables, indexes, column types and constraints.
#include "engine/access/sql/sql_parser.h"

#include <string_view>

#include "engine/access/sql/sql_text.h"

namespace tdb {

using T = TSqlTokenType;
using S = TTdbSqlType;

namespace {

// Name and code of each ENCRYPTION option. Two names may share a code: AES and RIJNDAEL both give
// 6.
struct TEncryptionName {
  std::u16string_view Name;  // upper case
  std::int32_t Code;
};

// ReadTableOptions searches this table linearly, after it has upper-cased the name it was given.
constexpr TEncryptionName kEncryptions[] = {
    {u"DEFAULT", 0}, {u"NONE", 1},     {u"PROTECTION", 2}, {u"CLASSIC", 3},
    {u"FAST", 4},    {u"BLOWFISH", 5}, {u"AES", 6},        {u"RIJNDAEL", 6},
};

}  // namespace

// Reads a type name, which is an identifier found by FindSqlType, then the clauses that type
// allows, then an optional NOT NULL. Character types require a size in brackets, and link types
// require a table name.
std::unique_ptr<TTdbSqlTypeSpec> TSqlParser::ReadTypeSpec() {
  // Keywords are not identifiers, so a reserved word here fails before any type lookup.
  if (!Is(T::sqltIdentifier)) Unexpected(T::sqltDataType);
  const auto type = FindSqlType(FTok.Token().Text);
  if (!type) Unexpected(T::sqltDataType);
  Next();
  auto spec = std::make_unique<TTdbSqlTypeSpec>();
  spec->FType = *type;
  switch (*type) {
    case S::sqlChar:
    case S::sqlVarChar:
    case S::sqlWChar:
    case S::sqlVarWChar:
      Expect(T::sqltLeftParenthesis);
      spec->FSize = ReadWholeNumber();
      Expect(T::sqltRightParenthesis);
      // COLLATE is read only for the four character types, and its collation is a name.
      if (Is(T::sqltCollate)) {
        Next();
        spec->FCollation = ReadName();
      }
      break;
    case S::sqlDouble:
      // The precision used when DOUBLE has no size in brackets. DOUBLE PRECISION gives 4, and
      // DOUBLE(8) gives 8.
      spec->FPrecision = 4;
      if (Is(T::sqltPrecision)) Next();
      if (Is(T::sqltLeftParenthesis)) {
        Next();
        spec->FPrecision = ReadWholeNumber();
        Expect(T::sqltRightParenthesis);
      }
      break;
    case S::sqlTime:
      if (Is(T::sqltLeftParenthesis)) {
        Next();
        spec->FPrecision = ReadWholeNumber();
        Expect(T::sqltRightParenthesis);
      }
      break;
    // AUTOINC is always NOT NULL. Its bracket holds an optional string, an optional comma and an
    // optional start number, and UNIQUE may follow it.
    case S::sqlAutoInc:
      spec->FNotNull = true;
      if (Is(T::sqltLeftParenthesis)) {
        Next();
        if (Is(T::sqltString)) {
          spec->FAutoIncIndication = FTok.Token().Text;
          // Square brackets in the indication string are stored as braces, so '[a]' becomes '{a}'.
          for (auto& c : spec->FAutoIncIndication) {
            if (c == u'[') c = u'{';
            if (c == u']') c = u'}';
          }
          Next();
        }
        // A comma and a number are each read only when present, so AUTOINC('x'), AUTOINC(5) and
        // AUTOINC('x', 5) all pass.
        if (Is(T::sqltComma)) Next();
        if (Is(T::sqltNumber)) spec->FAutoIncValue = ReadWholeNumber();
        Expect(T::sqltRightParenthesis);
      }
      if (Is(T::sqltUnique)) {
        spec->FUnique = true;
        Next();
      }
      // Returns straight away because FNotNull is already set.
      return spec;
    // LINK and RELATION name their target table in brackets.
    case S::sqlLink:
    case S::sqlRelation:
      Expect(T::sqltLeftParenthesis);
      spec->FLinkTable = ReadName();
      Expect(T::sqltRightParenthesis);
      break;
    case S::sqlEnum:
      Expect(T::sqltLeftParenthesis);
      for (;;) {
        // ENUM values may be strings or names. Each is stored as its token text, in order, and at
        // least one is required.
        if (!Is(T::sqltString) && !IsName()) Unexpected(T::sqltString);
        spec->FEnumValues.push_back(FTok.Token().Text);
        Next();
        if (!Is(T::sqltComma)) break;
        Next();
      }
      Expect(T::sqltRightParenthesis);
      break;
    default:
      break;
  }
  // NOT must be followed by NULL; NOT on its own is an error.
  if (Is(T::sqltNot)) {
    Next();
    Expect(T::sqltNull);
    spec->FNotNull = true;
  }
  return spec;
}

// A column is a name and a type, followed by either DEFAULT expression or SET expression (a
// calculated value), never both.
std::unique_ptr<TTdbSqlColumnDefinition> TSqlParser::ReadColumnDefinition() {
  auto column = std::make_unique<TTdbSqlColumnDefinition>();
  column->FName = ReadName();
  column->FType = ReadTypeSpec();
  if (Is(T::sqltDefault)) {
    Next();
    column->FDefault = ReadExpression();
  } else if (Is(T::sqltSet)) {
    Next();
    column->FCalculation = ReadExpression();
  }
  return column;
}

// The tokens that open a table constraint without a CONSTRAINT name. CREATE TABLE and ALTER ADD
// use this to tell constraints from columns.
bool TSqlParser::IsConstraintStart() const {
  return Is(T::sqltCheck) || Is(T::sqltForeign) || Is(T::sqltPrimary) || Is(T::sqltUnique);
}

// Reads one constraint after any CONSTRAINT name; the name may be empty. The first token alone
// chooses the kind.
std::unique_ptr<TTdbSqlTableConstraint> TSqlParser::ReadConstraintBody(std::u16string name) {
  auto constraint = std::make_unique<TTdbSqlTableConstraint>();
  constraint->FName = std::move(name);
  if (Is(T::sqltCheck)) {
    Next();
    constraint->FKind = TTdbSqlConstraintKind::sckCheck;
    Expect(T::sqltLeftParenthesis);
    constraint->FCheck = ReadCondition();
    Expect(T::sqltRightParenthesis);
  } else if (Is(T::sqltPrimary)) {
    Next();
    Expect(T::sqltKey);
    constraint->FKind = TTdbSqlConstraintKind::sckPrimaryKey;
    constraint->FColumns = ReadNameList();
  } else if (Is(T::sqltUnique)) {
    Next();
    constraint->FKind = TTdbSqlConstraintKind::sckUnique;
    constraint->FColumns = ReadNameList();
  } else if (Is(T::sqltForeign)) {
    Next();
    Expect(T::sqltKey);
    constraint->FKind = TTdbSqlConstraintKind::sckForeignKey;
    constraint->FColumns = ReadNameList();
    Expect(T::sqltReferences);
    constraint->FReferencedTable = ReadName();
    // The referenced columns are optional; without them FReferencedColumns stays empty.
    if (Is(T::sqltLeftParenthesis)) constraint->FReferencedColumns = ReadNameList();
    // Any number of ON UPDATE or ON DELETE clauses, each CASCADE or NO ACTION. NO ACTION still
    // stores an action, with Cascade left false.
    while (Is(T::sqltOn)) {
      Next();
      TTdbSqlReferentialAction action;
      // OnUpdate false means ON DELETE, because the branch below accepts only DELETE otherwise.
      if (Is(T::sqltUpdate)) action.OnUpdate = true;
      else if (!Is(T::sqltDelete)) Unexpected(T::sqltDelete);
      Next();
      if (Is(T::sqltCascade)) {
        action.Cascade = true;
        Next();
      } else if (Is(T::sqltNo)) {
        Next();
        Expect(T::sqltAction);
      } else {
        Unexpected(T::sqltCascade);
      }
      constraint->FActions.push_back(action);
    }
  } else {
    Unexpected(T::sqltCheck);
  }
  return constraint;
}

// Reads COLLATE, ENCRYPTION, LEVEL and PASSWORD in any order and any number, until some other
// token appears. A repeated option overwrites the earlier value.
void TSqlParser::ReadTableOptions(TTdbSqlTableOptions& options) {
  for (;;) {
    if (Is(T::sqltCollate)) {
      Next();
      options.Collation = ReadName();
    } else if (Is(T::sqltEncryption)) {
      Next();
      // The encryption may be a name, a string or the keyword DEFAULT. That is why DEFAULT is also
      // in the table.
      if (!IsName() && !Is(T::sqltString) && !Is(T::sqltDefault)) Unexpected(T::sqltIdentifier);
      const std::u16string name = FTok.Token().Text;
      const std::u16string upper = SqlUpperCase(name);
      bool found = false;
      // Compared in upper case, so 'aes' and Aes both give code 6. EncryptionName keeps the text
      // as it was written.
      for (const auto& e : kEncryptions) {
        if (e.Name == upper) {
          options.Encryption = e.Code;
          found = true;
        }
      }
      // An unknown name raises error 50 with the text as written.
      if (!found) RaiseHere(50, name);
      options.HasEncryption = true;
      options.EncryptionName = name;
      Next();
    } else if (Is(T::sqltLevel)) {
      Next();
      options.HasLevel = true;
      options.Level = ReadWholeNumber();
    } else if (Is(T::sqltPassword)) {
      Next();
      if (!Is(T::sqltString)) Unexpected(T::sqltString);
      options.HasPassword = true;
      options.Password = FTok.Token().Text;
      Next();
    } else {
      return;
    }
  }
}

// Chooses by the word after CREATE: FULLTEXTINDEX, then UNIQUE or INDEX, and otherwise TABLE,
// which is then required.
std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadCreate() {
  Expect(T::sqltCreate);
  if (Is(T::sqltFulltextIndex)) {
    Next();
    auto command = std::make_unique<TTdbSqlCreateFulltextIndexCommand>();
    command->FIndexName = ReadName();
    Expect(T::sqltOn);
    command->FTableName = ReadName();
    // Full-text index columns are a plain name list in brackets.
    command->FColumns = ReadNameList();
    if (Is(T::sqltDictionary)) {
      Next();
      command->FDictionary = ReadName();
    }
    return command;
  }
  if (Is(T::sqltUnique) || Is(T::sqltIndex)) {
    auto command = std::make_unique<TTdbSqlCreateIndexCommand>();
    if (Is(T::sqltUnique)) {
      command->FUnique = true;
      Next();
    }
    Expect(T::sqltIndex);
    command->FIndexName = ReadName();
    Expect(T::sqltOn);
    command->FTableName = ReadName();
    Expect(T::sqltLeftParenthesis);
    // An ordinary index needs at least one column, and its columns are separated by commas.
    command->FColumns.push_back(ReadSortSpecification());
    while (Is(T::sqltComma)) {
      Next();
      command->FColumns.push_back(ReadSortSpecification());
    }
    Expect(T::sqltRightParenthesis);
    return command;
  }
  Expect(T::sqltTable);
  auto command = std::make_unique<TTdbSqlCreateTableCommand>();
  command->FTableName = ReadName();
  // Table options come between the name and the bracket, as in CREATE TABLE t ENCRYPTION AES
  // PASSWORD 'p' ( ... ).
  ReadTableOptions(command->FOptions);
  Expect(T::sqltLeftParenthesis);
  // Items are separated by commas and may be mixed in any order. An empty bracket fails, because
  // the first item is always read.
  for (;;) {
    // A CONSTRAINT name forces a constraint body next. Otherwise a constraint keyword starts an
    // unnamed constraint, and anything else is a column.
    if (Is(T::sqltConstraint)) {
      Next();
      std::u16string name = ReadName();
      command->FConstraints.push_back(ReadConstraintBody(std::move(name)));
    } else if (IsConstraintStart()) {
      command->FConstraints.push_back(ReadConstraintBody(u""));
    } else {
      command->FColumns.push_back(ReadColumnDefinition());
    }
    if (!Is(T::sqltComma)) break;
    Next();
  }
  Expect(T::sqltRightParenthesis);
  return command;
}

// Reads ALTER TABLE and the table name, then optional table options, then actions until a token
// begins none. The command may end up holding no actions.
std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadAlter() {
  Expect(T::sqltAlter);
  Expect(T::sqltTable);
  auto command = std::make_unique<TTdbSqlAlterTableCommand>();
  command->FTableName = ReadName();
  ReadTableOptions(command->FOptions);
  for (;;) {
    auto action = std::make_unique<TTdbSqlAlterAction>();
    if (Is(T::sqltAdd)) {
      Next();
      std::u16string constraintName;
      if (Is(T::sqltConstraint)) {
        Next();
        constraintName = ReadName();
      }
      // COLUMN is optional. It is remembered only for column additions and is cleared when a
      // constraint follows.
      if (Is(T::sqltColumn)) {
        action->FColumnKeyword = true;
        Next();
      }
      if (IsConstraintStart()) {
        action->FKind = TTdbSqlAlterKind::sakAddConstraint;
        action->FColumnKeyword = false;
        action->FConstraint = ReadConstraintBody(std::move(constraintName));
      } else {
        action->FKind = TTdbSqlAlterKind::sakAddColumn;
        // A CONSTRAINT name written before a column definition is kept on the action.
        action->FConstraintName = std::move(constraintName);
        action->FColumn = ReadColumnDefinition();
      }
    } else if (Is(T::sqltDrop)) {
      Next();
      if (Is(T::sqltConstraint)) {
        Next();
        action->FKind = TTdbSqlAlterKind::sakDropConstraint;
        action->FConstraintName = ReadName();
      } else {
        action->FKind = TTdbSqlAlterKind::sakDropColumn;
        action->FColumnName = ReadName();
      }
    } else if (Is(T::sqltModify)) {
      Next();
      action->FKind = TTdbSqlAlterKind::sakModifyColumn;
      action->FColumnName = ReadName();
      action->FColumn = ReadColumnDefinition();
    } else if (Is(T::sqltRename)) {
      Next();
      action->FKind = TTdbSqlAlterKind::sakRenameColumn;
      action->FColumnName = ReadName();
      Expect(T::sqltTo);
      action->FNewName = ReadName();
    } else {
      break;
    }
    command->FActions.push_back(std::move(action));
    // After a comma another action keyword must follow. The loop ends at the first token that
    // begins no action.
    if (Is(T::sqltComma)) {
      Next();
      if (!Is(T::sqltAdd) && !Is(T::sqltDrop) && !Is(T::sqltModify) && !Is(T::sqltRename))
        Unexpected(T::sqltAdd);
    }
  }
  return command;
}

// Reads DROP TABLE name, or DROP INDEX or DROP FULLTEXTINDEX followed by table.index.
std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadDrop() {
  Expect(T::sqltDrop);
  auto command = std::make_unique<TTdbSqlDropCommand>();
  if (Is(T::sqltTable)) {
    Next();
    command->FKind = TTdbSqlDropKind::sdkTable;
    command->FTableName = ReadName();
  } else if (Is(T::sqltIndex) || Is(T::sqltFulltextIndex)) {
    // The kind is decided before Next, while the current token is still the index word.
    command->FKind =
        Is(T::sqltIndex) ? TTdbSqlDropKind::sdkIndex : TTdbSqlDropKind::sdkFulltextIndex;
    Next();
    ReadIndexPath(*command, &command->FIndexName);
  } else {
    Unexpected(T::sqltTable);
  }
  return command;
}

}  // namespace tdb
