/*
 * Describes Form1 as constant data: twenty controls, four menu items and one timer, gathered into
 * one FormDesign that MainFormDesign hands out. Controls nest by naming their parent, and TForm1
 * finds each one again by the same name string, so renaming an entry means renaming it in TForm1's
 * constructor too. The list fills GroupBox1 exactly (2 + 198 + 2 = 202 wide, 16 + 442 + 2 = 460
 * high), and the memo fills GroupBox4 the same way (2 + 413 + 2 = 417, 16 + 172 + 2 = 190). The
 * design also sets which parts start hidden or stopped; the handlers change that later.
 */
#include "ui/main_form_design.h"

#include <array>

namespace kelvo::ui {
namespace {

using toolkit::Align;
using toolkit::ControlDesign;
using toolkit::FontChoice;
using toolkit::MenuItemDesign;
using toolkit::TextAlignment;
using toolkit::TimerDesign;
using K = toolkit::ControlKind;

// Shared by GroupBox7 and GroupBox3, so both the command area and the status box explain the
// status label in the same words; changing it changes both.
constexpr std::u16string_view kStatusHint =
    u"zeigt den aktuellen Schaltzustand der in der Alias-Namensliste markierten Kelvo-USB";

// Tab orders count among siblings. The list and the memo fill the inner
// area of their group boxes, which never resize.
constexpr std::array<ControlDesign, 20> kControls{{
    {.name = "StatusBar1", .kind = K::kStatusBar, .bounds = {0, 705, 433, 19}, .tabOrder = 2,
     .font = FontChoice::kSystemFont, .align = Align::kBottom, .panelCount = 2,
     .panelWidths = {100, 200}},
    {.name = "GroupBox5", .kind = K::kGroupBox, .bounds = {8, 8, 417, 497},
     .text = u"Human Interface Device (HID)", .tabOrder = 0, .font = FontChoice::kFormFontBold},
    {.name = "GroupBox1", .kind = K::kGroupBox, .parent = "GroupBox5", .bounds = {16, 29, 202, 460},
     .text = u"erkannte KL-USB", .tabOrder = 0},
    {.name = "ListBox1", .kind = K::kListBox, .parent = "GroupBox1", .bounds = {2, 16, 198, 442},
     .hint = u"alle im System angeschlossenene Kelvo-USB sind hier aufgelistet\r\n"
             u"alle Aktionen wirken nur auf die in dieser Alias-Namensliste markierten Kelvo-USB",
     .tabOrder = 0, .rowHeight = 14, .multiSelect = false},
    {.name = "GroupBox7", .kind = K::kGroupBox, .parent = "GroupBox5",
     .bounds = {230, 29, 169, 350}, .text = u"Befehle für ausgewählte ...", .hint = kStatusHint,
     .tabOrder = 2},
    {.name = "GroupBox3", .kind = K::kGroupBox, .parent = "GroupBox7", .bounds = {5, 20, 160, 44},
     .text = u"Status", .hint = kStatusHint, .tabOrder = 0},
    {.name = "Label_Status", .kind = K::kLabel, .parent = "GroupBox3", .bounds = {74, 20, 18, 14},
     .text = u"???", .autoSize = true, .alignment = TextAlignment::kCenter},
    {.name = "GroupBox2", .kind = K::kGroupBox, .parent = "GroupBox7", .bounds = {5, 72, 160, 170},
     .text = u"Befehle", .tabOrder = 1},
    {.name = "Button_HIDInit", .kind = K::kButton, .parent = "GroupBox2",
     .bounds = {20, 20, 122, 31}, .text = u"HID-Init",
     .hint = u"sucht nach allen angeschlossenen \"Kelvo-USB\"", .tabOrder = 2},
    {.name = "Button_Ein", .kind = K::kButton, .parent = "GroupBox2", .bounds = {20, 57, 122, 31},
     .text = u"EIN", .hint = u"schaltet die in der Alias-Namensliste markierte Kelvo-USB ein",
     .tabOrder = 0},
    {.name = "Button_Aus", .kind = K::kButton, .parent = "GroupBox2", .bounds = {20, 94, 122, 31},
     .text = u"AUS", .hint = u"schaltet die in der Alias-Namensliste markierte Kelvo-USB aus",
     .tabOrder = 1},
    {.name = "ButtonReset", .kind = K::kButton, .parent = "GroupBox2",
     .bounds = {20, 131, 122, 31}, .text = u"RESET",
     .hint = u"schaltet die in der Alias-Namensliste markierte Kelvo-USB aus und nach 5 Sekunden "
             u"wieder ein (also ein Hardware-Reset)",
     .tabOrder = 3},
    {.name = "GroupBox_Alias", .kind = K::kGroupBox, .parent = "GroupBox7",
     .bounds = {5, 248, 160, 95}, .text = u"Alias ändern", .tabOrder = 2, .visible = false},
    {.name = "Edit_Alias", .kind = K::kEdit, .parent = "GroupBox_Alias", .bounds = {9, 25, 142, 22},
     .text = u"Alias",
     .hint = u"gewünschter Aliasname / max. 20 Zeichen / case sensitiv / keine Leerzeichen!",
     .tabOrder = 1, .maxLength = 20},
    {.name = "Button_SetAlias", .kind = K::kButton, .parent = "GroupBox_Alias",
     .bounds = {20, 53, 122, 31}, .text = u"SET Alias",
     .hint = u"schreibt den eingestellten Aliasnamen in den Speicher des USB-Chips", .tabOrder = 0},
    {.name = "GroupBox6", .kind = K::kGroupBox, .parent = "GroupBox5",
     .bounds = {230, 395, 169, 94}, .text = u"Befehle für alle KL-USB", .tabOrder = 1},
    {.name = "Button_Ein_alle", .kind = K::kButton, .parent = "GroupBox6",
     .bounds = {20, 20, 122, 31}, .text = u"alle EIN",
     .hint = u"schaltet alle Kelvo-USB in der Alias-Namensliste ein", .tabOrder = 0},
    {.name = "Button_Aus_alle", .kind = K::kButton, .parent = "GroupBox6",
     .bounds = {20, 57, 122, 31}, .text = u"alle AUS",
     .hint = u"schaltet alle Kelvo-USB in der Alias-Namensliste aus", .tabOrder = 1},
    {.name = "GroupBox4", .kind = K::kGroupBox, .bounds = {8, 511, 417, 190}, .text = u"Messages",
     .tabOrder = 1},
    {.name = "Memo1", .kind = K::kMemo, .parent = "GroupBox4", .bounds = {2, 16, 413, 172},
     .hint = u"Protokollmeldungen", .tabOrder = 0, .verticalScrollBar = true, .wordWrap = true,
     .readOnly = false},
}};

// Order matters beyond display: each item's command id is kFirstMenuCommand plus its place here.
// That makes Help1 0x100, AliasNamen1 0x101, the hidden Config1 0x102 and exit1 0x103, so
// inserting an item shifts every id after it. Config1 starts hidden and is toggled by
// double-clicking the status bar.
constexpr std::array<MenuItemDesign, 4> kMenu{{
    {.name = "Help1", .caption = u"Help", .visible = true,
     .hint = u"Hilfetext mit Hinweisen zur Steuerung per Kommandozeile"},
    {.name = "AliasNamen1", .caption = u"Alias-Namen", .visible = true,
     .hint = u"Einblenden des Aliasnamen-Befehls"},
    {.name = "Config1", .caption = u"Config", .visible = false,
     .hint = u"Konfiguration des verwendeten USB-Chips für die Arbeitsweise in der Kelvo-USB"},
    {.name = "exit1", .caption = u"Exit", .visible = true, .hint = u"Programm beenden"},
}};

// Starts stopped, and its 1000 ms is not the first interval the reset uses. Button_ResetClick sets
// 10 ms so that 5 shows almost at once, and each tick sets 1000 ms again. The ticks show 5 down to
// 0, so the boxes come back on after about 10 + 5 × 1000 = 5010 ms.
constexpr std::array<TimerDesign, 1> kTimers{{{.name = "TimerReset", .intervalMs = 1000, .enabled = false}}};

// The client size matches what the controls use. The status bar sits at y 705 with height 19 (705
// + 19 = 724) and is 433 wide, and GroupBox4 ends at 511 + 190 = 701. The status bar is the one
// control given an alignment.
constexpr toolkit::FormDesign kDesign{
    .name = "Form1",
    .caption = u"KelvoUSB-C",
    .clientSize = {433, 724},
    .fontFace = u"Tahoma",
    .fontHeightPx = 12,
    .resizable = true,
    .systemChoosesPosition = true,
    .background = toolkit::SystemColour::kButtonFace,
    .controls = kControls,
    .menu = kMenu,
    .timers = kTimers,
};

}  // namespace

// Returns a reference to a namespace-scope constant, so the Form base can keep using the design
// for the program's whole run.
const toolkit::FormDesign& MainFormDesign() { return kDesign; }

}  // namespace kelvo::ui
