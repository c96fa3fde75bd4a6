#pragma once
// Engine text (8-bit Windows-1252 in std::string) to and from the user interface's
// QString. Characters outside Windows-1252 become '?'. Messages of exceptions are
// UTF-8 and take MessageToQString.
#include <QString>
#include <string>

namespace toto::widgets {

QString ToQString(const std::string& ansi);
std::string FromQString(const QString& text);
QString MessageToQString(const char* utf8);

}  // namespace toto::widgets
