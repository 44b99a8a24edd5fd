// The tip of the day: tips in turn, the next one remembered in an XML store.
#include "widgets/widgetextras/tipofday.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/user.h"

namespace {

// Gives each test its own directory with a two-tip file and the path of a settings file that is
// not created here. In a tip, the two bytes C2 A7, the UTF-8 section sign, part the heading from
// the body.
struct TipFiles {
  TipFiles() {
    const std::string dir = qextest::MakeTempDir("tips");
    tips = dir + "Tips.ini";
    settings = dir + "Settings.xml";
    // The literal is split after \xA7 because a hex escape takes in all hex digits that follow,
    // and the C of "Choose" is one.
    qextest::WriteFile(tips,
                       "[Tips]\n0=Montages\xC2\xA7"
                       "Choose a montage from the list on the toolbar.\n"
                       "1=Filters\xC2\xA7Switch the filters on and off with F.\n");
  }
  std::string tips;
  std::string settings;
};

void CloseTips() {
  // topLevelWidgets returns a list by value, so deleting widgets during the loop does not disturb
  // the iteration.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<TTipOfTheDayDialog*>(w)) delete w;
}

// Returns null when no tip dialog exists, and fails the running test when there is more than one.
TTipOfTheDayDialog* OpenTips() {
  TTipOfTheDayDialog* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<TTipOfTheDayDialog*>(w)) {
      EXPECT_EQ(found, nullptr) << "two tip dialogs";
      found = d;
    }
  return found;
}

TEST(TipOfTheDay, ShowsTheStoredTipStoresTheNextAndWrapsAround) {
  TipFiles files;
  {
    // The inner block ends this store's life before ShowTips opens the same file by its path. The
    // directory keeps its trailing slash, and the name is given without ".xml".
    UserType store(nullptr, "", 0);
    const std::string dir = files.settings.substr(0, files.settings.rfind('/') + 1);
    store.SetCFG(dir.c_str(), "Settings", 0);
    store.PutInt("TipOfTheDay", "Pos", 1);
    ASSERT_TRUE(store.Save());
  }
  ShowTips(nullptr, files.tips.c_str(), files.settings.c_str());
  // The second call must neither open another dialog nor move on. Had it advanced, the missing tip
  // 2 would have wrapped to "Montages" with 1 stored, instead of "Filters" with 2.
  ShowTips(nullptr, files.tips.c_str(), files.settings.c_str());
  TTipOfTheDayDialog* dialog = OpenTips();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Heading().toStdString(), "Filters");
  EXPECT_EQ(dialog->Body().toStdString(), "Switch the filters on and off with F.");
  qextest::SaveShot(dialog, "tip-of-the-day");
  // Reads the file afresh on each call, so it sees what was really saved. The 5 skips the length
  // of Pos=", and a missing attribute gives an empty string.
  auto pos = [&files] {
    const std::string xml = qextest::ReadFile(files.settings);
    const size_t at = xml.find("Pos=\"");
    return at == std::string::npos ? std::string() : xml.substr(at + 5, xml.find('"', at + 5) - at - 5);
  };
  EXPECT_EQ(pos(), "2");
  // The store stays XML: no ini text is written into it.
  EXPECT_EQ(qextest::ReadFile(files.settings).find("[TipOfTheDay]"), std::string::npos);

  // Tip 2 is missing: the first tip again, and 1 stored.
  dynamic_cast<QPushButton*>(widgetextras::FindItem(dialog, TTipOfTheDayDialog::kNextTip))->click();
  EXPECT_EQ(dialog->Heading().toStdString(), "Montages");
  EXPECT_EQ(pos(), "1");

  // The start-up choice is stored at once.
  dynamic_cast<QCheckBox*>(widgetextras::FindItem(dialog, TTipOfTheDayDialog::kStartup))->click();
  EXPECT_NE(qextest::ReadFile(files.settings).find("Startup=\"1\""), std::string::npos);
  CloseTips();
}

TEST(TipOfTheDay, HeadingsNegativePositionsAndTheCallersStore) {
  // Here the caller passes its own store, so positions are read back from that object and not from
  // a file.
  TipFiles files;
  // A separator past the first 50 characters: the library's heading, the whole tip.
  const std::string longHead(60, 'x');
  // The separator stands at index 60, beyond the limit of 50, so the tip is not split and the body
  // keeps the separator. The literal is broken before "body" because b is a hex digit.
  qextest::WriteFile(files.tips, "[Tips]\n0=" + longHead +
                                     "\xC2\xA7"
                                     "body\nSeparator=#\n1=A#B\n");
  UserType store(nullptr, "", 0);
  store.PutInt("TipOfTheDay", "Pos", -3);
  ShowTips(nullptr, files.tips.c_str(), store);
  TTipOfTheDayDialog* dialog = OpenTips();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Heading().toStdString(), "Did you know...");
  EXPECT_EQ(dialog->Body().toStdString(), longHead +
                                              "\xC2\xA7"
                                              "body");
  // A negative position shows tip 0, yet the stored value still just goes up by one: -3 becomes
  // -2.
  EXPECT_EQ(store.GetInt("TipOfTheDay", "Pos", 0), -2);
  // The position is now -2, still below tip 1, and the heading stays the same.
  dynamic_cast<QPushButton*>(widgetextras::FindItem(dialog, TTipOfTheDayDialog::kNextTip))->click();
  EXPECT_EQ(dialog->Heading().toStdString(), "Did you know...");
  // The old dialog has to go first, since OpenTips below expects to find just one.
  CloseTips();

  // A tips file without tip 0 leaves the texts empty and stores nothing.
  qextest::WriteFile(files.tips, "[Tips]\n5=x\n");
  UserType empty(nullptr, "", 0);
  empty.SetCFG(qextest::MakeTempDir("other").c_str(), "Other", 0);
  ShowTips(nullptr, files.tips.c_str(), empty);
  dialog = OpenTips();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->Body().isEmpty());
  // Getting the default 99 back shows that no position was written.
  EXPECT_EQ(empty.GetInt("TipOfTheDay", "Pos", 99), 99);
  CloseTips();
}

}  // namespace
