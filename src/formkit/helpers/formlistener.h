#pragma once
// The base of every side-bar page and live editor page: a borderless widget
// that fills whatever holds it (a tab of the side bar) and is told through
// SomethingChanged() that something it shows has changed. It is told either by
// its host directly, or by a FormFlagListener that binds one change flag to it.
//
// A page holds its FormFlagListeners by value, one for each flag it watches,
// named after what it watches. They unregister when the page is destroyed, so
// a flag never calls a destroyed page. A page that announces a change through
// its own listener's SetFlag() is not told of it; every other page is, once
// (a PauseManagedFlag holds the notice until the pause ends). A disabled
// listener misses the notice and does not replay it.
//
// Everything runs in the user-interface thread.
#include <QStringList>
#include <QWidget>
#include <initializer_list>

#include "tracecore/recording/flags.h"

class TFormListener : public QWidget {
 public:
  // The page is a child of `parent` (a tab page, a side bar, or none).
  explicit TFormListener(QWidget* parent = nullptr);
  ~TFormListener() override;

  // Refresh hook: derived pages refill their lists and enable their controls.
  virtual void SomethingChanged() {}
};

class FormFlagListener : public FlagListener {
 public:
  // A null flag leaves the listener unregistered: it is never notified.
  FormFlagListener(TFormListener* page, char const* name, ManagedFlag* flag);
  FormFlagListener(TFormListener* page, char const* name, ManagedFlag& flag);
  FormFlagListener(FormFlagListener const& other) = default;
  FormFlagListener& operator=(FormFlagListener const& other);
  ~FormFlagListener() override = default;

  // Calls the bound page's refresh.
  void PerformAction() override;

  TFormListener* GetPage() const { return m_page; }

 private:
  TFormListener* m_page = nullptr;
};

// The common base of the side-bar pages that show the state of a trace's
// processors (the filter page, the component pages). Its hooks are empty here
// and run by the derived pages in this order when they (re)fill themselves.
class TFormSideBarBase : public TFormListener {
 public:
  explicit TFormSideBarBase(QWidget* parent = nullptr);
  ~TFormSideBarBase() override;

  // Fills the page's lists from the data it shows.
  virtual void Populate() {}
  // Something beside the processor (a selection, an option) changed.
  virtual void ExtraChanged() {}
  // Enables and fills the controls of the chosen sensors.
  virtual void UpdateSensorControls() {}
  // Reads the processor's state back into the controls.
  virtual void RefreshFromProcessor() {}
};

class QTreeWidget;

namespace formkit {
// A list in report style as the pages and dialogs show them: rows without a
// tree, whole-row selection, read-only, with these columns and widths.
QTreeWidget* MakeReportList(QWidget* parent, char const* name, QStringList const& columns,
                            std::initializer_list<int> widths);
}  // namespace formkit
