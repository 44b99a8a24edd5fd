/*
 * Checks how dialogs and property pages get their texts from a module's message table, how the
 * input dialog hands its text back, and how the pane splitter guards its reference window. A
 * dialog reads the section named after its own class when it is set up by show() or Create(); its
 * constructor can only use the "PDialog" section. Controls are found by the identifier given to
 * them with SetItemId, so that must happen before a text is set. The table tests run in a
 * temporary program folder and write the tables they need there.
 */
#include "widgets/widgetextras/pdialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

#include "widgetextras/program_folder.h"
#include "widgets/widgetextras/inputdialog.h"
#include "widgets/widgetextras/panesplitter.h"
#include "widgets/widgetextras/pmodule.h"

// Dialogs of the kind the window layer builds: controls made in code, each
// with its identifier, texts set at set-up.
class BitmapDlg : public PDialog {
 public:
  explicit BitmapDlg(PModule* module) : PDialog(static_cast<QWidget*>(nullptr), 1500, module) {
    // The "template" texts are placeholders: a test that still finds one knows that no look-up
    // replaced it.
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("template label", this);
    widgetextras::SetItemId(label, 101);
    auto* check = new QCheckBox("template check", this);
    widgetextras::SetItemId(check, 102);
    layout->addWidget(label);
    layout->addWidget(check);
    // Runs after the PDialog constructor, so it overwrites the caption taken from the "PDialog"
    // section.
    setWindowTitle("template title");
  }
  // By set-up time the object has its full class, so the look-ups can use the derived class's
  // section. During the base constructor it is still only a PDialog.
  void SetupWindow() override {
    PDialog::SetupWindow();
    SetDlgItemMsg("IDC_DEPTH", 101);
    SetDlgItemMsg("IDC_COPY", 102);
  }
};

// Adds nothing but a class name, which is enough to give it a section of its own.
class OptionsDlg : public BitmapDlg {
 public:
  using BitmapDlg::BitmapDlg;
};

class GridPage : public PPropertyPage {
 public:
  // The page adds itself to the sheet under the title "Grid"; the sheet then owns it, so the test
  // creates it with new and never deletes it.
  GridPage(QTabWidget* sheet, PModule* module) : PPropertyPage(sheet, 1600, "Grid", 0, module) {
    auto* label = new QLabel("page label", this);
    widgetextras::SetItemId(label, 310);
  }
};

namespace {

using DialogTest = qextest::ProgramFolderTest;

QString ItemText(const QWidget* dialog, int id) {
  return widgetextras::ItemText(widgetextras::FindItem(dialog, id));
}

TEST_F(DialogTest, DialogTakesCaptionAndItemTextsFromItsOwnSection) {
  WriteTable("Viewer",
             "[PDialog]\nCaption=Made\n"
             "[BitmapDlg]\nCaption=Bitmap Options\nIDC_DEPTH=Colour depth\nIDC_COPY=Copy to clipboard\n"
             "[OptionsDlg]\nCaption=Options\nIDC_DEPTH=Depth\n");
  PModule module("Viewer");

  // Whichever opens first, each reads its own section.
  OptionsDlg options(&module);
  EXPECT_EQ(options.windowTitle(),
            "template title");  // the constructor's look-up is "PDialog"'s, then replaced
  options.show();
  EXPECT_EQ(options.windowTitle(), "Options");
  EXPECT_EQ(ItemText(&options, 101), "Depth");
  // There is no fallback to the base class: [BitmapDlg] has a text for IDC_COPY, but [OptionsDlg]
  // has none, so the key itself appears.
  EXPECT_EQ(ItemText(&options, 102), "IDC_COPY");  // missing: the key
  options.close();

  BitmapDlg bitmap(&module);
  bitmap.show();
  EXPECT_EQ(bitmap.windowTitle(), "Bitmap Options");
  EXPECT_EQ(ItemText(&bitmap, 101), "Colour depth");
  EXPECT_EQ(ItemText(&bitmap, 102), "Copy to clipboard");
  EXPECT_EQ(bitmap.Section(), "BitmapDlg");
  bitmap.close();
}

TEST_F(DialogTest, ConstructorLooksUpThePDialogSection) {
  WriteTable("Viewer", "[PDialog]\nCaption=Made\n");
  PModule module("Viewer");
  // Neither Create() nor show() is called, so the title can only come from the constructor.
  PDialog plain(static_cast<QWidget*>(nullptr), 1, &module);
  EXPECT_EQ(plain.windowTitle(), "Made");
  // A section without "Caption" gives the title "Caption".
  OptionsDlg options(&module);
  options.Create();
  EXPECT_EQ(options.windowTitle(), "Caption");
}

TEST_F(DialogTest, WithoutModuleTheTextsStay) {
  BitmapDlg dialog(nullptr);
  dialog.Create();
  // SetupWindow has already tried this text; the direct call shows that without a module
  // SetDlgItemMsg leaves the label as it is, and does not put the key there.
  dialog.SetDlgItemMsg("IDC_DEPTH", 101);
  EXPECT_EQ(dialog.windowTitle(), "template title");
  EXPECT_EQ(ItemText(&dialog, 101), "template label");
  EXPECT_EQ(ItemText(&dialog, 102), "template check");
}

TEST_F(DialogTest, PropertyPageTextsByIdentifier) {
  QTabWidget sheet;
  PModule module("Viewer");
  auto* page = new GridPage(&sheet, &module);
  EXPECT_EQ(sheet.tabText(0), "Grid");
  // With a number alone, the identifier is also the key, and as no table exists yet the label
  // shows "310".
  page->SetDlgItemMsg(310);
  EXPECT_EQ(ItemText(page, 310), "310");
  // Written after the first look-up, so the next call finds the text only if a missing table is
  // not remembered.
  WriteTable("Viewer", "[GridPage]\n310=Rows and columns\nTitle=Grid size\n");
  page->SetDlgItemMsg(310);
  EXPECT_EQ(ItemText(page, 310), "Rows and columns");
  // This form separates the key from the control, so one label can take a text stored under
  // another name.
  page->SetDlgItemMsg("Title", 310);
  EXPECT_EQ(ItemText(page, 310), "Grid size");
}

TEST(InputDialog, TextGoesBackIntoTheBufferCutToItsSize) {
  char buffer[8] = "abc";
  TOWLNextInputDialog dialog(static_cast<QWidget*>(nullptr), "Name", "Montage name:", buffer, sizeof buffer);
  // No module is passed, so the dialog falls back to the library's own.
  EXPECT_EQ(dialog.GetModule(), WidgetExtrasModule());
  EXPECT_EQ(dialog.Edit()->text(), "abc");
  EXPECT_EQ(dialog.Prompt()->text(), "Montage name:");
  // Seven bytes fit; "ä" (two bytes) would be split at the seventh and is left out.
  dialog.Edit()->setText(QString::fromUtf8("abcdefä"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_STREQ(buffer, "abcdef");
}

TEST(InputDialog, ValidatorKeepsTheDialogOpen) {
  char buffer[16] = "";
  // Declared before the dialog, so that it outlives the dialog that uses it.
  QIntValidator digits(0, 99);
  TOWLNextInputDialog dialog(static_cast<QWidget*>(nullptr), "Count", "Count:", buffer, sizeof buffer,
                             nullptr, &digits);
  dialog.show();
  // QIntValidator rates empty text as intermediate, not acceptable, so accept() must leave the
  // dialog open.
  dialog.Edit()->setText("");
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  dialog.Edit()->setText("42");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_STREQ(buffer, "42");
}

// A pane that refuses to close, as a data window does until the program allows it.
class StubbornPane : public QWidget {
 public:
  // Starts false, so the pane refuses to close until the test allows it.
  bool closable = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (closable)
      event->accept();
    else
      event->ignore();
  }
};

TEST(PaneSplitter, HoldsTheReferenceFirstAndAddsPanesBesideIt) {
  QMdiArea area;
  auto* reference = new StubbornPane;
  auto* splitter = new TMyPaneSplitter(nullptr, reference);
  QMdiSubWindow* host = area.addSubWindow(splitter);
  area.resize(800, 600);
  area.show();
  // Gives the splitter a real width, which the share of the new pane is measured against.
  host->resize(600, 400);
  splitter->Create();
  ASSERT_EQ(splitter->count(), 1);
  EXPECT_EQ(splitter->widget(0), reference);

  auto* right = new QWidget;
  // psVertical names the direction of the dividing bar, so the panes lie side by side and Qt calls
  // that horizontal. The 0.25 is the new pane's share: about 150 of 600 pixels.
  ASSERT_TRUE(splitter->AddPane(right, TMyPaneSplitter::psVertical, 0.25));
  EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
  EXPECT_EQ(splitter->widget(1), right);
  const QList<int> sizes = splitter->sizes();
  // The tolerance absorbs whole-pixel rounding in the sizes.
  EXPECT_NEAR(static_cast<double>(sizes[1]) / (sizes[0] + sizes[1]), 0.25, 0.05);

  // Splitting the other way nests the reference with the new pane.
  auto* below = new QWidget;
  ASSERT_TRUE(splitter->AddPane(below, TMyPaneSplitter::psHorizontal, 0.5));
  // Still two: the nested splitter took the reference's place beside the right pane. The new pane
  // is therefore not a direct child, hence isAncestorOf below.
  EXPECT_EQ(splitter->count(), 2);
  EXPECT_TRUE(splitter->isAncestorOf(below));
  EXPECT_FALSE(splitter->AddPane(nullptr, TMyPaneSplitter::psVertical, 0.5));

  // The user cannot close the host: no close button, the Close item greyed, and
  // closing is refused while the reference window refuses.
  EXPECT_FALSE(host->windowFlags() & Qt::WindowCloseButtonHint);
  // Counted because the loop alone would also pass if the menu had no Close item.
  int closeItems = 0;
  for (QAction* action : host->systemMenu()->actions()) {
    if (action->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close)) {
      ++closeItems;
      EXPECT_FALSE(action->isEnabled());
    }
  }
  EXPECT_EQ(closeItems, 1);
  // The reference still has closable set to false, and its refusal must travel up to the host.
  EXPECT_FALSE(host->close());
  reference->closable = true;

  splitter->Remove(nullptr);  // only the focus moves
  EXPECT_TRUE(splitter->isAncestorOf(right));
  // QPointer turns null when its object is destroyed. No events run before the check, so Remove
  // must delete the pane at once, not later.
  QPointer<QWidget> gone = right;
  splitter->Remove(right);
  EXPECT_TRUE(gone.isNull());
  splitter->Remove(reference);  // the reference window stays
  // The reference may sit directly in the splitter or inside a nested one. A widget does not count
  // as its own ancestor, so both cases are tested.
  EXPECT_EQ(splitter->widget(0)->isAncestorOf(reference) || splitter->widget(0) == reference, true);
}

}  // namespace
