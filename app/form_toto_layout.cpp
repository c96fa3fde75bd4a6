// The controls of the main window: where they sit, what they say, how they look.
#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>

#include "app/form_toto.h"
#include "app/product_picture.h"
#include "app/status_clock.h"
#include "app/ui_style.h"

namespace toto::app {
namespace {

using widgets::TDBGridColumn;

// The window is fixed to this size, and the top bar spans the whole width, so its right-hand lists
// must end before 1024.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// kSoftwareHint goes to the window, the top bar and both work views; kMenuHint is the status tip
// of each top-level menu and of the two bare menu-bar actions.
const QString kSoftwareHint = "Varnek's Software";
const QString kMenuHint = "Varnek's Quotix 7.1";

// A flat 40×34 button at top 3 inside the 40-pixel top bar, with a 24×24 standard style icon.
// Callers step left by 46 (10, 56, 102), which leaves a 6-pixel gap between buttons.
QToolButton* SpeedButton(QWidget* parent, int left, QStyle::StandardPixmap icon, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setGeometry(left, 3, 40, 34);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setIconSize(QSize(24, 24));
  button->setAutoRaise(true);
  SetHint(button, hint);
  return button;
}

// The font is set before adjustSize, so the label fits the bold text. Callers that need a fixed
// box, such as the footer label or the group dash, set its size afterwards.
QLabel* Caption(QWidget* parent, const QString& text, int left, int top, bool bold = true) {
  auto* label = new QLabel(text, parent);
  label->setFont(SansSerifFont(13, bold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->move(left, top);
  label->adjustSize();
  return label;
}

widgets::TDBLookupComboBox* LookupList(QWidget* parent, int left, int width, const QString& hint) {
  // The list sits in a holder of its size, which carries the enabled state the window
  // gives it: the list itself follows whether its field can be modified.
  auto* holder = new QWidget(parent);
  // Top 9 and height 22 centre the list in the 40-pixel top bar (9 + 22 + 9 = 40). The group list
  // reuses the same top inside its own box.
  holder->setGeometry(left, 9, width, 22);
  auto* list = new widgets::TDBLookupComboBox(holder);
  list->setGeometry(0, 0, width, 22);
  list->setFont(SansSerifFont(13, true));
  SetHint(list, hint);
  return list;
}

// Callers use NoFrame boxes as plain containers that clip a grid to the box's size; only the group
// box shows its border.
QFrame* Box(QWidget* parent, int left, int top, int width, int height, QFrame::Shape shape) {
  auto* box = new QFrame(parent);
  box->setGeometry(left, top, width, height);
  box->setFrameShape(shape);
  box->setFrameShadow(QFrame::Sunken);
  return box;
}

// The two work views lie in the same place below the top bar; one is shown at a time.
QWidget* WorkView(QWidget* client) {
  auto* view = new QWidget(client);
  // Top 42 clears the 40-pixel top bar, and 42 + 497 = 539 ends just above the footer box at 540.
  view->setGeometry(0, 42, 793, 497);
  SetHint(view, kSoftwareHint);
  return view;
}

// Built by value. With centred false, both alignments keep the column type's defaults; callers
// adjust fields such as Font, Range or ReadOnly on the returned copy.
TDBGridColumn Column(const char* field, const QString& title, int width, bool centred = false) {
  TDBGridColumn column;
  column.FieldName = field;
  column.Title = title;
  column.Width = width;
  if (centred) {
    column.Alignment = Qt::AlignCenter;
    column.TitleAlignment = Qt::AlignCenter;
  }
  return column;
}

// An unbound, untitled column that only makes a gap. Widths 5 and 10 are used, both above the
// grid's minimum section size of 4.
TDBGridColumn Spacer(int width) { return Column("", QString(), width); }

// Whole numbers of a small-integer column; bounds of the system are never negative.
constexpr widgets::TIntRange kSmallIntRange{-32768, 32767};
// Given to the system grid's three bound columns; kSmallIntRange is given to the match result
// column.
constexpr widgets::TIntRange kBoundRange{0, 32767};

// The shared look of every grid: bold 13 for cells and header, and 22-pixel rows and header,
// matching the height of the lookup lists. Callers override the fonts where a grid needs 16.
widgets::TDBGrid* Grid(QWidget* parent, const QRect& place, const QString& hint) {
  auto* grid = new widgets::TDBGrid(parent);
  grid->setGeometry(place);
  grid->setFont(SansSerifFont(13, true));
  grid->horizontalHeader()->setFont(SansSerifFont(13, true));
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->horizontalHeader()->setFixedHeight(22);
  grid->horizontalHeader()->setMinimumSectionSize(4);  // the narrow spacer columns
  SetHint(grid, hint);
  return grid;
}

}  // namespace

// All widgets and menu actions are built before ConnectHandlers and ShowAvailableCommands run, so
// both find every control in place. Centre comes last, after the fixed size is set.
TForm_Toto::TForm_Toto(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form_Toto");
  // CustomizeWindowHint with only these hints leaves out a maximize button, which fits the fixed
  // size set next.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWindowWidth, kWindowHeight);
  setFont(SansSerifFont(13));
  SetHint(this, kSoftwareHint);

  // Every bar, view and footer below is placed at absolute coordinates inside this central widget.
  auto* client = new QWidget(this);
  PaintTeal(client);
  setCentralWidget(client);
  BuildTopBar(client);
  BuildMatchView(client);
  BuildRowsView(client);
  BuildFooter(client);
  BuildMenu();
  BuildStatusBar();
  ConnectHandlers();
  ShowAvailableCommands();
  Centre();
}

void TForm_Toto::BuildTopBar(QWidget* client) {
  auto* bar = new QFrame(client);
  Panel_Speedbuttons_Wahl = bar;
  bar->setGeometry(0, 0, kWindowWidth, 40);
  bar->setFrameShape(QFrame::Panel);
  bar->setFrameShadow(QFrame::Raised);
  PaintTeal(bar);
  SetHint(bar, kSoftwareHint);

  // The three buttons sit at 10, 56 and 102; the caption follows at 166 and the row count at 229.
  SpeedButton_Fixtura = SpeedButton(bar, 10, QStyle::SP_ArrowDown,
                                    "Übernahme der Spielpaarungen und Resultate von Fixtura");
  SpeedButton_Spielpaarungen_Reihen = SpeedButton(bar, 56, QStyle::SP_FileDialogDetailedView,
                                                  "Umschalten Ansicht Spielpaarungen / Ansicht Reihen");
  SpeedButton_Systemreihen_Reihenkuerzung = SpeedButton(
      bar, 102, QStyle::SP_MediaPlay, "Ermittlung Systemreihen / maximale Kürzung des Systems");

  Label_Reihen_Panel = Caption(bar, "Reihen", 166, 12);

  DBEdit_Anzahl_Reihen = new widgets::TDBEdit(bar);
  DBEdit_Anzahl_Reihen->setGeometry(229, 9, 80, 22);
  DBEdit_Anzahl_Reihen->setReadOnly(true);
  DBEdit_Anzahl_Reihen->setFont(SansSerifFont(13, true));
  DBEdit_Anzahl_Reihen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetHint(DBEdit_Anzahl_Reihen, "Reihen (gesamt) des Systems");
  // This plain edit has exactly the place and look of the row-count edit, and it starts hidden.
  // The row-count edit is the one seen at start; showing both would stack one on the other.
  Edit_Reihenkuerzung_mitlaufend = new QLineEdit(bar);
  Edit_Reihenkuerzung_mitlaufend->setGeometry(229, 9, 80, 22);
  Edit_Reihenkuerzung_mitlaufend->setReadOnly(true);
  Edit_Reihenkuerzung_mitlaufend->setFont(SansSerifFont(13, true));
  Edit_Reihenkuerzung_mitlaufend->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Edit_Reihenkuerzung_mitlaufend->hide();

  // At 320, just after the row-count edit, which ends at 229 + 80 = 309.
  SpeedButton_Drucken = SpeedButton(bar, 320, QStyle::SP_FileIcon, "Drucken der Spielscheine");

  Checkbox_Sortierung_Spiele = new QCheckBox("Sortierung Spiele", bar);
  Checkbox_Sortierung_Spiele->setGeometry(385, 9, 170, 22);
  Checkbox_Sortierung_Spiele->setFont(SansSerifFont(13, true));
  // White text like the captions, on the teal bar.
  QPalette palette = Checkbox_Sortierung_Spiele->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  Checkbox_Sortierung_Spiele->setPalette(palette);
  SetHint(Checkbox_Sortierung_Spiele, "Markierung = Sortierung der Spielpaarungen nach Tendenzen");

  // The lists end at 653, 754, 827 and 834 + 180 = 1014, which leaves 10 pixels before the
  // 1024-wide bar's edge.
  DBLookupComboBox_Ziehung = LookupList(bar, 583, 70, "Wahl der Ziehung");
  DBLookupComboBox_Spielwoche = LookupList(bar, 660, 94, "Wahl der Spielwoche");
  DBLookupComboBox_Jahr = LookupList(bar, 761, 66, "Wahl der Spielwoche / Jahr");
  DBLookupComboBox_Verband =
      LookupList(bar, 834, 180, "Wahl des Landes (Deutschland, Österreich, Schweiz, Spanien usw.)");
}

void TForm_Toto::BuildMatchView(QWidget* client) {
  QWidget* view = Panel_Spielpaarungen = WorkView(client);

  Caption(view, "Spiele", 16, 16);
  DBGrid_Spielpaarungen = Grid(view, QRect(6, 40, 522, 403),
                               "Anzeige (Eingabe) der Spielpaarungen, Tendenzen und Resultate");
  // Overrides Grid's 13-point fonts with 16 for both cells and header.
  DBGrid_Spielpaarungen->setFont(SansSerifFont(16, true));
  DBGrid_Spielpaarungen->horizontalHeader()->setFont(SansSerifFont(16, true));
  DBGrid_Spielpaarungen->setShowGrid(false);
  // Starts in unsorted mode, with the tendency columns.
  SetMatchColumns(false);

  Caption(view, "System", 560, 16);
  // The visible box is 102 wide; the grid inside it is made 20 wider.
  Panel_System = Box(view, 550, 40, 102, 403, QFrame::NoFrame);
  // Wider than its panel, so that the vertical scroll bar is cut off; the grid scrolls
  // with the keyboard.
  DBGrid_System = Grid(Panel_System, QRect(0, 0, 102 + 20, 403), "Anzeige des Systems / Systemerstellung");
  // Only the header is enlarged; the bound cells keep Grid's 13-point font.
  DBGrid_System->horizontalHeader()->setFont(SansSerifFont(16, true));
  {
    std::vector<TDBGridColumn> bounds{Column("Tipp_1_Min", "G", 32, true), Column("Tipp_2_Max", "2.T", 32, true),
                                      Column("Tipp_3_Max", "3.T", 32, true)};
    for (TDBGridColumn& bound : bounds) bound.Range = kBoundRange;
    DBGrid_System->SetColumns(std::move(bounds));
  }
  // Enabled only in sorted mode, by ApplySortModeStates.
  DBGrid_System->setEnabled(false);

  Caption(view, "Gruppen", 680, 16);
  Bevel_Gruppen = Box(view, 674, 40, 98, 81, QFrame::Box);
  // Left 8 and width 82 centre the list in the 98-wide box (8 + 82 + 8 = 98).
  DBLookupComboBox_Gruppe =
      LookupList(Bevel_Gruppen, 8, 82, "Wahl der Gruppe des Systems (Gruppe 1 stets alle Spielpaarungen)");
  const QString rangeHint = "Gruppe System von Spiel / bis Spiel";
  DBEdit_Gruppe_von_Spiel = new widgets::TDBEdit(Bevel_Gruppen);
  DBEdit_Gruppe_bis_Spiel = new widgets::TDBEdit(Bevel_Gruppen);
  // With a step of 44, the start edit covers 14–39 and the end edit 58–83. The dash at 45, 8 wide,
  // sits between them.
  int left = 14;
  for (widgets::TDBEdit* edit : {DBEdit_Gruppe_von_Spiel, DBEdit_Gruppe_bis_Spiel}) {
    edit->setGeometry(left, 44, 25, 22);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(SansSerifFont(13, true));
    // Positions; "0" and ends beyond the games are typed on purpose (see the filter).
    edit->setValidator(new widgets::TIntRangeValidator({0, 99}, edit));
    SetHint(edit, rangeHint);
    left += 44;
  }
  QLabel* dash = Caption(Bevel_Gruppen, "-", 45, 46);
  // Without a fixed width, adjustSize in Caption would leave the width that fits the bold "-".
  dash->setFixedWidth(8);
}

// Unsorted: game numbers in bold, the tendencies in percent, all cells editable; sorted:
// game numbers regular and the three outcomes ranked by tendency (calculated). Number
// cells take only numbers that fit: game 1 to 15, tendencies 0 to 100.
void TForm_Toto::SetMatchColumns(bool sorted) {
  TDBGridColumn number = Column("Nr_Spiel_Toto", "Nr", 30);
  number.Font = SansSerifFont(16, !sorted);
  number.TitleFont = SansSerifFont(16, true);
  number.Range = widgets::TIntRange{1, 15};
  // Separates the home and away teams. Its small grey title keeps the header's dash quiet.
  TDBGridColumn dash = Column("Trennstrich", "-", 15, true);
  dash.TitleFont = SansSerifFont(11);
  dash.TitleColor = QColor(Qt::gray);
  TDBGridColumn result = Column("Totoergebnis", "T", 22, true);
  result.Color = kNavy;
  result.Font = SansSerifFont(16, true);
  result.Range = kSmallIntRange;
  // Always three columns, because tips[0] to tips[2] are read below.
  std::vector<TDBGridColumn> tips;
  if (sorted) {
    tips = {Column("Toto_1_Tipp", "G", 40, true), Column("Toto_2_Tipp", "2.T", 40, true),
            Column("Toto_3_Tipp", "3.T", 40, true)};
  } else {
    tips = {Column("Tendenz_1", "1%", 40, true), Column("Tendenz_0", "0%", 40, true),
            Column("Tendenz_2", "2%", 40, true)};
    for (TDBGridColumn& tendency : tips) tendency.Range = widgets::TIntRange{0, 100};
  }
  // The whole column set is replaced on each call. Widths add up to 30 + 152 + 15 + 152 + 3 × 40 +
  // 5 + 22 = 496, inside the 522-wide grid.
  DBGrid_Spielpaarungen->SetColumns({number, Column("Heimmannschaft", " Heimteam", 152, true), dash,
                                     Column("Auswmannschaft", " Auswärtsteam", 152, true), tips[0], tips[1], tips[2],
                                     Spacer(5), result});
}

void TForm_Toto::BuildRowsView(QWidget* client) {
  QWidget* view = Panel_Reihen = WorkView(client);

  Caption(view, "Reihen", 16, 16);
  DBGrid_Reihen = Grid(view, QRect(6, 40, 525, 402),
                       "Anzeige der berechneten Reihen (maximale Kürzung) / R - Richtige pro Reihe");
  {
    // The row number has no title; a 10-pixel spacer follows it.
    std::vector<TDBGridColumn> columns{Column("Reihe", QString(), 52), Spacer(10)};
    // Indexed by game − 1, so game 1 reads "Tipp_Spiel_01". The 14 entries must match the loop
    // bound of 14.
    static const char* const kTips[] = {"Tipp_Spiel_01", "Tipp_Spiel_02", "Tipp_Spiel_03", "Tipp_Spiel_04",
                                        "Tipp_Spiel_05", "Tipp_Spiel_06", "Tipp_Spiel_07", "Tipp_Spiel_08",
                                        "Tipp_Spiel_09", "Tipp_Spiel_10", "Tipp_Spiel_11", "Tipp_Spiel_12",
                                        "Tipp_Spiel_13", "Tipp_Spiel_14"};
    // 14 × 27 = 378, so the columns total 52 + 10 + 378 + 29 + 29 = 498 of the grid's 525.
    for (int game = 1; game <= 14; ++game) columns.push_back(Column(kTips[game - 1], QString::number(game), 27, true));
    columns.push_back(Column("Zusatzspiel", "Z", 29, true));
    columns.push_back(Column("Richtige", "R", 29, true));
    // Every column here is display-only.
    for (TDBGridColumn& column : columns) column.ReadOnly = true;
    DBGrid_Reihen->SetColumns(std::move(columns));
  }

  Caption(view, "Sicherheit", 560, 16);
  Panel_Sicherheit = Box(view, 550, 40, 122, 202, QFrame::NoFrame);
  // Unlike the system grid, it is exactly as wide as its box, so its own scroll bar stays visible.
  DBGrid_Sicherheit = Grid(Panel_Sicherheit, QRect(0, 0, 122, 202),
                           "Prozentuale Sicherheit des jeweiligen Ranges bis zur selektierten Reihe");
  {
    std::vector<TDBGridColumn> columns{Column("Sicherheit", "%", 32), Column("Treffer_Min", "Min", 32),
                                       Column("Treffer_Max", "Max", 32)};
    for (TDBGridColumn& column : columns) column.ReadOnly = true;
    DBGrid_Sicherheit->SetColumns(std::move(columns));
  }

  Caption(view, "Gewinnränge", 560, 262);
  Panel_Gewinn = Box(view, 550, 286, 238, 156, QFrame::NoFrame);
  // 550 + 238 = 788 stays within the 793-wide view.
  DBGrid_Gewinn = Grid(Panel_Gewinn, QRect(0, 0, 238, 156), "Anzeige (Eingabe) der Gewinne im jeweiligen Rang");
  // The columns total 30 + 70 + 17 + 100 + 5 = 222, inside 238, so a horizontal bar is never
  // needed.
  DBGrid_Gewinn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    TDBGridColumn rank = Column("Rang", "Rg", 30);
    rank.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    TDBGridColumn amount = Column("Gewinn", "Gewinn", 100);
    // Amounts are shown with two decimal places.
    amount.DisplayFormat = "0.00";
    // Unlike the other two grids in this view, these columns are not marked ReadOnly.
    DBGrid_Gewinn->SetColumns({rank, Column("Anzahl", "Anzahl", 70), Column("Mal", "x", 17), amount, Spacer(5)});
  }
  // Both work views share one place, so the match view is the one seen at start.
  Panel_Reihen->hide();
}

void TForm_Toto::BuildFooter(QWidget* client) {
  Panel_Software_fuer = Box(client, 6, 540, 520, 33, QFrame::NoFrame);
  // The label fills the box, so the pointing cursor and the hint are set on both.
  Panel_Software_fuer->setCursor(Qt::PointingHandCursor);
  SetHint(Panel_Software_fuer, "Aufruf der Homepage");
  Label_Software_fuer = Caption(Panel_Software_fuer, QString(), 0, 0);
  // Caption's adjustSize fits the empty text, so the label is stretched afterwards to fill the
  // whole 520×33 box.
  Label_Software_fuer->setGeometry(0, 0, 520, 33);
  Label_Software_fuer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label_Software_fuer->setCursor(Qt::PointingHandCursor);
  SetHint(Label_Software_fuer, "Aufruf der Homepage");

  Image1 = new QLabel(client);
  Image1->setGeometry(184, 595, 128, 46);
  // The picture is requested at exactly the label's 128×46 size.
  Image1->setPixmap(ProductPicture(QSize(128, 46)));
}

void TForm_Toto::BuildMenu() {
  QMenuBar* bar = menuBar();
  // The same text serves as both the status tip and the tool tip.
  auto item = [](QMenu* menu, const QString& caption, const QString& hint) {
    QAction* action = menu->addAction(caption);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    return action;
  };
  auto top = [&](const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->menuAction()->setStatusTip(kMenuHint);
    // Without this, a menu does not show the tool tips of its items.
    menu->setToolTipsVisible(true);
    return menu;
  };
  MenuItem_Spielpaarungen = top("Spielpaarungen");
  MenuItem_Fixtura = item(MenuItem_Spielpaarungen, "Ligaverwaltung",
                          "Übernahme der Spielpaarungen und Resultate von Fixtura ");
  MenuItem_Spiele_sortieren =
      item(MenuItem_Spielpaarungen, "Sortierung Spiele",
           "Sortierung der Spielpaarungen nach Tendenzen bzw. der Nummer im Totowettbewerb");
  MenuItem_Reihen = top("Reihen");
  MenuItem_Systemreihen = item(MenuItem_Reihen, "Systemreihen", "Ermittlung Systemreihen");
  MenuItem_Reihenkuerzung = item(MenuItem_Reihen, "Reihenkürzung", "Maximale Kürzung des Systems");
  MenuItem_Gewinnermittlung = item(MenuItem_Reihen, "Gewinnermittlung",
                                   "Gewinnermittlung (Richtige pro Reihe) nach Eingabe der Totoergebnisse");
  MenuItem_Drucken = top("Drucken");
  MenuItem_Drucken_Spielscheine = item(MenuItem_Drucken, "Spielscheine", "Drucken der Spielscheine");
  MenuItem_Reihen_ASCII = item(MenuItem_Drucken, "Reihen -> ASCII",
                               "Speicherung der Tippreihen in eine ASCII-Datei (Woche.txt)");
  MenuItem_Optionen = top("Optionen");
  MenuItem_Optionen_Allgemein = item(MenuItem_Optionen, "Allgemein", "Allgemeine Einstellungen des jeweiligen Landes");
  MenuItem_Optionen_Druck =
      item(MenuItem_Optionen, "Druck", "Allgemeine Einstellungen des jeweiligen Landes / Drucker");
  // Added straight to the bar with no submenu, so these get only the status tip.
  MenuItem_Hilfe = bar->addAction("Hilfe");
  MenuItem_Hilfe->setStatusTip(kMenuHint);
  MenuItem_Copyright = bar->addAction("Copyright");
  MenuItem_Copyright->setStatusTip(kMenuHint);
}

void TForm_Toto::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setFixedHeight(24);
  bar->setSizeGripEnabled(false);
  // The panels total 700 + 100 + 100 + 75 = 975 pixels.
  const int widths[4] = {700, 100, 100, 75};
  for (int i = 0; i < 4; ++i) {
    StatusPanel[i] = new QLabel(bar);
    StatusPanel[i]->setAlignment(Qt::AlignCenter);
    StatusPanel[i]->setFrameShape(QFrame::Panel);
    StatusPanel[i]->setFrameShadow(QFrame::Sunken);
    StatusPanel[i]->setFixedWidth(widths[i]);
    bar->addWidget(StatusPanel[i]);
  }
  // The clock is handed the third and fourth panels, 100 and 75 wide.
  FClock = new TStatusClock(StatusPanel[2], StatusPanel[3], this);
}


}  // namespace toto::app
