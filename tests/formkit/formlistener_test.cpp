// The page protocol of the side-bar pages: who is told of a change, when and
// how often.
#include "formkit/helpers/formlistener.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CountingPage : public TFormSideBarBase {
 public:
  explicit CountingPage(ManagedFlag& flag) : listener(this, "Filter", flag) {}
  void SomethingChanged() override { ++refreshes; }
  FormFlagListener listener;
  int refreshes = 0;
};

}  // namespace

TEST(FormListener, NoticesReachEveryOtherPageOnce) {
  ManagedFlag flag("filter");
  CountingPage a(flag), b(flag), c(flag);

  // A page's own change is not reported back to it.
  a.listener.SetFlag();
  EXPECT_EQ(a.refreshes, 0);
  EXPECT_EQ(b.refreshes, 1);
  EXPECT_EQ(c.refreshes, 1);

  // A change announced by the shared state reaches every page.
  flag.Set(nullptr);
  EXPECT_EQ(a.refreshes, 1);
  EXPECT_EQ(b.refreshes, 2);

  // Held notices are delivered once when the pause ends.
  {
    PauseManagedFlag pause(flag, nullptr);
    flag.Set(nullptr);
    flag.Set(nullptr);
    EXPECT_EQ(b.refreshes, 2);
  }
  EXPECT_EQ(b.refreshes, 3);

  // A disabled page misses the notice and does not get it later.
  c.listener.SetEnable(false);
  flag.Set(nullptr);
  c.listener.SetEnable(true);
  EXPECT_EQ(c.refreshes, 3);
  EXPECT_EQ(b.refreshes, 4);
}

TEST(FormListener, FreedPageIsNotCalled) {
  ManagedFlag flag("events");
  CountingPage kept(flag);
  auto freed = std::make_unique<CountingPage>(flag);
  freed.reset();
  flag.Set(nullptr);
  EXPECT_EQ(kept.refreshes, 1);

  // A listener without a flag is never notified and raising it is harmless.
  CountingPage* page = &kept;
  FormFlagListener loose(page, "none", nullptr);
  loose.SetFlag();
  EXPECT_EQ(kept.refreshes, 1);

  // An assigned listener takes the other's flag and page.
  FormFlagListener moved(page, "x", nullptr);
  moved = kept.listener;
  EXPECT_EQ(moved.GetPage(), page);
  EXPECT_EQ(moved.GetManagedFlag(), &flag);
}

TEST(FormListener, PagesKeepTheirShape) {
  ManagedFlag flag;
  CountingPage page(flag);
  EXPECT_EQ(page.objectName(), "FormSideBarBase");
  TFormListener plain;
  EXPECT_EQ(plain.objectName(), "FormListener");
  // The hooks of the base do nothing and can be called in any order.
  page.Populate();
  page.ExtraChanged();
  page.UpdateSensorControls();
  page.RefreshFromProcessor();
  EXPECT_EQ(page.refreshes, 0);
}
