/*
 * Walks the rejected intervals in order with a moving time c and appends the stretches between
 * them to the output, until the requested total is taken or the recording's stop is reached. The
 * count taken and c move forward together, which is why the rejected list has to be sorted. The
 * walk knows the recording only through SelectionCursor; an adapter answers that interface from a
 * TraceCursorType, making its pieces in stored samples.
 */
#include "tracecore/recording/selection.h"

#include <memory>

#include "tracecore/recording/tracecursor.h"

namespace tracecore {

std::size_t GetFixedDurationSelectionFrom(SelectionCursor const& cursor, XTimeList& out,
                                          XTimeList const& rejected, XTime const& start, unsigned int rate,
                                          int total, int block) {
  // A zero block would divide by zero below; a negative total would turn into
  // a huge unsigned piece length.
  if (block < 1) block = 1;
  if (total < 0) total = 0;
  XTime const* stop = cursor.GetStopRecTime();
  std::unique_ptr<XTime> c(start.Clone());
  long long taken = 0;

  auto appendPiece = [&](long long n) {
    if (!c) return;
    std::unique_ptr<XTimeInterval> piece(cursor.CreateTimeInterval(*c, static_cast<unsigned int>(n), rate));
    if (piece) out.Append(*piece);
  };
  auto beforeStop = [&] { return c && stop && c->IsLessThan(stop); };

  if (rejected.empty()) {
    appendPiece(total);
  } else {
    for (XTimeInterval const& r : rejected) {
      if (taken >= total || !beforeStop()) break;
      XTime const* b = r.Begin();
      XTime const* e = r.End();
      if (!b || !e || e->IsLessThan(c.get())) continue;
      if (!b->IsGreaterThan(c.get())) {
        // The start lies within the rejected stretch: go on just after it.
        c.reset(cursor.CreateTime(*e, 1, rate));
        continue;
      }
      std::unique_ptr<XTime> target(cursor.CreateTime(*c, static_cast<int>(total - taken), rate));
      if (target && !b->IsLessThan(target.get())) break;  // the rest fits before it
      long long gap = b->GetSamplesFrom(c.get(), rate);
      // With total 1000, block 256, a start at sample 0 and samples 600 to 700 rejected, the gap
      // of 600 is cut to 512, the walk resumes at 701, and the last piece takes the remaining 488,
      // whole block or not.
      gap -= gap % block;
      if (gap >= block) {
        appendPiece(gap);
        taken += gap;
      }
      c.reset(cursor.CreateTime(*e, 1, rate));
    }
    if (taken < total && beforeStop()) appendPiece(total - taken);
  }

  // Pieces are sized from the total alone, so one can run past the stop until it is cut here.
  if (stop)
    for (XTimeInterval& iv : out)
      if (iv.End() && iv.End()->IsGreaterThan(stop)) iv.SetEnd(stop);
  return out.size();
}

}  // namespace tracecore

namespace {

// Holds only a reference, so it must not outlive the cursor; below it exists just for the length
// of one call.
class TraceCursorSelection : public tracecore::SelectionCursor {
 public:
  explicit TraceCursorSelection(TraceCursorType& cursor) : m_cursor(cursor) {}
  XTime* CreateTime(XTime const& t, int n, unsigned int rate) const override {
    // The cursor only clones the time it is given.
    return m_cursor.CreateTime(const_cast<XTime&>(t), n, rate);
  }
  XTimeInterval* CreateTimeInterval(XTime const& t, unsigned int n, unsigned int rate) const override {
    return m_cursor.CreateTimeInterval(Sample::Real, t, n, rate);
  }
  XTime const* GetStopRecTime() const override { return m_cursor.GetStopRecTime(); }

 private:
  TraceCursorType& m_cursor;
};

}  // namespace

std::size_t GetFixedDurationSelectionFrom(TraceCursorType& cursor, XTimeList& out, XTimeList const& rejected,
                                          XTime const& start, unsigned int rate, int total, int block) {
  return tracecore::GetFixedDurationSelectionFrom(TraceCursorSelection(cursor), out, rejected, start, rate,
                                                  total, block);
}
