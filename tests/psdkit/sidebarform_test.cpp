// The side-bar container: tabs in the order pages are added, captioned with
// the pages' titles, and pages that go with their tab.
#include "psdkit/sidebarform.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTabWidget>

#include "formkit/helpers/formlistener.h"

namespace {
TFormListener* Page(char const* title) {
  auto* page = new TFormListener;
  page->setWindowTitle(QString::fromUtf8(title));
  return page;
}
}  // namespace

TEST(SideBarForm, PagesComeAndGoWithTheirTabs) {
  QPointer<TFormListener> never = Page("never added");
  QPointer<TFormListener> first, second;
  {
    TSideBarFormBase bar;
    EXPECT_EQ(bar.GetPageCount(), 0);
    first = Page("t-test");
    second = Page("BCI");
    bar.AddPage(first);
    bar.AddPage(second);
    ASSERT_EQ(bar.GetPageCount(), 2);
    EXPECT_EQ(bar.pgSideBar->tabText(0), "t-test");
    EXPECT_EQ(bar.pgSideBar->tabText(1), "BCI");
    // The last page added is the current one.
    EXPECT_EQ(bar.pgSideBar->currentIndex(), 1);

    // A page that is on no tab is left alone.
    bar.RemovePage(never);
    bar.RemovePage(nullptr);
    EXPECT_EQ(bar.GetPageCount(), 2);
    EXPECT_FALSE(never.isNull());

    bar.RemovePage(first);
    EXPECT_EQ(bar.GetPageCount(), 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(bar.pgSideBar->tabText(0), "BCI");
  }
  // Pages still on the side bar go with it.
  EXPECT_TRUE(second.isNull());
  delete never.data();
}
