#pragma once
// The trace renderer of continuous recordings: page lengths in seconds or as
// paper speeds, one vertical line a second, underlined labels for inverted
// channels, the caught channel's highlight, printing one page, the page's
// samples as text, and the time read-out of a sweeping display.

#include "plotpanes/traxbase.h"

class TraxEEG : public TraxBase {
 public:
  static constexpr int kNumPageChoices = 12;
  static constexpr int kDefaultPageChoice = 4;

  TraxEEG(QPaintDevice* device, GenericPlatform* platform, EventsManager& events, EEGTraceInfoType* trace,
          double pxCmX, double pxCmY, QStatusBar* statusBar);
  ~TraxEEG() override;

  // Choices: 0 one sample a pixel, 1-7 1 s to 4 min a page, 8-11 paper speeds
  // 0.75 to 6 cm/s. A negative choice is 2 (5 s), one above 11 is 4 (20 s);
  // a page above 4 min becomes 60 s.
  unsigned long long ComputeScreenSamples(int choice) override;
  void PaintMore(QPainter& dc, const char* text1, const char* text2) override;
  bool FillsGrid() const override { return true; }
  void DrawGrid(QPainter& dc, QPainter& dc2, const char* text1, const char* text2, const char* textLeft,
                const char* textRight, bool fill) override;
  void Print(QPainter& dc, const char* text1, const char* text2, const char* leftText,
             const char* rightText) override;
  // The page's samples: a line of labels, then one line a sample, every label
  // and value followed by a tab, no final newline.
  void CopySignalsToString(std::string& text) override;

  void SetPanMode(int mode) { m_PanMode = mode; }
  int GetPanMode() const { return m_PanMode; }
  int GetPanPosition() const { return m_PanPosition; }
  void SetPanPosition(int x) { m_PanPosition = x; }
  // Seconds before the write position of a sweeping display.
  double GetTimeFromPan(const QPoint& point) const;
  // Whether a page choice is a paper speed.
  bool IsPaperSpeed() const { return m_bPaperSpeed; }

 private:
  int m_PanMode = 1;
  int m_PanPosition = 0;
};
