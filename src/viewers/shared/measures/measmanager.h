#pragma once
// The measure engine of the trace windows: a manager owns a trace's measures
// and the two cursor positions they are taken between; each measure keeps its
// last value for every channel of the trace's montage. A measure that cannot
// give a value for a channel holds kNoValue, shown as "****".

#include <map>
#include <memory>
#include <string>
#include <vector>

class ChnType;
class EEGTraceInfoType;
class MeasManager;

class MyMeasBase {
 public:
  using Values = std::map<ChnType const*, double>;
  static constexpr double kNoValue = -9999999.0;

  MyMeasBase(std::string name, std::string unit);
  virtual ~MyMeasBase();
  MyMeasBase(MyMeasBase const&) = delete;
  MyMeasBase& operator=(MyMeasBase const&) = delete;

  // Recomputes the values when the manager is of the measure's own family
  // (any other manager, or none, leaves them), then gives them.
  virtual Values const& GetValues(MeasManager* manager) = 0;

  std::string const& GetName() const { return m_name; }
  std::string const& GetUnit() const { return m_unit; }
  std::string const& GetShownName() const { return m_shownName; }
  std::string const& GetShownUnit() const { return m_shownUnit; }
  void SetShownName(std::string const& name) { m_shownName = name; }
  void SetShownUnit(std::string const& unit) { m_shownUnit = unit; }
  bool IsSelected() const { return m_selected; }
  void SetSelected(bool on) { m_selected = on; }

 protected:
  std::string m_name;
  std::string m_unit;
  std::string m_shownName;
  std::string m_shownUnit;
  bool m_selected = false;
  // Entries of channels no longer in the montage stay until overwritten.
  Values m_values;
};

class MeasManager {
 public:
  explicit MeasManager(EEGTraceInfoType* trace);
  virtual ~MeasManager();
  MeasManager(MeasManager const&) = delete;
  MeasManager& operator=(MeasManager const&) = delete;

  // The smaller position becomes the left cursor.
  void SetCursors(int a, int b);
  void CheckCursors();
  int GetLeftCursor() const { return m_left; }
  int GetRightCursor() const { return m_right; }
  unsigned GetSelCount() const;
  // Appends the selected measures in creation order; the vector's size.
  size_t GetSelected(std::vector<MyMeasBase*>& out) const;
  unsigned GetAvailCount() const { return static_cast<unsigned>(m_measures.size()); }
  MyMeasBase* GetMeasure(size_t i) const { return i < m_measures.size() ? m_measures[i].get() : nullptr; }
  EEGTraceInfoType* GetBipTrace() const { return m_trace; }

  // One drawing of the measure sheet. While a round lives the data the
  // measures read stays as it is, so the manager's measures may share their
  // passes over it; nothing found in a round is used after it. A round begun
  // inside another one is part of it.
  class Round {
   public:
    explicit Round(MeasManager& manager);
    ~Round();
    Round(Round const&) = delete;
    Round& operator=(Round const&) = delete;

   private:
    MeasManager& m_manager;
    bool m_outer;
  };
  // The number of the round in progress (rounds are numbered from 1); 0
  // outside a round.
  unsigned long long GetRound() const { return m_round; }

 protected:
  void Append(std::unique_ptr<MyMeasBase> measure) { m_measures.push_back(std::move(measure)); }

  int m_left = 0;
  int m_right = 0;
  std::vector<std::unique_ptr<MyMeasBase>> m_measures;
  EEGTraceInfoType* m_trace;  // not owned
  unsigned long long m_round = 0;
  unsigned long long m_roundsBegun = 0;
};
