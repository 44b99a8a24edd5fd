#pragma once
// The trace renderer of averaged evoked responses. The page is one trial.
// It draws up to two averages of a recording, their difference, the current
// single trial, significance bands and ERP measure markers, in one of three
// layouts: all channels stacked in one grid (array), one small box per sensor
// at its place on the head (scalp), or one box per channel where the owner
// puts it (matrix).
//
// Significance bands: the owner hands over p values per channel and per
// sensor; they are adjusted by the chosen multiple-comparison correction
// (the standard adjusted p values, as statistics packages give them) and a
// sample is significant when its adjusted p is below the threshold. The band
// around the zero line grows with significance; significant stretches no
// longer than the minimum length are hatched.

#include <QFont>
#include <QPen>
#include <QRect>
#include <QSize>
#include <QString>
#include <list>
#include <map>
#include <string>
#include <valarray>
#include <vector>

#include "plotpanes/myrect.h"
#include "plotpanes/traxbase.h"

class AverageTypeBase;
class AvgBuffer;
class ErpMacroType;
class ErpMeasMacro;
class SensorType;

class TraxEP : public TraxBase {
 public:
  enum DisplayMode { Array = 0, Scalp = 1, Matrix = 2 };
  // Multiple-comparison corrections: by channel within its own samples, or
  // over every channel's samples together (whole).
  enum Correction {
    NoCorrection = 0,
    BonferroniChn = 1,
    BonferroniAll = 2,
    SidakChn = 3,
    SidakAll = 4,
    HolmChn = 5,
    HolmAll = 6,
    FdrChn = 7,  // Benjamini-Hochberg
    FdrAll = 8,
    FdrByChn = 9,  // Benjamini-Yekutieli
    FdrByAll = 10,
  };
  // Which statistics a p vector of PrepareStatCorrection belongs to.
  enum StatSource { ChannelStat = 0, SensorStat = 1 };

  TraxEP(QPaintDevice* device, GenericPlatform* platform, EventsManager& events, EEGTraceInfoType* trace,
         double pxCmX, double pxCmY, QStatusBar* statusBar);
  ~TraxEP() override;

  unsigned long long ComputeScreenSamples(int choice) override;
  bool Val2PointX() override;
  void PaintMore(QPainter& dc, const char* text1, const char* text2) override;
  void DrawGrid(QPainter& dc, QPainter& dc2, const char* text1, const char* text2, const char* textLeft,
                const char* textRight, bool fill) override;
  void Print(QPainter& dc, const char* text1, const char* text2, const char* leftText,
             const char* rightText) override;
  bool PointToValue(const QPoint& point, char* valueText, int valueSize, char* labelText,
                    int labelSize) override;

  // --- averages and switches ---
  void SetAverage1(AverageTypeBase* average);
  void SetAverage2(AverageTypeBase* average);
  AverageTypeBase* GetAverage1() const { return m_pAvg1; }
  AverageTypeBase* GetAverage2() const { return m_pAvg2; }
  bool SetNumPoints(int points);
  int GetNumPoints() const { return m_NumPoints; }
  void SetPreTrigger(int ms) { m_PreTrigger = ms; }
  int GetPreTrigger() const { return m_PreTrigger; }
  void ShowAverage1(bool on) { m_bShowAvg1 = on; }
  void ShowAverage2(bool on) { m_bShowAvg2 = on; }
  void ShowDifference(bool on) { m_bShowDiff = on; }
  bool GetShowDifference() const { return m_bShowDiff; }
  void ShowSingleTrial(bool on) { m_bShowSingleTrial = on; }
  void ShowStatValue(bool on) { m_bShowStat = on; }
  void ShowMeasures(bool on) { m_bShowMeasures = on; }
  void SetTimeDivisionAxis(bool on) { m_bTimeDivAxis = on; }
  void SetDisplayMode(DisplayMode mode) { m_DisplayMode = mode; }
  DisplayMode GetDisplayMode() const { return m_DisplayMode; }
  void SetScalpSens(Sens::ep_height step) { m_ScalpSens = step; }
  Sens::ep_height GetScalpSens() const { return m_ScalpSens; }
  bool ScalpSensInc();
  bool ScalpSensDec();
  // A channel's boxes in the channel matrix are drawn at its traces' scale
  // times its gain (1 without one): boxes far taller than a row show an
  // average at a scale of their own.
  void SetMatrixGain(const ChnType* channel, double gain) { m_MatrixGain[channel] = gain; }
  void ClearMatrixGains() { m_MatrixGain.clear(); }
  bool HasMatrixGain(const ChnType* channel) const { return m_MatrixGain.count(channel) > 0; }
  // Pixels per unit of the channel's box in the matrix.
  double MatrixScale(const ChnType* channel);
  void Set2DViewRegions(const std::map<const ChnType*, MyRect>& regions) { m_ChnRegions = regions; }
  void Set2DViewRegions(const std::map<const SensorType*, MyRect>& regions) { m_SensorRegions = regions; }
  const std::map<const ChnType*, MyRect>& GetChnRegions() const { return m_ChnRegions; }
  const std::map<const SensorType*, MyRect>& GetSensorRegions() const { return m_SensorRegions; }
  const ChnType* GetChn(const QPoint& point) const;
  const SensorType* GetSensor(const QPoint& point) const;
  // An even time step (ms) for the trial; 0 for an empty trial.
  int GetScaleDivMS() const;
  static int GetScaleDivMS(double trialMS);

  // --- statistics ---
  // The channels may be those of another copy of the montage (an average's
  // own): the layouts find a shown channel's p values by its sensors too.
  void SetStat(const std::map<const ChnType*, std::valarray<float>>& stat);
  void SetStat(const std::map<const SensorType*, std::valarray<float>>& stat) {
    m_SensorStat = stat;
    m_SensorFactors.clear();
  }
  const std::map<const ChnType*, std::valarray<float>>& GetChnStat() const { return m_ChnStat; }
  // The p values of a shown channel: its own, else those of the channel of
  // the same active and reference sensor; null when there are none.
  const std::valarray<float>* ChnStatOf(const ChnType* channel) const;
  const std::map<const SensorType*, std::valarray<float>>& GetSensorStat() const { return m_SensorStat; }
  void SetPThreshold(double alpha) { m_PThreshold = alpha; }
  double GetPThreshold() const { return m_PThreshold; }
  void SetStatCorrection(int correction) {
    m_Correction = correction;
    m_ChnFactors.clear();
    m_SensorFactors.clear();
  }
  int GetStatCorrection() const { return m_Correction; }
  void SetMinStatLenMS(int ms) { m_MinStatLenMS = ms; }
  int GetMinStatLenMS() const { return m_MinStatLenMS; }
  // Factors f with p * f the adjusted p value of each sample under the
  // correction in force; the whole variants adjust over every p vector of the
  // source's statistics together.
  void PrepareStatCorrection(const std::valarray<float>& p, std::valarray<float>& factors,
                             int source = ChannelStat) const;
  // Which samples are significant, and which of them lie in runs no longer
  // than the minimum length (hatched).
  void SignificanceMasks(const std::valarray<float>& p, int source, std::vector<bool>& significant,
                         std::vector<bool>& shortRun) const;
  int GetErpMeasure(const QPoint& point, std::list<const ErpMeasMacro*>& measures) const;
  const std::map<const ErpMeasMacro*, MyRect>& GetMeasureRegions() const { return m_MeasRegions; }

  // A text written in a box of the scalp or matrix layout, where it stands.
  struct BoxText {
    QRect rect;
    QString text;
  };
  // The texts of the boxes of the last drawing, in the order written.
  const std::vector<BoxText>& GetBoxTexts() const { return m_BoxTexts; }

  // --- drawing of the layouts ---
  virtual void DrawMatrixChn(QPainter& dc, const ChnType* channel, MyRect& box, const QPen& pen);
  virtual void DrawMatrixAvg(QPainter& dc, const ChnType* channel, MyRect& box);
  virtual void DrawMatrixSingleTrial(QPainter&, const ChnType*, MyRect&) {}
  virtual void DrawMatrixStat(QPainter& dc, const ChnType* channel, MyRect& box);
  virtual void DrawArrayLabel(QPainter& dc, const ChnType* channel);
  void DrawCurve(QPainter& dc);
  virtual void DrawArrayAvg(QPainter& dc, const ChnType* channel);
  virtual void DrawArraySingleTrial(QPainter& dc, const ChnType* channel);
  virtual void DrawArrayStat(QPainter& dc, const ChnType* channel);
  virtual void DrawScalpSensor(QPainter& dc, const SensorType* sensor, MyRect& box, const QPen& pen);
  virtual void DrawScalpAvg(QPainter& dc, const SensorType* sensor, MyRect& box);
  virtual void DrawScalpSingleTrial(QPainter&, const SensorType*, MyRect&) {}
  virtual void DrawScalpStat(QPainter& dc, const SensorType* sensor, MyRect& box);
  virtual void PaintScalp(QPainter& dc, const char* text1, const char* text2);
  virtual void PaintArray(QPainter& dc, const char* text1, const char* text2);
  virtual void PaintMatrix(QPainter& dc, const char* text1, const char* text2);
  // The curves of the two averages (or their difference) in a box, each
  // about its level (CurveLevel) at the box's middle.
  virtual void DrawAverage(QPainter& dc, const AvgBuffer* b1, const AvgBuffer* b2, MyRect& box, double scale,
                           double level1 = 0.0, double level2 = 0.0);
  virtual void DrawAverageChn(QPainter& dc, const ChnType* channel, const AvgBuffer* b1, const AvgBuffer* b2,
                              MyRect& box, double scale, double level1 = 0.0, double level2 = 0.0);
  virtual void DrawStat(QPainter& dc, const std::valarray<float>& p, MyRect& box, int source = ChannelStat);
  virtual void DrawMeasures(QPainter& dc, const AverageTypeBase* average, const ChnType* channel);

  // The average's buffer of a channel of this renderer's montage (matched to
  // the average's own copy of the montage by its settings and sensors).
  const AvgBuffer* BufferOf(const AverageTypeBase* average, const ChnType* channel) const;

  // The value an average's curve is drawn about (on the zero line, at a box's
  // middle): 0 where the recording's processors took the signal's level away
  // before it was averaged (the mean remover of brain signals) or where the
  // average's own baseline correction did; else, for signals no processor
  // centres (generic labels typed Unknown), the curve's mean, which is what
  // the mean remover takes from each trial. Display only: the average keeps
  // its values.
  double CurveLevel(const AverageTypeBase* average, const ChnType* channel, const AvgBuffer& buffer) const;
  double CurveLevel(const AverageTypeBase* average, const SensorType* sensor, const AvgBuffer& buffer) const;
  // The farthest the curve goes from `level` (0 without finite values).
  static double CurveReach(const AvgBuffer& buffer, double level);

 protected:
  // `level` is drawn on the channel's zero line.
  void Val2PointYNormal(const ChnType* channel, const AvgBuffer& buffer, double level);
  void Val2PointYNormal(const ChnType* channel, const std::valarray<float>& values, double level);
  void Val2PointY2(const std::vector<double>& values, double scale, const MyRect& box, double level);
  void BoxFrame(QPainter& dc, const MyRect& box, double scale, bool inverted);
  void BoxTimeLines(QPainter& dc, const MyRect& box, const QPen& pen, bool scalp);
  void BoxLabel(QPainter& dc, const MyRect& box, const std::string& name);
  // The box's texts: only what lies inside the box, clear of the texts it
  // holds already, is written (a small box leaves out what does not fit).
  void BeginBox(QPainter& dc, const MyRect& box, const std::string& name);
  QRect TextRect(const QPainter& dc, int x, int y, const QString& text, unsigned align) const;
  // Whether `rect` lies wholly inside the box.
  static bool InsideBox(const MyRect& box, const QRect& rect);
  bool BoxHasRoom(const MyRect& box, const QRect& rect) const;
  // The room the widest of the layout's names takes, which every box keeps
  // free of its scale's texts.
  void MeasureBoxNames(QPainter& dc, const std::vector<std::string>& names);
  bool BoxTextOut(QPainter& dc, const MyRect& box, int x, int y, const QString& text, unsigned align);
  static void StatMode(QPainter& dc, bool on);
  QPen MacroPen(const QPainter& dc, const AverageTypeBase* average) const;
  void DrawBand(QPainter& dc, const std::valarray<float>& p, int source, int left, double width, int cy,
                double half, bool fromTracePoints);
  // The page and pre-trigger follow average 1's trial.
  void TrialFromAverage1();
  double TrialMS() const;
  // How far right of the left edge of a `width` wide area the trigger lies:
  // the curves put the window's first sample at the left edge and its last
  // at the right, so time runs evenly over the trial's duration.
  double TriggerX(double width) const;
  int TrialSmpl() const;

  std::vector<QPoint> m_Curve;
  std::vector<QPoint> m_Band;
  DisplayMode m_DisplayMode = Array;
  int m_Correction = NoCorrection;
  int m_MinStatLenMS = 50;
  int m_PreTrigger = 0;
  int m_NumPoints;
  double m_PThreshold = 0.05;
  bool m_bTimeDivAxis = true;
  bool m_bShowAvg1 = false;
  bool m_bShowAvg2 = false;
  bool m_bShowDiff = false;
  bool m_bShowMeasures = true;
  bool m_bShowSingleTrial = false;
  bool m_bShowStat = false;
  Sens::ep_height m_ScalpSens = Sens::uV20;
  std::map<const ChnType*, double> m_MatrixGain;
  AverageTypeBase* m_pAvg1 = nullptr;
  AverageTypeBase* m_pAvg2 = nullptr;
  std::map<const ChnType*, std::valarray<float>> m_ChnStat;
  // The same p values by (active, reference) sensor, taken while the keys
  // above were sure to be alive.
  std::map<std::pair<const SensorType*, const SensorType*>, const std::valarray<float>*> m_ChnStatBySensors;
  std::map<const SensorType*, std::valarray<float>> m_SensorStat;
  std::map<const ChnType*, MyRect> m_ChnRegions;
  std::map<const SensorType*, MyRect> m_SensorRegions;
  std::map<const ErpMeasMacro*, MyRect> m_MeasRegions;
  std::vector<BoxText> m_BoxTexts;
  bool m_BoxNamed = false;  // the box's name has its room
  QSize m_BoxNameSize;      // of the layout's widest name
  QFont m_BoxNameFont;      // the box's name is written in
  // Correction factors of every stored p vector, kept until the statistics
  // or the correction change.
  mutable std::map<const std::valarray<float>*, std::valarray<float>> m_ChnFactors;
  mutable std::map<const std::valarray<float>*, std::valarray<float>> m_SensorFactors;
};

namespace plotpanes {

// Adjusted p values of one family of tests, as statistics packages give them:
// Bonferroni, Sidak, Holm (step-down), Benjamini-Hochberg and
// Benjamini-Yekutieli (step-up); capped at 1. method: 1 Bonferroni, 3 Sidak,
// 5 Holm, 7 BH, 9 BY (the by-channel numbers of TraxEP::Correction); any
// other value leaves the p values as they are.
std::vector<double> AdjustPValues(const std::vector<double>& p, int method);

}  // namespace plotpanes
