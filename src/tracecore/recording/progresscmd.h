#pragma once
// Progress reporters that long loads of the recording object call. The viewers
// derive from them (a reporter that moves a progress bar); TraceCore only calls
// them.

class Command {
 public:
  Command() = default;
  Command(Command const&) = default;
  Command& operator=(Command const&) = default;
  virtual ~Command() = default;
  // One step of a long operation; the recording calls it once per loaded block
  // and does not use the result.
  virtual int Step() = 0;
};

// Positions are percentages (min 0, max 100).
class CmndProgress : public Command {
 public:
  CmndProgress() = default;
  CmndProgress(int min, int max, int position) : m_min(min), m_max(max), m_position(position) {}

  int Step() override { return 0; }
  // A new position is stored and shown; returns the change (0 when unchanged,
  // and then nothing is shown).
  virtual int SetPosition(int position) {
    if (position == m_position) return 0;
    const int old = m_position;
    m_position = position;
    ShowPosition();
    return position - old;
  }
  virtual void ShowPosition() {}

  int GetMin() const { return m_min; }
  int GetMax() const { return m_max; }
  int GetPosition() const { return m_position; }

 protected:
  int m_min = 0;
  int m_max = 100;
  int m_position = 0;
};
