/*
 * Checks what an event type stores, what survives its two ways of being copied, and how it makes
 * events. Copy construction keeps everything, while Clone returns a plain type without index or
 * owner data. Class labels come from one static table, so a test that changes it has to tidy up.
 */
#include "tracecore/events/eventtypes.h"

#include <gtest/gtest.h>

#include <memory>

#include "tracecore/events/singleevent.h"

namespace {

TEST(XEventType, DefaultsAndBuildModes) {
  XEventType plain;
  EXPECT_STREQ(plain.GetLabel(), "");
  EXPECT_EQ(plain.GetClass(), Event::Class::Unknown);
  EXPECT_EQ(plain.GetMode(), Event::BuildMode::Editable);
  EXPECT_TRUE(plain.IsEditable());
  EXPECT_TRUE(plain.IsErasable());

  struct Case {
    Event::BuildMode::enMode mode;
    bool erasable, editable;
  };
  const Case cases[] = {{0, true, true}, {1, false, false}, {2, true, true}, {3, false, true}};
  for (const Case& c : cases) {
    XEventType t("x", Event::Class::Spot, c.mode, "");
    EXPECT_EQ(t.IsErasable(), c.erasable) << "mode " << c.mode;
    EXPECT_EQ(t.IsEditable(), c.editable) << "mode " << c.mode;
  }
}

TEST(XEventType, CopiesAndClones) {
  int owner = 0;
  IndexedEventType t("Stim", Event::Class::State, 3, "comment");
  t.SetIndex(7);
  t.SetOwnerData(&owner);
  IndexedEventType copy(t);
  EXPECT_EQ(copy.GetIndex(), 7);
  EXPECT_EQ(copy.GetOwnerData(), &owner);

  std::unique_ptr<XEventType> clone(t.Clone());
  EXPECT_EQ(dynamic_cast<IndexedEventType*>(clone.get()), nullptr) << "a clone has no index";
  EXPECT_STREQ(clone->GetLabel(), "Stim");
  EXPECT_STREQ(clone->GetComment(), "comment");
  EXPECT_EQ(clone->GetClass(), Event::Class::State);
  EXPECT_EQ(clone->GetMode(), 3);
  EXPECT_EQ(clone->GetOwnerData(), nullptr);
  EXPECT_EQ(IndexedEventType("a", 1, 2, "").GetIndex(), -1);

  // A null label is stored as an empty string, so GetLabel can be compared without a null check.
  t.SetLabel(nullptr);
  EXPECT_STREQ(t.GetLabel(), "");
}

TEST(XEventType, ClassLabelsComeFromTheSharedTable) {
  const Event::Class::enClass unused = 0x4242;
  XEventType t("x", unused, 2, "");
  // Looking up a class without a label inserts an empty entry, so even a read changes the table.
  EXPECT_EQ(GetClassLabel(t), "");
  EXPECT_EQ(XEventType::smClassLabel.count(unused), 1u) << "an empty entry is made";
  EXPECT_EQ(GetClassLabel(static_cast<XEventType const*>(nullptr)), "");
  XEventType::smClassLabel[unused] = "Odd";
  EXPECT_EQ(GetClassLabel(&t), "Odd");
  // Removes the entry again, as the table outlives this test.
  XEventType::smClassLabel.erase(unused);
}

TEST(XEventType, CreatesEventsOfItsType) {
  XEventType t("x", Event::Class::Spot, 2, "");
  XTime64 b(5, 100);
  XTimeInterval iv(&b, &b, 1, 2);
  auto* attr = new Attributes;
  std::unique_ptr<XSingleEvent> e(t.CreateSingleEvent(iv, attr));
  EXPECT_EQ(e->GetType(), &t);
  // The event keeps this very Attributes object, whereas the interval's times are copies.
  EXPECT_EQ(e->GetAttributes(), attr);
  EXPECT_TRUE(*e->GetTimeInterval() == iv);
  EXPECT_NE(e->GetTimeInterval()->Begin(), iv.Begin());
}

}  // namespace
