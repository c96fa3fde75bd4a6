#pragma once
// Number and date texts of the fields: the format settings (German by default, as the
// application's user interface) and the display masks of floating-point fields.
#include <cstdint>
#include <string>

#include "engine/access/dataset/dataset_types.h"
#include "engine/storage/types/date_time.h"

namespace tdb {

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
};
// The process-wide settings the fields use. The application runs on one thread.
TFormatSettings& FormatSettings();

// A number in the shortest form that keeps 15 significant digits, with the decimal
// separator of the settings; exponent form ("1,5E20") outside 1E-5 .. 1E15.
std::string FloatToText(double value);

// A number formatted with a display mask of up to three sections separated by ";"
// (positive; negative; zero). In a section "0" is a digit that is always shown, "#" a
// digit shown only when significant, the first "." marks the decimal point (shown as
// the decimal separator), a "," anywhere among the digits asks for thousand
// separators, and text in single or double quotes or any other character is copied.
// Rounding is half away from zero. An empty mask gives FloatToText.
std::string FormatFloatMask(const std::string& mask, double value);

// Text to number. Leading and trailing blanks are allowed; the decimal separator of the
// settings is the only one accepted. False for anything else.
bool TextToFloat(const std::string& text, double& value);
bool TextToInt(const std::string& text, std::int64_t& value);

// A value-list entry as a number or a date: integers, floats and texts in the forms
// above (a date as its packed integer or its text). False for null and unassigned, a
// float with a fraction where an integer is asked, and texts that do not read.
bool ValueToInteger(const TFieldValue& value, std::int64_t& out);
bool ValueToFloat(const TFieldValue& value, double& out);
bool ValueToDate(const TFieldValue& value, TTdbDate& out);

}  // namespace tdb
