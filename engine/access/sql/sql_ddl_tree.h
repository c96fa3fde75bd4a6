#pragma once
// Syntax trees of the data-definition statements: CREATE TABLE, ALTER TABLE, DROP,
// CREATE INDEX, CREATE FULLTEXTINDEX, UPDATE INDEX, with column definitions, table
// constraints and table options.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/sql/sql_command.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/access/sql/sql_column_type.h"

namespace tdb {

class TTdbExpression;
class TTdbSearchCondition;

// name type [DEFAULT expression | SET expression]
class TTdbSqlColumnDefinition : public TTdbSqlNode {
 public:
  TTdbSqlColumnDefinition();
  ~TTdbSqlColumnDefinition() override;
  std::u16string GetSqlText() const override;

  std::u16string FName;
  std::unique_ptr<TTdbSqlTypeSpec> FType;
  std::unique_ptr<TTdbExpression> FDefault;      // default value
  std::unique_ptr<TTdbExpression> FCalculation;  // SET: a calculated column

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

enum class TTdbSqlConstraintKind : std::uint8_t { sckCheck, sckForeignKey, sckPrimaryKey, sckUnique };

struct TTdbSqlReferentialAction {
  bool OnUpdate = false;  // ON UPDATE, else ON DELETE
  bool Cascade = false;   // CASCADE, else NO ACTION
};

// [CONSTRAINT name] CHECK ( condition ) | FOREIGN KEY … | PRIMARY KEY … | UNIQUE …
class TTdbSqlTableConstraint : public TTdbSqlNode {
 public:
  TTdbSqlTableConstraint();
  ~TTdbSqlTableConstraint() override;
  std::u16string GetSqlText() const override;

  std::u16string FName;
  TTdbSqlConstraintKind FKind = TTdbSqlConstraintKind::sckCheck;
  std::unique_ptr<TTdbSearchCondition> FCheck;
  std::vector<std::u16string> FColumns;
  std::u16string FReferencedTable;
  std::vector<std::u16string> FReferencedColumns;
  std::vector<TTdbSqlReferentialAction> FActions;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// COLLATE, ENCRYPTION, LEVEL and PASSWORD of CREATE and ALTER TABLE.
struct TTdbSqlTableOptions {
  static constexpr std::int32_t kDefaultLevel = 6;
  std::u16string Collation;
  bool HasEncryption = false;
  std::int32_t Encryption = 0;  // Default 0, None 1, Protection 2, Classic 3, Fast 4,
                                // Blowfish 5, AES and Rijndael 6
  std::u16string EncryptionName;
  bool HasLevel = false;
  std::int32_t Level = kDefaultLevel;
  bool HasPassword = false;
  std::u16string Password;
  std::u16string Text() const;  // " COLLATE …" etc., empty without options
};

class TTdbSqlCreateTableCommand : public TTdbSqlCommand {
 public:
  TTdbSqlCreateTableCommand();
  ~TTdbSqlCreateTableCommand() override;
  std::u16string GetSqlText() const override;

  TTdbSqlTableOptions FOptions;
  std::vector<std::unique_ptr<TTdbSqlColumnDefinition>> FColumns;
  std::vector<std::unique_ptr<TTdbSqlTableConstraint>> FConstraints;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

enum class TTdbSqlAlterKind : std::uint8_t {
  sakAddColumn, sakAddConstraint, sakDropConstraint, sakDropColumn, sakModifyColumn,
  sakRenameColumn
};

// One change of ALTER TABLE.
class TTdbSqlAlterAction : public TTdbSqlNode {
 public:
  TTdbSqlAlterAction();
  ~TTdbSqlAlterAction() override;
  std::u16string GetSqlText() const override;

  TTdbSqlAlterKind FKind = TTdbSqlAlterKind::sakAddColumn;
  std::u16string FConstraintName;  // ADD CONSTRAINT name …, DROP CONSTRAINT name
  bool FColumnKeyword = false;     // ADD COLUMN
  std::u16string FColumnName;      // DROP, MODIFY, RENAME: the column
  std::u16string FNewName;         // RENAME … TO
  std::unique_ptr<TTdbSqlColumnDefinition> FColumn;
  std::unique_ptr<TTdbSqlTableConstraint> FConstraint;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

class TTdbSqlAlterTableCommand : public TTdbSqlCommand {
 public:
  TTdbSqlAlterTableCommand();
  ~TTdbSqlAlterTableCommand() override;
  std::u16string GetSqlText() const override;

  TTdbSqlTableOptions FOptions;
  std::vector<std::unique_ptr<TTdbSqlAlterAction>> FActions;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

enum class TTdbSqlDropKind : std::uint8_t { sdkTable, sdkIndex, sdkFulltextIndex };

// DROP TABLE name | DROP INDEX table.index | DROP FULLTEXTINDEX table.index
class TTdbSqlDropCommand : public TTdbSqlCommand {
 public:
  std::u16string GetSqlText() const override;
  TTdbSqlDropKind FKind = TTdbSqlDropKind::sdkTable;
  std::u16string FIndexName;
};

// CREATE [UNIQUE] INDEX name ON table ( sort list )
class TTdbSqlCreateIndexCommand : public TTdbSqlCommand {
 public:
  std::u16string GetSqlText() const override;
  bool FUnique = false;
  std::u16string FIndexName;
  TTdbSqlSortSpecificationList FColumns;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// CREATE FULLTEXTINDEX name ON table ( columns ) [DICTIONARY name]
class TTdbSqlCreateFulltextIndexCommand : public TTdbSqlCommand {
 public:
  std::u16string GetSqlText() const override;
  std::u16string FIndexName;
  std::vector<std::u16string> FColumns;
  std::u16string FDictionary;
};

// UPDATE INDEX table.index | UPDATE FULLTEXTINDEX table.index
class TTdbSqlUpdateIndexCommand : public TTdbSqlCommand {
 public:
  std::u16string GetSqlText() const override;
  bool FFulltext = false;
  std::u16string FIndexName;
};

}  // namespace tdb
