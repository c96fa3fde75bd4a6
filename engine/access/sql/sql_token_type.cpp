#include "engine/access/sql/sql_token_type.h"

namespace tdb {
namespace {

constexpr const char* kTexts[kSqlTokenTypeCount] = {
    "ACTION",  // sqltAction
    "ADD",  // sqltAdd
    "ALL",  // sqltAll
    "ALTER",  // sqltAlter
    "AND",  // sqltAnd
    "ANY",  // sqltAny
    "AS",  // sqltAs
    "ASC",  // sqltAsc
    "*",  // sqltAsterisk
    "AT",  // sqltAt
    "BETWEEN",  // sqltBetween
    "BOTH",  // sqltBoth
    "BY",  // sqltBy
    "CASCADE",  // sqltCascade
    "CASE",  // sqltCase
    "CHECK",  // sqltCheck
    "COLLATE",  // sqltCollate
    "COLUMN",  // sqltColumn
    ",",  // sqltComma
    "CONSTRAINT",  // sqltConstraint
    "CONTAINS",  // sqltContains
    "CONTAINING",  // sqltContaining
    "CORRESPONDING",  // sqltCorresponding
    "CREATE",  // sqltCreate
    "CROSS",  // sqltCross
    "DAT",  // sqltDat
    "<data type>",  // sqltDataType
    "DEFAULT",  // sqltDefault
    "DELETE",  // sqltDelete
    "DESC",  // sqltDesc
    "DICTIONARY",  // sqltDictionary
    "DISTINCT",  // sqltDistinct
    "DIV",  // sqltDiv
    "/",  // sqltDivisor
    ".",  // sqltDot
    "DROP",  // sqltDrop
    "ELSE",  // sqltElse
    "ENCRYPTION",  // sqltEncryption
    "END",  // sqltEnd
    "<end of statement>",  // sqltEndOfStatement
    "=",  // sqltEqual
    ">=",  // sqltEqualOrGreater
    "<=",  // sqltEqualOrLess
    "ESCAPE",  // sqltEscape
    "EXCEPT",  // sqltExcept
    "!",  // sqltExclamationMark
    "EXISTS",  // sqltExists
    "FALSE",  // sqltFalse
    "FOR",  // sqltFor
    "FOREIGN",  // sqltForeign
    "FROM",  // sqltFrom
    "FULL",  // sqltFull
    "FULLTEXTINDEX",  // sqltFulltextIndex
    "GROUP",  // sqltGroup
    ">",  // sqltGreater
    "HAS",  // sqltHas
    "HAVING",  // sqltHaving
    "<identifier>",  // sqltIdentifier
    "IN",  // sqltIn
    "INDEX",  // sqltIndex
    "INNER",  // sqltInner
    "INSERT",  // sqltInsert
    "INTERSECT",  // sqltIntersect
    "INTO",  // sqltInto
    "IS",  // sqltIs
    "JOIN",  // sqltJoin
    "KEY",  // sqltKey
    "LEADING",  // sqltLeading
    "(",  // sqltLeftParenthesis
    "LEFT",  // sqltLeft
    "<",  // sqltLess
    "LEVEL",  // sqltLevel
    "LIKE",  // sqltLike
    "-",  // sqltMinus
    "%",  // sqltMod
    "MODIFY",  // sqltModify
    "NO",  // sqltNo
    "NOT",  // sqltNot
    "!=",  // sqltNotEqual
    "NULL",  // sqltNull
    "<number>",  // sqltNumber
    "ON",  // sqltOn
    "OR",  // sqltOr
    "ORDER",  // sqltOrder
    "OUTER",  // sqltOuter
    ":",  // sqltParameter
    "PASSWORD",  // sqltPassword
    "|",  // sqltPipe
    "+",  // sqltPlus
    "PRECISION",  // sqltPrecision
    "PRIMARY",  // sqltPrimary
    "<name of table, index, column etc.>",  // sqltReference
    "REFERENCES",  // sqltReferences
    "RENAME",  // sqltRename
    "RIGHT",  // sqltRight
    ")",  // sqltRightParenthesis
    "SELECT",  // sqltSelect
    ";",  // sqltSemicolon
    "SET",  // sqltSet
    "SOME",  // sqltSome
    "<string>",  // sqltString
    "TABLE",  // sqltTable
    "THEN",  // sqltThen
    "TO",  // sqltTo
    "TOP",  // sqltTop
    "TRAILING",  // sqltTrailing
    "TRUE",  // sqltTrue
    "UNION",  // sqltUnion
    "UNIQUE",  // sqltUnique
    "UPDATE",  // sqltUpdate
    "VALUES",  // sqltValues
    "WHEN",  // sqltWhen
    "WHERE",  // sqltWhere
};

}  // namespace

const char* SqlTokenTypeText(TSqlTokenType type) {
  const auto i = static_cast<int>(type);
  return i < kSqlTokenTypeCount ? kTexts[i] : "";
}

}  // namespace tdb
