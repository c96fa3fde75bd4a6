// make_help_pdf <manual.html> <out.pdf>: lays out the user manual (HTML with pictures
// beside it) on A4 pages with page numbers and writes it as a PDF.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_help_pdf <manual.html> <out.pdf>\n");
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "make_help_pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString html = QString::fromUtf8(source.readAll());
  const QString folder = QFileInfo(source).absolutePath() + "/";
  // Every picture must be there: a missing one is a broken manual, not a blank space.
  QRegularExpression picture("<img[^>]*src=\"([^\"]+)\"");
  for (auto match = picture.globalMatch(html); match.hasNext();) {
    QString name = match.next().captured(1);
    if (!QFileInfo::exists(folder + name)) {
      std::fprintf(stderr, "make_help_pdf: picture %s is missing\n", qPrintable(name));
      return 1;
    }
  }

  QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
  writer.setTitle("Varnek's Quotix – Hilfe");
  writer.setCreator("Varnek's Quotix 7.3");
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16),
                                   QPageLayout::Millimeter));
  writer.setResolution(300);

  QTextDocument document;
  // Pictures are named relative to the manual's folder.
  document.setBaseUrl(QUrl::fromLocalFile(folder));
  QFont font("Liberation Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(10.5);
  document.setDefaultFont(font);
  document.setHtml(html);
  document.print(&writer);
  if (!QFileInfo::exists(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "make_help_pdf: %s was not written\n", argv[2]);
    return 1;
  }
  return 0;
}
