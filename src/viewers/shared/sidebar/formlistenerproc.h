#pragma once
// The "Processors" page of a trace window's side bar: the processors of the
// trace with a check box each, an info text about the selected one, its
// editor on a double click, and the live form of the selected processor (the
// filter, component and remover forms) under the list.
#include <QPointer>

#include "formkit/helpers/formlistener.h"

class EEGFileInfoType;
class ProcBase;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

class TFormListenerProc : public TFormListener {
 public:
  TFormListenerProc(QWidget* traceWindow, EEGFileInfoType* recording);
  ~TFormListenerProc() override;

  void FillListProcessors();
  void UpdateProcInfo();
  // The trace window chose the processor in its own selector.
  void OnChange(ProcBase const* proc);
  void SomethingChanged() override;

  void lvProcessorsSelectItem();
  void lvProcessorsChange(QTreeWidgetItem* row);
  void lvProcessorsDblClick();
  void ScrollProcResize();

  // The info text of a processor, one entry a line.
  static QString InfoText(ProcBase const& proc);
  // The live form of the processor, parented to `parent`, or null for a
  // processor without one.
  static TFormSideBarBase* CreateLiveForm(QWidget* parent, EEGFileInfoType* recording, ProcBase* proc);

  TFormSideBarBase* GetLiveForm() const { return m_liveForm; }
  ProcBase* SelectedProcessor() const;
  FormFlagListener& Listener() { return m_lProcessors; }

  QTreeWidget* lvProcessors = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QScrollArea* ScrollProc = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static ProcBase* RowProc(QTreeWidgetItem const* row);
  void DropLiveForm();

  EEGFileInfoType* m_pRecording;  // not owned
  QWidget* m_hWnd;
  FormFlagListener m_lProcessors;
  QPointer<TFormSideBarBase> m_liveForm;  // owned (a child of the scroll box)
  QTreeWidgetItem* m_selected = nullptr;
  bool m_filling = false;
};
