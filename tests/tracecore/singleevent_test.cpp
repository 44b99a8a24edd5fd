/*
 * Tests a single event, made of a type, a time interval and optional attributes, and the function
 * that sorts lists of events by begin time. Ownership is the main concern: an event deletes its
 * attributes, while the type belongs to someone else and must outlive it. Clones get attributes of
 * their own. The sort is tried on lists of const and non-const pointers, with one time resolution
 * and with two mixed.
 */
#include "tracecore/events/singleevent.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

namespace {

// Builds an interval from begin and end ticks. The resolution gives the scale of a tick: 40 at
// 2000 is the same moment as 20 at 1000.
XTimeInterval I(long long b, long long e, int tag1 = 0, unsigned int res = 1000) {
  XTime64 tb(b, res), te(e, res);
  return XTimeInterval(&tb, &te, tag1, 0);
}

// Counts its deletions, so a test sees who deleted it.
class CountedAttributes : public Attributes {
 public:
  explicit CountedAttributes(int* deleted) : m_deleted(deleted) {}
  ~CountedAttributes() override { ++*m_deleted; }
  // The copy keeps the pointer to the same counter, so deletions of clones are counted together
  // with those of the original.
  Attributes* Clone() const override { return new CountedAttributes(*this); }

 private:
  int* m_deleted;
};

TEST(Attributes, DefaultsAndClone) {
  Attributes a;
  EXPECT_EQ(a.GetPointer(), nullptr);
  EXPECT_EQ(a.GetValue(), -1);
  a.SetValue(4);
  std::unique_ptr<Attributes> c(a.Clone());
  EXPECT_EQ(c->GetValue(), 4);
}

TEST(XSingleEvent, WithoutTypeHasUnknownClassAndNoName) {
  // An event without a type is allowed and still answers with a class and an empty name. Begin
  // equals end here, hence no duration.
  XSingleEvent e(nullptr, I(0, 0), nullptr);
  EXPECT_EQ(e.GetClass(), Event::Class::Unknown);
  EXPECT_STREQ(e.GetName(), "");
  EXPECT_FALSE(e.HasDuration());
}

TEST(XSingleEvent, OwnsIntervalAndAttributesNotTheType) {
  int deleted = 0;
  // Declared outside the block so that it outlives the events pointing to it and can be read after
  // they are gone.
  auto type = std::make_unique<XEventType>("Stim", Event::Class::State, 2, "");
  {
    XSingleEvent e(type.get(), I(10, 20, 3), new CountedAttributes(&deleted));
    EXPECT_STREQ(e.GetName(), "Stim");
    EXPECT_EQ(e.GetClass(), Event::Class::State);
    XEventType other("Other", Event::Class::Spot, 2, "");
    std::unique_ptr<XSingleEvent> clone(e.Clone(&other));
    EXPECT_EQ(clone->GetType(), &other);
    EXPECT_TRUE(*clone->GetTimeInterval() == *e.GetTimeInterval());
    ASSERT_NE(clone->GetAttributes(), nullptr);
    EXPECT_NE(clone->GetAttributes(), e.GetAttributes());
    std::unique_ptr<XSingleEvent> same(e.Clone());
    EXPECT_EQ(same->GetType(), type.get());
  }
  // One deletion each for e, clone and same. A shared attributes object or a leaked one would give
  // another count.
  EXPECT_EQ(deleted, 3);
  EXPECT_STREQ(type->GetLabel(), "Stim");
}

TEST(XSingleEvent, Equality) {
  XEventType t("a", 1, 2, ""), u("b", 1, 2, "");
  int x = 0, y = 0;
  // Allocates the attributes without freeing them; the event that receives them does that.
  auto withAttr = [](int value, void* p) {
    auto* a = new Attributes;
    a->SetValue(value);
    a->SetPointer(p);
    return a;
  };
  XSingleEvent plain(&t, I(1, 2), nullptr);
  XSingleEvent attrX(&t, I(1, 2), withAttr(5, &x));
  XSingleEvent attrY(&t, I(1, 2), withAttr(5, &y));
  XSingleEvent attr6(&t, I(1, 2), withAttr(6, &x));
  EXPECT_TRUE(plain.IsEqualTo(&attrX, true)) << "attributes on one side only play no part";
  // The flag decides whether the attribute pointers count. With false only the values are
  // compared, so 5 equals 5 although x and y differ; with true the same pair is unequal.
  EXPECT_TRUE(attrX.IsEqualTo(&attrY, false));
  EXPECT_FALSE(attrX.IsEqualTo(&attrY, true));
  EXPECT_FALSE(attrX.IsEqualTo(&attr6, false));
  EXPECT_FALSE(plain.IsEqualTo(nullptr, false));
  XSingleEvent otherType(&u, I(1, 2), nullptr);
  EXPECT_FALSE(plain.IsEqualTo(&otherType, false));
  XSingleEvent otherTag(&t, I(1, 2, 9), nullptr);
  EXPECT_FALSE(plain.IsEqualTo(&otherTag, false)) << "tags count";
}

TEST(XSingleEvent, TimeEdits) {
  XSingleEvent e(nullptr, I(100, 110), nullptr);
  e.SetTime(I(0, 50, 4));
  EXPECT_EQ(e.GetTimeInterval()->GetTag1(), 4);
  // The caller owns the returned time. The middle of 0 and 50 is 25.
  std::unique_ptr<XTime> centre(e.GetCenterTime(1000));
  XTime64 expected(25, 1000);
  EXPECT_TRUE(centre->IsEqualTo(&expected));
  // A begin moved by 60 would lie behind the end at 50, and the call answers -10 instead of 0.
  EXPECT_EQ(e.AdjustRange(60, 0, 1000), -10);
  EXPECT_EQ(e.AdjustRange(-60, 10, 1000), 0);
  EXPECT_EQ(e.GetBeginTime(), e.GetTimeInterval()->Begin());
  EXPECT_TRUE(e.HasDuration());
}

TEST(SingleEventListSort, OrdersByBeginKeepingTies) {
  XEventType t("a", 1, 2, "");
  // Owns the events, as the lists to be sorted hold bare pointers.
  std::vector<std::unique_ptr<XSingleEvent>> owned;
  // Two runs: all at one resolution (tick path), and one at another resolution.
  for (unsigned int otherRes : {1000u, 2000u}) {
    owned.clear();
    const long long begins[] = {30, 10, 20, 10, 30};
    std::list<XSingleEvent const*> constList;
    std::list<XSingleEvent*> list;
    for (std::size_t i = 0; i < 5; ++i) {
      // Only the event at 20 takes the other resolution. In the second run it has 40 ticks at
      // 2000, so comparing raw ticks would wrongly place it after the events at 30.
      const unsigned int res = i == 2 ? otherRes : 1000;
      const long long scale = res / 1000;
      owned.push_back(
          std::make_unique<XSingleEvent>(&t, I(begins[i] * scale, begins[i] * scale, 0, res), nullptr));
      constList.push_back(owned.back().get());
      list.push_back(owned.back().get());
    }
    SingleEventListSort(constList);
    // Begins of 10, 10, 20, 30, 30: events 1 and 3 tie, as do 0 and 4, and each pair keeps its
    // order of insertion.
    const std::vector<XSingleEvent const*> expected = {owned[1].get(), owned[3].get(), owned[2].get(),
                                                       owned[0].get(), owned[4].get()};
    EXPECT_EQ(std::vector<XSingleEvent const*>(constList.begin(), constList.end()), expected);
    SingleEventListSort(list);
    EXPECT_EQ(std::vector<XSingleEvent const*>(list.begin(), list.end()), expected);
    EXPECT_TRUE(MyEventsSort()(owned[1].get(), owned[0].get()));
    // Equal begins must compare as not less, which a standard sort requires of its ordering.
    EXPECT_FALSE(MyEventsSort()(owned[1].get(), owned[3].get()));
  }
}

}  // namespace
