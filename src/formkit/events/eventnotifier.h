#pragma once
// How the event dialogs talk back to the window that opened them: the event
// list window asks it to go to a sample and tells it that events changed; the
// quick insertion form tells it that an insertion ended. A viewer makes one
// notifier for its trace window and connects to the signals it cares about;
// the signals reach it synchronously, before the dialog goes on.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <list>
#include <string>
#include <utility>

#include "tracecore/recording/recording.h"

namespace formkit {

class EventNotifier : public QObject {
  Q_OBJECT
 public:
  // `window` is the widget the dialogs are shown over (may be null); the
  // notifier is its child and goes with it.
  explicit EventNotifier(QWidget* window = nullptr) : QObject(window), m_window(window) {}

  // The widget the dialogs are parented to; null once it is gone.
  QWidget* Window() const { return m_window.data(); }

  // The file of the recording's samples (a name, without its folder), which
  // a marker file written from the dialogs names; empty when the recording
  // has no file.
  void SetDataFile(std::string name) { m_dataFile = std::move(name); }
  // The recording's: the first file its main file names (a BrainVision
  // header's data file), else the main file itself.
  void SetDataFileOf(FileInfo const& recording) {
    const std::list<std::string> files = recording.GetFileNames();
    std::string file = files.size() > 1 ? *std::next(files.begin()) : files.empty() ? std::string() : files.front();
    m_dataFile = file.substr(file.find_last_of('/') + 1);
  }
  std::string const& DataFile() const { return m_dataFile; }

 Q_SIGNALS:
  // Centre the trace view on this stored sample (at the memory rate).
  void GotoSample(unsigned int sample);
  // The recording's events were changed through a dialog.
  void EventsChanged();
  // The quick insertion form ended: with an inserted event, or cancelled.
  void InsertionEnded(bool inserted);

 private:
  QPointer<QWidget> m_window;
  std::string m_dataFile;
};

}  // namespace formkit
