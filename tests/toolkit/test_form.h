/*
 * Builds the design tables for the test form and the ToolkitTest fixture that every toolkit test
 * derives from. kTestDesign ties the control, menu and timer tables into one FormDesign. Each
 * fixture builds a fresh Form from that design over a headless backend and an Application, both of
 * which share one VirtualClock. Tests change controls through Get, then call ShowForm.
 */
#pragma once
// A small form with one control of every kind, nested two deep, for the
// toolkit's own tests, and a fixture that runs it on the headless backend.
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "testing/headless/headless_backend.h"
#include "toolkit/list_box.h"
#include "toolkit/text_controls.h"
#include "testing/virtual_clock.h"

namespace kelvo::toolkit::testing {

using K = ControlKind;

// Each parent names another entry, and child bounds are relative to that parent, so InnerButton
// sits at 25,70 in the form. Tab order is numbered within each parent. Hidden and Spare start
// invisible. Name's text "Alias" is exactly at its maxLength of 5, which the edit tests rely on.
inline constexpr std::array<ControlDesign, 11> kTestControls{{
    {.name = "Bar", .kind = K::kStatusBar, .bounds = {0, 280, 300, 20}, .tabOrder = 2,
     .font = FontChoice::kSystemFont, .align = Align::kBottom, .panelCount = 2,
     .panelWidths = {100, 200}},
    {.name = "Outer", .kind = K::kGroupBox, .bounds = {10, 10, 200, 200}, .text = u"Outer",
     .tabOrder = 0, .font = FontChoice::kFormFontBold},
    {.name = "Inner", .kind = K::kGroupBox, .parent = "Outer", .bounds = {10, 20, 100, 100},
     .text = u"Inner", .hint = u"inner hint", .tabOrder = 1},
    {.name = "InnerLabel", .kind = K::kLabel, .parent = "Inner", .bounds = {5, 5, 18, 14},
     .text = u"???", .autoSize = true, .alignment = TextAlignment::kCenter},
    {.name = "InnerButton", .kind = K::kButton, .parent = "Inner", .bounds = {5, 40, 80, 30},
     .text = u"Go", .hint = u"button hint", .tabOrder = 0},
    {.name = "OuterButton", .kind = K::kButton, .parent = "Outer", .bounds = {120, 20, 70, 30},
     .text = u"Other", .tabOrder = 0},
    {.name = "List", .kind = K::kListBox, .parent = "Outer", .bounds = {120, 60, 70, 100},
     .tabOrder = 2, .rowHeight = 14},
    {.name = "Hidden", .kind = K::kGroupBox, .parent = "Outer", .bounds = {10, 130, 100, 60},
     .hint = u"hidden hint", .tabOrder = 3, .visible = false},
    {.name = "Name", .kind = K::kEdit, .parent = "Hidden", .bounds = {5, 20, 90, 22},
     .text = u"Alias", .tabOrder = 0, .maxLength = 5},
    {.name = "Log", .kind = K::kMemo, .bounds = {10, 215, 200, 60}, .tabOrder = 1,
     .verticalScrollBar = true, .wordWrap = true},
    {.name = "Spare", .kind = K::kButton, .bounds = {220, 10, 70, 30}, .text = u"Spare",
     .tabOrder = 3, .visible = false},
}};

// One item is visible and one hidden, and each carries a hint.
inline constexpr std::array<MenuItemDesign, 2> kTestMenu{{
    {.name = "Shown", .caption = u"Shown", .visible = true, .hint = u"menu hint"},
    {.name = "Secret", .caption = u"Secret", .visible = false, .hint = u"secret hint"},
}};

inline constexpr std::array<TimerDesign, 1> kTestTimers{{{.name = "Tick"}}};

inline constexpr FormDesign kTestDesign{
    .name = "TestForm",
    .caption = u"Test",
    .clientSize = {300, 300},
    .fontFace = u"Tahoma",
    .fontHeightPx = 12,
    .controls = kTestControls,
    .menu = kTestMenu,
    .timers = kTestTimers,
};

// Members are built in declaration order and destroyed in reverse. The clock must come before the
// screen, the screen and clock before the app, and the app before the form, because each takes a
// reference to the ones before it.
class ToolkitTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  headless::HeadlessBackend screen{clock};
  Application app{screen, clock};
  // Each test gets its own form, which stays unshown until ShowForm.
  std::unique_ptr<Form> form = std::make_unique<Form>(app, kTestDesign);

  void ShowForm() { form->Show(); }
  template <class T>
  T& Get(const char* name) {
    return form->Get<T>(name);
  }
};

}  // namespace kelvo::toolkit::testing
