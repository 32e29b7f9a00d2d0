#include "app/theme/StyleTemplate.h"

namespace tvk::app {

const char* styleTemplate() {
  return R"QSS(
* { font-family: "%UI%"; font-size: 13px; color: %TEXT%; }
QMainWindow, QDialog { background: %BG0%; }
QWidget#Central { background: %BG0%; }
QToolTip { background: %BG2%; color: %TEXT%; border: 1px solid %ACCENTA%; padding: 5px 8px; border-radius: 4px; }

/* Kopfleiste und Ribbon */
QWidget#TitleBar { background: %BG1%; border-bottom: 1px solid %LINE%; }
QLabel#Brand { font-size: 15px; font-weight: 700; letter-spacing: 2px; color: %TEXT%; padding: 0px 6px; }
QLabel#BrandAccent { font-size: 15px; font-weight: 700; letter-spacing: 2px; color: %ACCENT%; }
QLabel#DocTitle { color: %TEXTDIM%; font-size: 12px; }
QWidget#Ribbon { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %BG1%, stop:1 %BG0B%); border-bottom: 1px solid %LINE%; }
QTabBar#RibbonTabs { background: transparent; }
QTabBar#RibbonTabs::tab { background: transparent; color: %TEXTDIM%; padding: 7px 14px 6px 14px; margin-right: 2px; font-size: 11px; font-weight: 600; letter-spacing: 1.5px; border: none; border-bottom: 2px solid transparent; }
QTabBar#RibbonTabs::tab:hover { color: %TEXT%; }
QTabBar#RibbonTabs::tab:selected { color: %ACCENT%; border-bottom: 2px solid %ACCENT%; }
QWidget#RibbonPage { background: transparent; }
QLabel#GroupLabel, QLabel#SectionLabel { color: %TEXTMUTE%; font-size: 10px; font-weight: 600; letter-spacing: 1.4px; padding-top: 1px; }
QFrame#GroupSep { background: %LINE%; border: none; min-width: 1px; max-width: 1px; margin: 6px 4px; }
QToolButton#RibbonButton { background: transparent; border: 1px solid transparent; border-radius: 6px; padding: 4px 3px 3px 3px; font-size: 11px; color: %TEXTDIM%; }
QToolButton#RibbonButton:hover { background: %ACCENTF%; border: 1px solid %ACCENTA%; color: %TEXT%; }
QToolButton#RibbonButton:pressed, QToolButton#RibbonButton:checked, QToolButton#RibbonButton[current="true"] { background: %ACCENTS%; border: 1px solid %ACCENT%; color: %TEXT%; }
QToolButton#RibbonButton:disabled { color: %TEXTMUTE%; }
QToolButton#RibbonScroll { background: %BG1%; border: none; border-radius: 0px; color: %TEXT%; font-size: 20px; font-weight: 600; padding: 0px; }
QToolButton#RibbonScroll:hover { background: %ACCENTFBG1%; color: %ACCENT%; }
QToolButton#TitleButton { background: transparent; border: 1px solid transparent; border-radius: 5px; padding: 4px; }
QToolButton#TitleButton:hover { background: %BG3%; border-color: %LINEB%; }
QToolButton#TitleButton::menu-indicator { image: none; }
QToolButton#FinishSketch { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %ACCENT%, stop:1 %ACCENT2%); color: %BG0%; border: none; border-radius: 6px; padding: 6px 10px; font-weight: 700; font-size: 11px; letter-spacing: 1px; }
QToolButton#FinishSketch:hover { background: %ACCENT%; }
QToolButton#CancelSketch { background: transparent; color: %TEXTDIM%; border: 1px solid %LINEB%; border-radius: 6px; padding: 5px 10px; font-weight: 700; font-size: 11px; letter-spacing: 1px; }
QToolButton#CancelSketch:hover { background: %BG3%; color: %TEXT%; }

/* Seitenleisten */
QWidget#SidePanel { background: %BG1%; border-right: 1px solid %LINE%; }
QWidget#RightPanel { background: %BG1%; border-left: 1px solid %LINE%; }
QLabel#PanelTitle { color: %TEXTDIM%; font-size: 10px; font-weight: 700; letter-spacing: 2px; padding: 9px 12px 7px 12px; border-bottom: 1px solid %LINE%; background: %BG1%; }
QLabel#PanelHeading { color: %TEXT%; font-size: 14px; font-weight: 700; letter-spacing: 1px; }
QLabel#Hint { color: %TEXTMUTE%; font-size: 11px; }
QLabel#ErrorText { color: %DANGER%; font-size: 12px; }
QLabel#WarnText { color: %WARNING%; font-size: 12px; }
QTreeWidget, QTreeView, QListWidget, QTableWidget { background: transparent; border: none; outline: none; show-decoration-selected: 1; }
/* Items take TEXT from the palette: a colour here would hide the grey that views give hidden rows. */
QTreeWidget::item, QTreeView::item { padding: 3px 2px; border: none; }
/* A list measures a wrapped line on the item's whole width but paints it inside the padding: padding at the sides would cut off its last line. */
QListWidget::item { padding: 3px 0px; border: none; }
QTreeWidget::item:hover, QTreeView::item:hover, QListWidget::item:hover { background: %ACCENTF%; }
QTreeWidget::item:selected, QTreeView::item:selected, QListWidget::item:selected { background: %ACCENTS%; color: %TEXT%; }
QTreeView::branch { background: transparent; }
QTreeView::branch:closed:has-children:has-siblings, QTreeView::branch:closed:has-children:!has-siblings { border-image: none; image: url(:/ui/branch-closed.svg); }
QTreeView::branch:open:has-children:has-siblings, QTreeView::branch:open:has-children:!has-siblings { border-image: none; image: url(:/ui/branch-open.svg); }
QHeaderView::section { background: %BG2%; color: %TEXTDIM%; border: none; border-bottom: 1px solid %LINE%; padding: 5px 8px; font-size: 11px; }
QTableWidget { gridline-color: %LINE%; }
QTableWidget::item:selected { background: %ACCENTS%; }

/* Eingaben */
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit, QTextEdit { background: %BG2%; border: 1px solid %LINE%; border-radius: 5px; padding: 5px 8px; selection-background-color: %ACCENTS%; selection-color: %TEXT%; }
QLineEdit:hover, QComboBox:hover, QSpinBox:hover { border-color: %LINEB%; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QPlainTextEdit:focus { border-color: %ACCENT%; background: %BG3%; }
QLineEdit[invalid="true"] { border-color: %DANGER%; }
QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled { color: %TEXTMUTE%; }
QLineEdit#ValueEdit { font-family: "%MONO%"; font-size: 12px; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox::down-arrow { image: url(:/ui/chevron.svg); width: 12px; height: 12px; }
QSpinBox, QDoubleSpinBox { padding-right: 24px; }
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 20px; border: none; border-left: 1px solid %LINE%; border-top-right-radius: 5px; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 20px; border: none; border-left: 1px solid %LINE%; border-bottom-right-radius: 5px; }
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover { background: %BG3%; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(:/ui/chevron-up.svg); width: 10px; height: 10px; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url(:/ui/chevron.svg); width: 10px; height: 10px; }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off, QDoubleSpinBox::up-arrow:disabled, QDoubleSpinBox::up-arrow:off, QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off, QDoubleSpinBox::down-arrow:disabled, QDoubleSpinBox::down-arrow:off { image: none; }
QComboBox QAbstractItemView { background: %BG2%; border: 1px solid %LINEB%; selection-background-color: %ACCENTS%; outline: none; padding: 4px; }
QCheckBox { spacing: 8px; color: %TEXT%; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 1px solid %LINEB%; background: %BG2%; }
QCheckBox::indicator:hover { border-color: %ACCENT%; }
QCheckBox::indicator:checked { background: %ACCENT%; border-color: %ACCENT%; image: url(:/ui/check.svg); }
QRadioButton::indicator { width: 14px; height: 14px; border-radius: 8px; border: 1px solid %LINEB%; background: %BG2%; }
QRadioButton::indicator:checked { background: %ACCENT%; border: 3px solid %BG2%; }
QPushButton { background: %BG3%; border: 1px solid %LINEB%; border-radius: 6px; padding: 6px 16px; color: %TEXT%; font-weight: 600; }
QPushButton:hover { border-color: %ACCENT%; background: %ACCENTF%; }
QPushButton:pressed { background: %ACCENTS%; }
QPushButton:disabled { color: %TEXTMUTE%; border-color: %LINE%; }
QPushButton#Primary { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %ACCENT%, stop:1 %ACCENT2%); color: %BG0%; border: none; }
QPushButton#Primary:hover { background: %ACCENT%; }
QPushButton#Primary:disabled { background: %BG3%; color: %TEXTMUTE%; }
QPushButton#Danger { border-color: %DANGER%; color: %DANGER%; background: transparent; }
QPushButton#SelectButton { text-align: left; padding: 5px 8px; font-weight: 400; background: %BG2%; border: 1px dashed %LINEB%; }
QPushButton#SelectButton:checked { border: 1px solid %ACCENT3%; background: %ACCENT3F%; }
QPushButton#SelectButton[filled="true"] { border-style: solid; color: %ACCENT%; }

/* Menüs */
QMenuBar { background: transparent; }
QMenu { background: %BG2%; border: 1px solid %LINEB%; border-radius: 6px; padding: 5px; }
QMenu::item { padding: 6px 26px 6px 12px; border-radius: 4px; }
QMenu::item:selected { background: %ACCENTS%; }
QMenu::item:disabled { color: %TEXTMUTE%; }
QMenu::separator { height: 1px; background: %LINE%; margin: 4px 6px; }
QMenu::icon { padding-left: 8px; }

/* Bildlaufleisten */
QScrollBar:vertical { width: 9px; background: transparent; margin: 2px; }
QScrollBar:horizontal { height: 9px; background: transparent; margin: 2px; }
QScrollBar::handle { background: %LINEB%; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 30px; }
QScrollBar::handle:horizontal { min-width: 30px; }
QScrollBar::handle:hover { background: %ACCENT%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

/* Zeitachse / Statusleiste */
QWidget#Timeline { background: %BG1%; border-top: 1px solid %LINE%; }
QStatusBar { background: %BG1%; border-top: 1px solid %LINE%; color: %TEXTDIM%; font-size: 11px; }
QStatusBar QLabel { color: %TEXTDIM%; font-size: 11px; padding: 0px 8px; }
QWidget#StatusBar { background: %BG1%; border-top: 1px solid %LINE%; }
QTabBar#SheetTabs::tab { background: transparent; color: %TEXTDIM%; font-size: 11px; padding: 5px 12px; border: none; border-bottom: 2px solid transparent; }
QTabBar#SheetTabs::tab:selected { color: %TEXT%; border-bottom-color: %ACCENT%; }
QLabel#Badge, QLabel#BadgeOk, QLabel#BadgeWarn, QLabel#BadgeDanger { border-radius: 9px; padding: 1px 9px; font-size: 11px; font-weight: 600; border: 1px solid transparent; }
QLabel#Badge { background: %ACCENTS%; color: %ACCENT%; border-color: %ACCENTA%; }
QLabel#BadgeOk { background: %SUCCESSF%; color: %SUCCESS%; border-color: %SUCCESSA%; }
QLabel#BadgeWarn { background: %WARNINGF%; color: %WARNING%; border-color: %WARNINGA%; }
QLabel#BadgeDanger { background: %DANGERF%; color: %DANGER%; border-color: %DANGERA%; }
QSplitter::handle { background: %LINE%; }
QTabWidget::pane { border: 1px solid %LINE%; border-radius: 6px; top: -1px; background: %BG1%; }
QTabBar::tab { background: transparent; color: %TEXTDIM%; padding: 7px 14px; border: none; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: %ACCENT%; border-bottom: 2px solid %ACCENT%; }
QGroupBox { border: 1px solid %LINE%; border-radius: 6px; margin-top: 14px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0px 4px; color: %TEXTDIM%; font-size: 11px; letter-spacing: 1px; }
QProgressBar { background: %BG2%; border: 1px solid %LINE%; border-radius: 4px; height: 8px; text-align: center; font-size: 10px; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %ACCENT%, stop:1 %ACCENT2%); border-radius: 3px; }
QSlider::groove:horizontal { height: 4px; background: %LINE%; border-radius: 2px; }
QSlider::handle:horizontal { background: %ACCENT%; width: 14px; margin: -5px 0px; border-radius: 7px; }
QSlider::sub-page:horizontal { background: %ACCENT%; border-radius: 2px; }

/* Schwebende Werkzeugleisten über der 3D-Ansicht */
QFrame#FloatingBar { background: %BG1A%; border: 1px solid %LINEB%; border-radius: 10px; }
QFrame#FloatingBar QToolButton { background: transparent; border: 1px solid transparent; border-radius: 6px; padding: 4px; }
QFrame#FloatingBar QToolButton:hover { background: %ACCENTF%; border-color: %ACCENTA%; }
QFrame#FloatingBar QToolButton:checked { background: %ACCENTS%; border-color: %ACCENT%; }
QFrame#FloatingBar QFrame#BarSep { background: %LINEB%; border: none; min-width: 1px; max-width: 1px; margin: 4px 3px; }
QFrame#Hud { background: %BG1A%; border: 1px solid %ACCENTA%; border-radius: 8px; }
QFrame#Hud QLabel { color: %TEXT%; }
QFrame#Toast { background: %BG2%; border: 1px solid %ACCENT%; border-radius: 8px; }
QFrame#CommandPanel { background: %BG1%; border: 1px solid %LINEB%; border-radius: 10px; }
QWidget#CommandHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %ACCENTS%, stop:1 transparent); border-top-left-radius: 10px; border-top-right-radius: 10px; border-bottom: 1px solid %LINE%; }
)QSS";
}

}  // namespace tvk::app
