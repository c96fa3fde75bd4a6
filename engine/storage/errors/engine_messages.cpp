// The engine message table: one template per engine error code 1 to 191.
// Codes without a template are not used by the engine. Templates are UTF-8.
#include "engine/storage/errors/engine_messages.h"

#include <array>
#include <cstddef>

namespace tdb {
namespace {

// Slots are indexed by the error code itself, so the array holds one more entry than the highest
// code and slot 0 is never filled.
constexpr std::array<const char*, kEngineMessageSlots + 1> BuildTable() {
  // The array is value-initialized: each slot not assigned below stays nullptr, which
  // EngineMessageTemplate returns and FormatEngineMessage turns into the "Invalid error message: "
  // text.
  std::array<const char*, kEngineMessageSlots + 1> t{};
  // Each %s takes one argument, in order. Code 3 gets its file name from the Fail(3,
  // {Arg(GetFileName())}) call in WriteRecord.
  t[1] = "Cannot open file \"%s\"";
  t[2] = "Error while reading from file \"%s\"";
  t[3] = "Error while writing to file \"%s\"";
  t[4] = "Cannot insert into index \"%s\"";
  t[5] = "Cannot delete from index \"%s\"";
  t[6] = "No suitable index found for \"%s\"";
  t[7] = "The search-condition is invalid: %s";
  // Templates without a placeholder, like 8 and 9, take no arguments.
  t[8] = "Import error";
  t[9] = "Error in output format";
  t[10] = "Error while closing file \"%s\"";
  t[11] = "Index data too large: %s";
  t[12] = "Error while opening index \"%s\"";
  t[13] = "Index \"%s\" does not match table";
  // Code 15 has no template, so its slot stays null. The same holds for 17, 21, 24, 27, 39, 40 and
  // the other codes skipped below.
  t[14] = "\"%s\" is not a data field";
  t[16] = "Cannot link tables in different databases";
  t[18] = "Invalid text file handle";
  // This is the text of code 19; record_move.h gives -19 as the result for a record number outside
  // 1 to the count.
  t[19] = "Record not found";
  // Code 20 takes the module name, and the rest of its text is fixed advice with no placeholders.
  t[20] = "Module \"%s\" not found. (If this is a call to ExcecMacro, please replace it with a direct call, since ExecMacro is not recommended. Read the online-help on ExecMacro)";
  t[22] = "Index file \"%s\" already exists";
  t[23] = "Index \"%s\" already open";
  t[25] = "Syntax error in expression \"%s\"";
  t[26] = "Invalid file name";
  t[28] = "Inconsistent definition for index \"%s\"";
  t[29] = "Wrong program file version";
  t[30] = "Records must be unique with respect to \"%s\"";
  t[31] = "Cannot open memo file \"%s\"";
  t[32] = "Memo and blob fields not allowed";
  t[33] = "Error while writing to memo file";
  t[34] = "Permission to perform this operation not granted";
  t[35] = "A table named \"%s\" is already open";
  t[36] = "Index \"%s\" was not found or is invalid";
  // Code 37 covers both a missing file and refused access with one text.
  t[37] = "File not found or access denied: \"%s\"";
  t[38] = "The supplied user credentials are invalid";
  t[41] = "Expression not complete";
  t[42] = "Operator not allowed for operand: %s";
  t[43] = "The value is outside the allowed range: \"%s\"";
  t[44] = "Type mismatch: %s";
  t[45] = "The character \"%s\" is not allowed here";
  t[46] = "\"%s\" is not a valid number";
  t[47] = "\"%s\" does not accept NULL values";
  t[48] = "Logical operand missing";
  t[49] = "Parameter \"%s\" has an invalid value";
  t[50] = "Unknown identifier \"%s\"";
  t[51] = "Array variable expected";
  t[52] = "Unknown error: %s";
  t[53] = "Too many variables";
  t[54] = "'=' missing";
  t[55] = "Number expected";
  // Code 56 takes two arguments: what was expected, then what was found.
  t[56] = "\"%s\" expected but \"%s\" found";
  t[57] = "The number of columns given does not fit";
  t[58] = "\"%s\" is not a valid table or index name. (These identifiers must be valid file names without extension.)";
  // Code 59 states its limits as fixed text and takes no arguments.
  t[59] = "Number of columns exceeds 1000 or total record size larger than 32 KB";
  t[60] = "The expression is too long or contains too many nested levels";
  // Code 61 likewise takes no arguments, and its limits are part of the wording.
  t[61] = "Hierarchical index has too many levels (maximum is 10 for table level 1-4 and 256 from table level 5 on)";
  t[64] = "Table \"%s\" has no record id column";
  t[65] = "Table not found for L(NAME) or R(NAME)";
  t[66] = "Right for restructuring the table \"%s\" is missing";
  t[67] = "Number of indexes per table exceeds the maximum";
  t[68] = "Selection is empty";
  t[69] = "Missing formula";
  t[70] = "Invalid range constraint";
  t[71] = "Duplicate identifier \"%s\"";
  t[72] = "File or directory \"%s\" already exists";
  t[73] = "Table may have up to 9 indexed link fields";
  t[74] = "Up to 15 digits allowed";
  t[75] = "Expressions and statements must must not exceed 255 characters";
  t[76] = "More than one auto increment field";
  t[77] = "Not enough place holders";
  t[78] = "Too many place holders";
  t[79] = "Not enough space on page";
  t[80] = "More than one standard indexes";
  // Code 81 takes four arguments: the value, its type, then the lower and upper bounds.
  t[81] = "Value %s of type %s exceeds the allowed range from %s to %s";
  t[82] = "The command \"%s\" must not be used here";
  t[83] = "Data field not found: %s";
  t[84] = "No standard index defined";
  t[85] = "Definition missing";
  t[86] = "Report bands have to follow the sequence prologue, header, footer, group, data, epilogue and the module type (report, letter, class) must be found in the first line";
  t[87] = "Invalid access";
  // Code 88 takes the table name; it and 184 both report a table that could not be found.
  t[88] = "Table \"%s\" not found";
  t[89] = "Variable expected";
  t[90] = "Error while writing to index";
  t[91] = "Error while reading from index \"%s\"";
  t[92] = "End of subreport not found";
  t[93] = "Keyword not allowed in current area";
  t[94] = "Cannot open more than 255 tables per session";
  t[95] = "Index \"%s\" is corrupt and must be deleted";
  t[97] = "The block \"%s\" is not terminated correctly";
  t[98] = "Invalid index specification \"%s\"";
  t[99] = "Not enough memory";
  t[101] = "Local procedures not permitted";
  t[102] = "\"endproc\" expected";
  // Code 103 takes the table name, while 104 and 105 take none.
  t[103] = "Table \"%s\" is still in use by this or another application";
  t[104] = "Table is locked by another session";
  t[105] = "Record is being edited by another user";
  t[106] = "Error in login";
  t[107] = "Invalid connection id";
  t[108] = "Timeout";
  t[109] = "Unknown network error";
  t[110] = "Locking error";
  t[111] = "Cannot open blob storage of table \"%s\"";
  // Codes 112 and 113 each take the table name, and 111 names the table whose blob storage would
  // not open.
  t[112] = "Memo storage of tables \"%s\" is damaged. Try to repair the table";
  t[113] = "Blob storage of table \"%s\" is damaged. Try to repair the table";
  t[114] = "Operation canceled";
  t[115] = "No write access to file \"%s\"";
  t[116] = "Index is in use";
  // Code 117 takes two arguments, a name and the unsupported feature. The heap layout's
  // OldLevelsReason, "heap data files below level 5", is text of that second kind.
  t[117] = "\"%s\" uses a feature that is not supported by tables of this level: %s";
  t[118] = "The external procedure \"%s\" has either thrown an exception or the dllproc declaration is incorrect";
  t[119] = "External procedure not found: %s";
  t[120] = "Cannot inititialize ODBC";
  t[121] = "Cannot open ODBC data source";
  t[122] = "Error in SQL query";
  t[123] = "Exception: %s";
  t[124] = "Old version of table file. Please repair/upgrade with a current version of Orvane Viewer and try again";
  t[125] = "Cannot assign to constant";
  t[126] = "This procedures needs an object, for which it can be executed";
  t[127] = "Array to large (up to 16 MB allowed)";
  t[128] = "Full-text search condition contains an error";
  t[129] = "The version of the dBase file is unknown";
  t[130] = "The file is in use by another user";
  t[132] = "Unknown class \"%s\"";
  t[133] = "Invalid object reference";
  // Code 134 takes no arguments. The heap data file gives it both for levels above 6 and for a
  // record count the file cannot hold, so one text covers both.
  t[134] = "Table is of an unknown version (level > 6) or table file header is corrupt";
  // Code 135 is only its argument, for a message the caller has made complete.
  t[135] = "%s";
  // Code 136 takes two arguments: the member name, then the class name.
  t[136] = "\"%s\" is not a method or property of class \"%s\"";
  t[137] = "\"%s\" is not a valid date";
  t[138] = "Collation \"%s\" does not exist";
  t[139] = "The argument of an aggregate must be a numeric expression";
  t[140] = "\"%s\" is not a valid time";
  t[141] = "Permission denied to create file \"%s\"";
  t[142] = "Permission denied to read file %s";
  t[143] = "Field size of field \"%s\" is zero";
  t[144] = "Type of column, parameter or variable \"%s\" is not known";
  t[145] = "Indication for AutoInc field \"%s\" undefined";
  t[146] = "The join \"%s\" contains an incompatible field pair";
  t[147] = "All tables within one session must use the same language driver";
  t[149] = "Permission denied to create an index";
  t[150] = "The value list contains more items the the column list";
  t[151] = "Equate join has exactly one table on each side of the =";
  t[152] = "DBase III files unable to hold this data structure";
  t[153] = "External table error: %s";
  t[154] = "Relation table for \"%s\" could not be opened";
  t[155] = "At least one file could not be deleted (\"%s\")";
  // InsertRecord reports code 156 with the file name when CanAppend is false, that is, once the
  // record count has reached INT32_MAX.
  t[156] = "Memo/blob storage of table \"%s\" exceeds maximum size";
  t[157] = "AutoInc field must not be modified";
  t[158] = "\"%s\" is not a valid timestamp";
  t[159] = "LanguageDriver \"%s\" not supported by operating system";
  t[160] = "Write permission for table %s is missing";
  t[161] = "The expression does not evaluate to a value";
  t[162] = "The data field \"%s\" is not of the required type";
  t[164] = "\"%s\" is not a known type for variables and parameters";
  t[165] = "Error in OLE function call: %s";
  t[166] = "Module uses indirectly itself";
  t[167] = "The record violates a constraint: \"%s\"";
  t[168] = "Blob field expected";
  t[169] = "Memo field expected";
  t[170] = "There are locks on table \"%s\"";
  t[171] = "The maximimum capacity for \"%s\" is reached";
  t[172] = "The GROUP BY clause must list all aggregated SELECT elements but no non-aggregated SELECT element. \"%s\" does not satisfy this rule";
  // Codes 173 and 176 take the identifier or index name being rejected, and the rules they state
  // are fixed wording.
  t[173] = "\"%s\" is not a valid identifier (maximum length is 40 and column names for level 3 and below may not contain spaces or other special characters)";
  t[174] = "The identifier \"%s\" is ambigous. Please prefix field names by the table and add a dollar sign ($) to differentiate between fields and variables or procedures";
  t[175] = "The table \"%s\" is still accessed by this session";
  t[176] = "\"%s\" is not a valid index name. Index names must be valid Orvane identifiers and must not start with \"sys\" or \"tmpIdx\"";
  t[177] = "Not enough arguments given for procedure call";
  t[178] = "Division by zero";
  t[179] = "No row could be found in the parent table for integrity rule \"%s\"";
  t[180] = "The operation violates integrity rule \"%s\"";
  t[181] = "The record ist not in edit mode (call NewRec or ModfiyRec)";
  t[182] = "The cursor is not positioned on a valid record";
  t[183] = "There is already a transaction running";
  t[184] = "Parent table \"%s\" could not be found or opened";
  t[185] = "The locking file \"%s\" is either invalid or is not compatible with this application. Delete it and try again";
  t[186] = "The password is invalid (too short, too long or misses the numeric code part for classic encryption)";
  t[187] = "This feature is not supported: %s";
  t[188] = "Items in the ORDER BY clause must refer to the columns of the result table";
  // Code 189 is the only template with %d. It takes three integer arguments: the length, then the
  // lowest and highest allowed.
  t[189] = "String type has a length of %d, which is outside the allowed range of %d to %d";
  // Non-ASCII characters here are stored as UTF-8 bytes, like every template in this table.
  t[190] = "Ungültige Relationstabelle";
  // Code 191 fills the last slot, kEngineMessageSlots, so nothing above it can be looked up.
  t[191] = "Invalid database name \"%s\". Using a relative file path is not allowed";
  return t;
}

// The table is built at compile time by the constexpr function, so it is constant-initialized and
// usable before any dynamic initialization that might format a message.
constexpr auto kTable = BuildTable();

}  // namespace

const char* EngineMessageTemplate(int code) {
  // Codes below 1 or above 191, including a negative result code passed unchanged, give nullptr
  // instead of reading past the array.
  if (code < 1 || code > kEngineMessageSlots) return nullptr;
  // In range, the code indexes its slot directly, and a code without a template still gives
  // nullptr.
  return kTable[static_cast<size_t>(code)];
}

}  // namespace tdb
