/*
 * Holds the message texts the dataset code passes to FormatMessage or RaiseError. Each "%s" or
 * "%d" is filled, in order, from the Arg list given with the message. The strings are used as they
 * are, so editing one changes what the user sees.
 */
#pragma once
// Messages the record-set framework raises itself as EDatabaseError. The application's
// user interface is German, so these texts are German; "%s" is a field, parameter or
// dataset name.
namespace tdb::framework_message {

inline constexpr const char kDataSetReadOnly[] =
    "Eine Datenmenge, die nur zum Lesen ist, kann nicht geändert werden";
inline constexpr const char kCircularDataLink[] = "Zirkuläre Datenverbindungen sind nicht erlaubt";
// TMemDataSet raises this at edit or post when the row behind the current bookmark is no longer
// stored.
inline constexpr const char kRecordDeleted[] = "This record has been deleted";
inline constexpr const char kDataSetClosed[] =
    "Diese Operation ist bei einer geschlossenen Datenmenge nicht möglich";
inline constexpr const char kDataSetOpen[] =
    "Diese Operation ist bei einer geöffneten Datenmenge nicht möglich";
inline constexpr const char kNotEditing[] =
    "Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus";
inline constexpr const char kDataSetEmpty[] = "Die Datenmenge ist leer";
inline constexpr const char kFieldReadOnly[] = "Das Feld '%s' kann nicht geändert werden";
// TMemDataSet::InternalPost fills this with the column name when a required cell is still null at
// posting.
inline constexpr const char kFieldRequired[] = "Das Feld '%s' muss einen Wert haben";
// Raised for integer text that fails to parse, and for floating-point values that are not finite
// or too large to become an integer.
inline constexpr const char kInvalidInteger[] = "'%s' ist kein gültiger ganzzahliger Wert";
inline constexpr const char kInvalidFloat[] = "'%s' ist kein gültiger Gleitkommawert";
inline constexpr const char kInvalidDate[] = "'%s' ist kein gültiges Datum";
// TIntegerField::IntegerToCell fills this with the rejected value, the field's DisplayName,
// MinValue and MaxValue, in that order.
inline constexpr const char kValueOutOfRange[] =
    "%s ist kein gültiger Wert für das Feld '%s'. Erlaubt sind %s bis %s";
inline constexpr const char kTooManyValues[] =
    "Die Werteliste hat %d Einträge, die Datenmenge nur %d Felder";
inline constexpr const char kLocateValueCount[] =
    "Die Suche braucht %d Werte, es wurden %d angegeben";
inline constexpr const char kDuplicateFieldName[] = "Doppelter Feldname '%s'";
inline constexpr const char kParamNotFound[] = "Parameter '%s' nicht gefunden";
inline constexpr const char kStreamReadOnly[] = "Der Datenstrom ist nur zum Lesen geöffnet";
inline constexpr const char kStreamPosition[] = "Ungültige Position %s im Datenstrom";
inline constexpr const char kCalcFieldOnly[] =
    "Beim Berechnen darf nur das berechnete Feld '%s' geändert werden";

}  // namespace tdb::framework_message
