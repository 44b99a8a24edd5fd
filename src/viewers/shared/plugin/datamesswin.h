#pragma once
#include <QWidget>

class EEGFileInfoType;
class GlobalWindow;
class PModule;

// The hidden command window of an open viewer. It carries the viewer-wide
// commands that belong to no single data window: the "Tools" menu (graphic
// options, montage selection, processor list), the filter settings of the
// trace, and the commands that bring a data window to the front. The frame
// forwards them as command messages (kCommandMessage, id in the first
// parameter); the result is 1 when the command was taken.
class DataMessWin : public QWidget {
 public:
  // The command message and the commands this window answers.
  static constexpr unsigned int kCommandMessage = 0x0111;
  static constexpr int CM_CLOSING = 9534;
  static constexpr int CM_LIB_BITMAP_OPTIONS = 9536;
  static constexpr int CM_LIB_EDIT_MONTAGE = 9537;
  static constexpr int CM_FILTER_SETTINGS = 9538;
  static constexpr int CM_LIB_EDIT_PROCESSORS = 9540;
  // Sent to every trace window after the filter settings changed.
  static constexpr int CM_FILTERS_CHANGED = 9223;

  // A hidden child of the parent (the main frame), acting on the recording.
  DataMessWin(GlobalWindow& gw, QWidget* parent, const char* title, PModule* module,
              EEGFileInfoType* recording);

  void SetRecording(EEGFileInfoType* recording) { m_pRecording = recording; }
  EEGFileInfoType* GetRecording() const { return m_pRecording; }

  // The command; true when taken.
  bool EvCommand(int id);

 protected:
  bool event(QEvent* event) override;

 private:
  bool BringViewForward(int id);
  bool FilterSettings();
  // "Graphic Options": the colour depth of copied and saved pictures.
  bool GraphicOptions();
  // The processors of the recording's trace; the windows draw what they now give.
  bool EditProcessors();
  void RedrawTraces();
  // The montage manager on the recording; the windows follow its changes.
  bool EditMontages();

  GlobalWindow& m_GW;
  EEGFileInfoType* m_pRecording;  // not owned
};
