/*
 * Token types of the dialect as a dense run of values from 0, whose count both sizes and bounds
 * the message-text table. SqlTokenTypeText uses each value directly as an index into kTexts in
 * sql_token_type.cpp, so the order here and the order of those texts must match entry for entry.
 * The count and the static assertion keep the last value and the table size in step.
 */
#pragma once
// The token types of the SQL dialect, in their fixed order, and how a message shows them.
#include <cstdint>

namespace tdb {

// Adding, removing or moving an enumerator shifts every later value, so the text at the same
// position in kTexts must move with it, or messages name the wrong token.
enum class TSqlTokenType : std::uint8_t {
  sqltAction,  // 0
  sqltAdd,  // 1
  sqltAll,  // 2
  sqltAlter,  // 3
  sqltAnd,  // 4
  sqltAny,  // 5
  sqltAs,  // 6
  sqltAsc,  // 7
  sqltAsterisk,  // 8
  sqltAt,  // 9
  sqltBetween,  // 10
  sqltBoth,  // 11
  sqltBy,  // 12
  sqltCascade,  // 13
  sqltCase,  // 14
  sqltCheck,  // 15
  sqltCollate,  // 16
  sqltColumn,  // 17
  sqltComma,  // 18
  sqltConstraint,  // 19
  sqltContains,  // 20
  sqltContaining,  // 21
  sqltCorresponding,  // 22
  sqltCreate,  // 23
  sqltCross,  // 24
  sqltDat,  // 25
  sqltDataType,  // 26
  sqltDefault,  // 27
  sqltDelete,  // 28
  sqltDesc,  // 29
  sqltDictionary,  // 30
  sqltDistinct,  // 31
  sqltDiv,  // 32
  sqltDivisor,  // 33
  sqltDot,  // 34
  sqltDrop,  // 35
  sqltElse,  // 36
  sqltEncryption,  // 37
  sqltEnd,  // 38
  sqltEndOfStatement,  // 39
  sqltEqual,  // 40
  sqltEqualOrGreater,  // 41
  sqltEqualOrLess,  // 42
  sqltEscape,  // 43
  sqltExcept,  // 44
  sqltExclamationMark,  // 45
  sqltExists,  // 46
  sqltFalse,  // 47
  sqltFor,  // 48
  sqltForeign,  // 49
  sqltFrom,  // 50
  sqltFull,  // 51
  sqltFulltextIndex,  // 52
  sqltGroup,  // 53
  sqltGreater,  // 54
  sqltHas,  // 55
  sqltHaving,  // 56
  sqltIdentifier,  // 57
  sqltIn,  // 58
  sqltIndex,  // 59
  sqltInner,  // 60
  sqltInsert,  // 61
  sqltIntersect,  // 62
  sqltInto,  // 63
  sqltIs,  // 64
  sqltJoin,  // 65
  sqltKey,  // 66
  sqltLeading,  // 67
  sqltLeftParenthesis,  // 68
  sqltLeft,  // 69
  sqltLess,  // 70
  sqltLevel,  // 71
  sqltLike,  // 72
  sqltMinus,  // 73
  sqltMod,  // 74
  sqltModify,  // 75
  sqltNo,  // 76
  sqltNot,  // 77
  sqltNotEqual,  // 78
  sqltNull,  // 79
  sqltNumber,  // 80
  sqltOn,  // 81
  sqltOr,  // 82
  sqltOrder,  // 83
  sqltOuter,  // 84
  sqltParameter,  // 85
  sqltPassword,  // 86
  sqltPipe,  // 87
  sqltPlus,  // 88
  sqltPrecision,  // 89
  sqltPrimary,  // 90
  sqltReference,  // 91
  sqltReferences,  // 92
  sqltRename,  // 93
  sqltRight,  // 94
  sqltRightParenthesis,  // 95
  sqltSelect,  // 96
  sqltSemicolon,  // 97
  sqltSet,  // 98
  sqltSome,  // 99
  sqltString,  // 100
  sqltTable,  // 101
  sqltThen,  // 102
  sqltTo,  // 103
  sqltTop,  // 104
  sqltTrailing,  // 105
  sqltTrue,  // 106
  sqltUnion,  // 107
  sqltUnique,  // 108
  sqltUpdate,  // 109
  sqltValues,  // 110
  sqltWhen,  // 111
  sqltWhere,  // 112
};

// kTexts is declared with this size, and SqlTokenTypeText returns an empty text for any value not
// below it.
constexpr int kSqlTokenTypeCount = 113;
// An enumerator inserted before sqltWhere raises its value to 113 and stops the build until the
// count changes; one appended after sqltWhere needs this check to name the new last value instead.
static_assert(static_cast<int>(TSqlTokenType::sqltWhere) + 1 == kSqlTokenTypeCount);

// The text of a token type in messages: keywords and symbols by their spelling, the
// classes by a description ("<identifier>", "<end of statement>", ...).
const char* SqlTokenTypeText(TSqlTokenType type);

}  // namespace tdb
