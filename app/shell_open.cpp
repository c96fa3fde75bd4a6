#include "app/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace toto::app {
namespace {

TShellOpener& Opener() {
  static TShellOpener opener;
  return opener;
}

bool Open(const QString& target, const QUrl& url) {
  if (Opener()) return Opener()(target);
  return QDesktopServices::openUrl(url);
}

}  // namespace

void SetShellOpener(TShellOpener opener) { Opener() = std::move(opener); }

bool ShellOpenFile(const QString& path) {
  // The desktop reports success for a file that is not there, so test it first.
  if (!Opener() && !QFileInfo::exists(path)) return false;
  return Open(path, QUrl::fromLocalFile(path));
}

bool ShellOpenAddress(const QString& address) {
  QString text = address.trimmed();
  if (text.isEmpty()) return false;
  // "www.example.de" without a scheme is a web address, not a relative file.
  QUrl url = QUrl::fromUserInput(text);
  return Open(text, url);
}

}  // namespace toto::app
