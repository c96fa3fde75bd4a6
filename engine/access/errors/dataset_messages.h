/*
 * Holds fixed English texts as compile-time character arrays in two namespaces. Context templates
 * go in front of an error through RaiseDatasetError, or through RaiseDatasetErrorFmt when they
 * hold placeholders; there, a template whose formatting fails is kept as raw text. The arguments
 * for a text must be passed in the order of its placeholders.
 */
#pragma once
// Texts of the dataset layer: the context templates it puts in front of an error
// ("%s" a dataset, table, index, database or file name, "%d" a record number) and the
// messages it raises itself as EDatabaseError.
namespace tdb::dataset_context {

// A text without a placeholder needs no arguments and can go to RaiseDatasetError as it is.
inline constexpr const char kAddingRecord[] = "Adding record";
// Some templates quote the name and some do not, e.g. Altering table Spiele versus Creating table
// "Spiele". The quotes belong to the template, so callers pass the bare name.
inline constexpr const char kAlteringTable[] = "Altering table %s";
inline constexpr const char kAppendingRecord[] = "Appending record to dataset %s";
inline constexpr const char kCancellingRecord[] = "Cancelling record";
inline constexpr const char kCheckingDatabase[] = "Checking database";
inline constexpr const char kCheckingFilterExpression[] = "Checking filter expression %s";
inline constexpr const char kClosingTables[] = "Closing tables";
inline constexpr const char kComparingBookmarks[] = "Comparing bookmarks";
inline constexpr const char kCompressingDatabase[] = "Compressing database";
inline constexpr const char kConnectingToDatabase[] = "Connecting to database \"%s\"";
inline constexpr const char kCreatingDatabase[] = "Creating database \"%s\"";
inline constexpr const char kCreatingIndex[] = "Creating index \"%s\"";
inline constexpr const char kCreatingTable[] = "Creating table \"%s\"";
inline constexpr const char kDeletingIndex[] = "Deleting index \"%s\"";
inline constexpr const char kDeletingRecord[] = "Deleting record";
inline constexpr const char kDeletingTable[] = "Deleting table \"%s\"";
inline constexpr const char kEmptyingTable[] = "Emptying table %s";
inline constexpr const char kEnteringRecord[] = "Entering record";
// The template itself wraps the condition in single quotes.
inline constexpr const char kEvaluatingCondition[] = "Evaluating condition '%s'";
inline constexpr const char kExecutingSqlStatement[] = "Executing SQL statement";
inline constexpr const char kFetchingRecord[] = "Fetching record";
inline constexpr const char kFetchingRecords[] = "Fetching records";
inline constexpr const char kFindingLinkedRecord[] = "Finding linked record";
inline constexpr const char kGoingToBookmark[] = "Going to bookmark";
inline constexpr const char kInsertingRecord[] = "Inserting record into dataset %s";
inline constexpr const char kLinkingToMasterTable[] = "Linking to master table";
inline constexpr const char kLocatingInDataset[] = "Locating in dataset %s";
inline constexpr const char kLockingTable[] = "Locking table %s";
inline constexpr const char kOpeningDatabase[] = "Opening database \"%s\"";
// These three name the engine in their text; the detail and table variants take the table name.
inline constexpr const char kOpeningDetailTable[] = "Opening Orvane detail table %s";
inline constexpr const char kOpeningQuery[] = "Opening Orvane query";
inline constexpr const char kOpeningOrvaneTable[] = "Opening Orvane table %s";
inline constexpr const char kOpeningTable[] = "Opening table \"%s\"";
inline constexpr const char kPreparingSqlStatement[] = "Preparing SQL statement";
inline constexpr const char kReadingBlob[] = "Reading blob";
inline constexpr const char kReadingMemo[] = "Reading memo";
inline constexpr const char kRenamingTable[] = "Renaming table %s";
inline constexpr const char kRetrievingTableInfo[] = "Retrieving table info";
inline constexpr const char kSearchingNearestRecord[] = "Searching nearest record";
inline constexpr const char kSearchingRecordByKey[] = "Searching record by key";
inline constexpr const char kSettingAutoIncValue[] = "Setting AutoInc value";
inline constexpr const char kSettingFilter[] = "Setting filter";
inline constexpr const char kSettingIndexFieldNames[] = "Setting index field names";
inline constexpr const char kSettingRange[] = "Setting range";
// This is the only context with %d; it takes the record number as an integer.
inline constexpr const char kSettingToRecordNumber[] = "Setting to record number %d";
inline constexpr const char kUnlockingTable[] = "Unlocking table %s";
inline constexpr const char kUpdatingIndex[] = "Updating index %s";
inline constexpr const char kWritingBlob[] = "Writing blob";
inline constexpr const char kWritingRecord[] = "Writing record to dataset %s";

}  // namespace tdb::dataset_context

namespace tdb::dataset_message {

// A placeholder in these messages must be filled before the text becomes an exception message.
inline constexpr const char kNoSqlText[] = "The SQL statement contains no text";
inline constexpr const char kCannotChangeLocation[] =
    "Cannot change location while database is open";
inline constexpr const char kCannotChangeDatabaseName[] =
    "Cannot change the database name when connected";
// These are two differently worded texts about a repeated database name; each takes the name as
// its single, quoted argument.
inline constexpr const char kDatabaseNameNotUnique[] = "Database name \"%s\" is not unique";
inline constexpr const char kDuplicateDatabaseName[] = "Duplicate database name: \"%s\"";
inline constexpr const char kDatabaseDisconnected[] =
    "Cannot perform this action on a disconnected database";
inline constexpr const char kMasterFieldsMissing[] =
    "You need to define a value for MasterFields";
inline constexpr const char kMasterDetailFieldType[] =
    "Cannot use this field type for master-detail relationship";
// Takes two names: the first fills the query's place, the second the dataset that the source is
// linked to.
inline constexpr const char kCircularDataSource[] =
    "DataSource property of query %s refers to a data source that is itself linked to %s";
inline constexpr const char kIndexDoesNotExist[] = "The index %s does not exist";
// The %d is a field count; e.g. 2 gives "Active index has only 2 fields".
inline constexpr const char kActiveIndexFieldCount[] = "Active index has only %d fields";
inline constexpr const char kGotoKeyNeedsIndex[] = "GotoKey needs an active index";
// Takes the record number as an integer, unlike the name-taking texts around it.
inline constexpr const char kRecordNotFound[] = "Record %d not found";
inline constexpr const char kFieldNotFound[] = "Field %s not found";
inline constexpr const char kNotALinkField[] = "Field %s is not a link field";
inline constexpr const char kInvalidEnumValue[] =
    "'%s' is not a valid enumeration value for this field";
// The entry comes first and the field name second; the template quotes both.
inline constexpr const char kInvalidFieldEntry[] = "\"%s\" is no valid entry for field \"%s\"";
// The single %s sits in double quotes, and the text itself states the even-byte rule.
inline constexpr const char kInvalidWideMemo[] =
    "Wide memo \"%s\" is invalid, must have even number of bytes.";
inline constexpr const char kUnknownParameterType[] = "Unknown SQL parameter type.";
// Used as the context of an error raised from the API code.
inline constexpr const char kCannotSetParameter[] = "Cannot set parameter \"%s\" to \"%s\"";

}  // namespace tdb::dataset_message
