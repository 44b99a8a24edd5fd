#pragma once
#include <QString>
#include <QWidget>

#include "widgets/widgetextras/pdialog.h"

class GenericWindow;

// The bar of the progress dialog: the done part in the highlight colour, the
// rest in the menu colour, the text centred over both.
class TProgressGauge : public QWidget {
 public:
  explicit TProgressGauge(QWidget* parent);
  void SetState(int percent, const QString& text);
  int Percent() const { return m_percent; }
  QString Text() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_percent = 0;
  QString m_text = QStringLiteral("Click to Cancel");
};

// A small modeless dialog that shows the progress of a long computation on the
// user-interface thread and lets the user stop it, with Cancel (Escape) or,
// when asked for at construction, by clicking into it. The computation calls
// UpdateProgress or SetPercentage from its loop and stops when the call returns
// true; each call also lets the toolkit deliver what is waiting (repaints, the
// clicks that cancel).
class TProgressDlg : public PDialog {
 public:
  static constexpr int kTemplateId = 1446;
  static constexpr int kGaugeId = 102;
  static constexpr int kClickTextId = 201;

  TProgressDlg(QWidget* parent, bool clickCancels);
  TProgressDlg(const GenericWindow* parent, bool clickCancels);
  ~TProgressDlg() override;

  void SetupWindow() override;
  // done is limited to 0..total; a total of 0 or less counts as 0 %.
  bool UpdateProgress(int done, int total, const char* text);
  // percent is limited to 0..100.
  bool SetPercentage(int percent, const char* text);
  void SetRange(int min, int max);
  void ButtonCancel() { m_cancelled = true; }
  bool IsCancelled() const { return m_cancelled; }
  int LastPercentage() const { return m_lastPercentage; }
  TProgressGauge* Gauge() const { return m_gauge; }

 protected:
  void reject() override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  bool Show(int percent, const char* text);

  bool m_cancelled = false;
  bool m_clickCancels;
  TProgressGauge* m_gauge = nullptr;
  int m_lastPercentage = 0;
  int m_rangeMin = 0;
  int m_rangeMax = 100;
};
