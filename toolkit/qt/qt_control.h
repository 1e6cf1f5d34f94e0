#pragma once
// The widget of one model control. It reads the model whenever an aspect
// changes and turns what the user does to the widget into input events.
// The model stays the only owner of state: a native reaction that would
// change state behind the model's back (picking a row, moving the focus) is
// swallowed and reported instead. Editing text is the exception: the editors
// edit natively and report each change (qt_text_entry.h).
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "toolkit/control.h"
#include "toolkit/native_core.h"
#include "toolkit/qt/qt_site.h"

namespace kelvo::toolkit::qt {

class QtControl : public QObject, public NativePeer {
 public:
  QtControl(const Control& model, QtSite& site) : model_(model), site_(site) {}
  ~QtControl() override;

  // Makes the widget in its container, in the model's present state.
  void Create() override;

  const Control& Model() const { return model_; }
  ComponentId Id() const { return model_.Id(); }
  // nullptr once the widget is gone.
  QWidget* Widget() const { return widget_.data(); }

  // Brings the widget in line with the model's `aspect`, at once or, for the
  // aspects that come in bursts (rows, lines), at ShowPendingChanges.
  void Apply(Aspect aspect) override;
  void ShowPendingChanges() override {}

 protected:
  // The kind's widget, made in `container`.
  virtual QWidget* MakeWidget(QWidget* container) = 0;
  // Sets what the widget shows beyond its text, font and place.
  virtual void Fill() {}
  // Whether the widget's own context menu is the user's (edit fields);
  // elsewhere it is swallowed.
  virtual bool HasOwnContextMenu() const { return false; }
  // The kind's own handling of an event on `watched`; true swallows it.
  virtual bool OnEvent(QObject* /*watched*/, QEvent* /*event*/) { return false; }
  // Lets this control see the events of a part of its widget (a viewport,
  // a panel), and reports the pointer over it.
  void Watch(QWidget* part);

  QtSite& Site() const { return site_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void PlaceInModelBounds();

  const Control& model_;
  QtSite& site_;
  QPointer<QWidget> widget_;
};

}  // namespace kelvo::toolkit::qt
