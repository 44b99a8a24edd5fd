// The auto-load list: which montage files are ticked, and what OK stores.
#include "formkit/montages/montageautoload.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "formkit/montages/montagefile.h"
#include "montage_fixture.h"
#include "support/test_support.h"
#include "syscore/user.h"

namespace {

struct Fixture {
  Fixture() : user(qextest::MakeTempDir("user").c_str(), "", 0) {
    // The files hold no montage name, so the rows A, B and C can only come from the file names.
    // The text file checks that other extensions are passed over.
    for (char const* name : {"A", "B", "C"})
      qextest::WriteFile(formkit::MontageFolder() + name + ".mnt", "<DOC/>");
    qextest::WriteFile(formkit::MontageFolder() + "notes.txt", "");
  }
  // Writes Count and then Item_0 upwards. Entries from an earlier, longer list are not removed, so
  // Count alone decides how many are valid.
  void List(std::vector<char const*> names) {
    user.PutInt("MontageAutoLoad", "Count", static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
      user.PutString("MontageAutoLoad", ("Item_" + std::to_string(i)).c_str(), names[i]);
  }
  std::vector<std::string> Ticked(TFormMontageAutoLoad const& form) const {
    std::vector<std::string> out;
    // Goes through the rows from the top, so the result is in display order and not in the order
    // of the stored list.
    for (int i = 0; i < form.lvMontages->topLevelItemCount(); ++i)
      if (form.lvMontages->topLevelItem(i)->checkState(0) == Qt::Checked)
        out.push_back(form.lvMontages->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  std::string Item(int i) const {
    char buffer[128] = "";
    user.GetString("MontageAutoLoad", ("Item_" + std::to_string(i)).c_str(), buffer, sizeof buffer, "");
    return buffer;
  }
  UserType user;
};

TEST(MontageAutoLoadForm, TicksTheListedFilesByExactName) {
  struct Case {
    std::vector<char const*> listed;
    std::vector<std::string> ticked;
  };
  // "a" and "b" tick nothing because case matters, and "Gone" has no file and so neither gets a
  // row nor disturbs the tick on C.
  for (Case const& c : {Case{{"A", "B"}, {"A", "B"}}, Case{{"a", "b"}, {}}, Case{{"C", "Gone"}, {"C"}}}) {
    Fixture f;
    f.List(c.listed);
    TFormMontageAutoLoad form(nullptr, &f.user);
    EXPECT_EQ(form.lvMontages->topLevelItemCount(), 3);  // .mnt files only
    EXPECT_EQ(f.Ticked(form), c.ticked) << c.listed.front();
    if (c.ticked.size() == 2) {
      form.show();
      montagetest::Shot(form, "montage_autoload");
    }
  }
}

TEST(MontageAutoLoadForm, OkStoresTheTickedNamesAndCancelNothing) {
  Fixture f;
  f.List({"A", "B"});
  {
    TFormMontageAutoLoad form(nullptr, &f.user);
    // Row 2 is C. Had Cancel stored the tick, Count would be 3 afterwards.
    form.lvMontages->topLevelItem(2)->setCheckState(0, Qt::Checked);
    form.BitBtnCancel->click();
  }
  EXPECT_EQ(f.user.GetInt("MontageAutoLoad", "Count", -1), 2);
  {
    TFormMontageAutoLoad form(nullptr, &f.user);
    // Going from A, B to B, C leaves Count at 2, so the entries are read as well: B moves from
    // Item_1 to Item_0 and C takes Item_1.
    form.lvMontages->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    form.lvMontages->topLevelItem(2)->setCheckState(0, Qt::Checked);
    form.BitBtnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(f.user.GetInt("MontageAutoLoad", "Count", -1), 2);
  EXPECT_EQ(f.Item(0), "B");
  EXPECT_EQ(f.Item(1), "C");
  {
    TFormMontageAutoLoad form(nullptr, &f.user);
    // With nothing ticked OK stores a Count of 0, which is how the list is emptied.
    for (int i = 0; i < 3; ++i) form.lvMontages->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    form.BitBtnOK->click();
  }
  EXPECT_EQ(f.user.GetInt("MontageAutoLoad", "Count", -1), 0);
  EXPECT_EQ(f.Item(0), "B");  // older entries stay, past Count
}

}  // namespace
