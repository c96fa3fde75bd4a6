/*
 * Converts engine strings in Windows-1252 to and from QString by way of UTF-16, and reads UTF-8
 * exception messages.
 */
#include "app/widgets/text_codec.h"

#include "engine/storage/types/win1252.h"

namespace toto::widgets {

QString ToQString(const std::string& ansi) { return QString::fromStdU16String(tdb::AnsiToWide(ansi)); }

std::string FromQString(const QString& text) { return tdb::WideToAnsi(text.toStdU16String()); }

QString MessageToQString(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace toto::widgets
