#pragma once
// The road to the average viewer in the workbench: File > "ERP Mode Open"
// with the file dialog, averaging macros saved where the Average Manager
// lists them, and the manager answered as a user answers it.

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../rawviewer/workbench_fixture.h"
#include "plotpanes/traxep.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "syscore/filepath.h"
#include "tracecore/averaging.h"
#include "viewers/average/building/averagebuild.h"
#include "viewers/average/building/formmacro.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/average/window/traccep.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"

namespace erptest {

inline QAction* ErpOpenItem(rawtest::Workbench& wb) {
  QMenu* file = wb.frame()->GetMenu()->actions().at(0)->menu();
  for (QAction* action : file->actions())
    if (action->text().remove('&') == QStringLiteral("ERP Mode Open")) return action;
  return nullptr;
}

// File > "ERP Mode Open" on the path, the dialog's filter the one of the
// file's extension. False when the item is missing.
inline bool OpenErp(rawtest::Workbench& wb, std::string const& path) {
  return rawtest::OpenThroughItem(ErpOpenItem(wb), path);
}

// The recording of ../shared/data copied into a folder of its own.
inline std::string CopyRecording(std::string const& dir) {
  namespace fs = std::filesystem;
  const std::string src = rawtest::SharedFile("brainvision/");
  for (char const* name : {"test.vhdr", "test.vmrk", "test.eeg"})
    fs::copy_file(src + name, dir + "/" + name, fs::copy_options::overwrite_existing);
  return dir + "/test.vhdr";
}

// An average a user asks for: -100 ms for 500 ms on the trigger, no artifact
// rejection, baseline -100..0 ms, saved under the name in the macro folder
// the Average Manager lists.
// `more` changes the macro before it is saved.
inline void SaveMacro(std::string const& name, std::string const& trigger,
                      std::function<void(ErpMacroType&)> const& more = {}) {
  ErpMacroType macro;
  macro.m_Name = name;
  macro.m_Triggers = {trigger};
  macro.m_PreMS = -100;
  macro.m_DurationMS = 500;
  macro.m_ArtRejectMode = 0;
  macro.m_BaselineEnable = true;
  macro.m_BaselineAllLength = false;
  macro.m_BaselineFromMS = -100;
  macro.m_BaselineToMS = 0;
  if (more) more(macro);
  std::string folder = QexAppFolder("MACRO").GetFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::filesystem::create_directories(folder);
  ASSERT_EQ(macro.SaveAs((folder + name + ".max").c_str()), 0);
}

// The macro of SaveMacro with one measure: the amplitude at Cz, 100 ms after the
// trigger within 50 ms.
inline void SaveMacroMeasuringCz(std::string const& name, std::string const& trigger) {
  SaveMacro(name, trigger, [](ErpMacroType& macro) {
    auto m = std::make_unique<ErpMeasMacro>("");
    m->SetSensP({"Cz"});
    m->SetMeasMode(0);
    m->SetMeasType(ErpMeas::Amplitude);
    m->Peak1().SetTime(100);
    m->Peak1().SetRange(50);
    macro.m_Measures.push_back(std::move(m));
  });
}

inline void ChooseMacros(std::initializer_list<char const*> names, int choice,
                         std::function<void(TFormMacro*)> const& seen = {});
inline TracceEP* TraceWindow();

// The recording opened through File > "ERP Mode Open" in a desktop-sized
// frame and averaged by the macro of SaveMacro named `macro` on `trigger`,
// chosen in the Average Manager with "Automatic"; the average window, or null.
inline TracceEP* OpenAveraged(rawtest::Workbench& wb, std::string const& path, std::string const& macro,
                              std::string const& trigger) {
  wb.frame()->resize(1400, 1000);
  SaveMacro(macro, trigger);
  qextest::InteractiveScope interactive;
  ChooseMacros({macro.c_str()}, averageviewer::ChoiceAutomatic);
  return OpenErp(wb, path) ? TraceWindow() : nullptr;
}

// A copy of the shared BrainVision recording opened through File > "ERP Mode
// Open" in a desktop-sized frame, averaged on S255 by the macro of
// SaveMacroMeasuringCz with "Automatic"; the average window, or null.
inline TracceEP* OpenS255MeasuringCz(rawtest::Workbench& wb, std::string const& path) {
  wb.frame()->resize(1400, 1000);
  SaveMacroMeasuringCz("S255", "S255");
  qextest::InteractiveScope interactive;
  ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
  return OpenErp(wb, path) ? TraceWindow() : nullptr;
}

// Chooses the named macros in the Average Manager once it shows, with the
// button of `choice`; `seen` looks at the manager (and the workbench behind
// it) first.
inline void ChooseMacros(std::initializer_list<char const*> names, int choice,
                         std::function<void(TFormMacro*)> const& seen) {
  QStringList wanted;
  for (char const* n : names) wanted << QString::fromUtf8(n);
  qextest::AnswerLater<TFormMacro>([wanted, choice, seen](TFormMacro* form) {
    if (seen) seen(form);
    for (int i = 0; i < form->ListBoxMacro->count(); ++i)
      form->ListBoxMacro->item(i)->setSelected(wanted.contains(form->ListBoxMacro->item(i)->text()));
    (choice == averageviewer::ChoiceAutomatic ? form->BtnAutoAverage : form->BtnManualAverage)->click();
  });
}

// The average trace window of the open recording, or null.
inline TracceEP* TraceWindow() {
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    if (auto* w = dynamic_cast<TracceEP*>(*it)) return w;
  return nullptr;
}

// The "ERP" page brought forward in the side bar.
inline void ShowErpPage(TracceEP* window) {
  QTabWidget* tabs = window->GetSideBar()->pgSideBar;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i) == window->GetErpPage() || tabs->widget(i)->isAncestorOf(window->GetErpPage()))
      tabs->setCurrentIndex(i);
  QApplication::processEvents();
}

// The window drawn as it would be on screen, after what was posted to it.
inline void Settle(TracceEP* window) {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    window->grab();
  }
}

// A command of the window's menu, as a user picks it.
inline void Pick(TracceEP* window, int id) {
  QAction* action = widgetextras::FindCommand(window->GetChildMenu(), id);
  ASSERT_TRUE(action && action->isEnabled()) << id;
  action->trigger();
  Settle(window);
}

// The item of a toolbar box chosen from its list dropped down (F4) with the
// arrow keys and Return, the box given the focus as a click gives it.
inline void ChooseInBox(QComboBox* box, int item) {
  box->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), box);
  qextest::PressAtFocus(Qt::Key_F4);
  for (int i = box->currentIndex(); i < item; ++i) qextest::PressAtFocus(Qt::Key_Down);
  for (int i = box->currentIndex(); i > item; --i) qextest::PressAtFocus(Qt::Key_Up);
  qextest::PressAtFocus(Qt::Key_Return);
}

// A click on the row of the named average in a list of the "ERP" page.
inline void ClickRow(QTreeWidget* list, QString const& name) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->text(0) != name) continue;
    list->scrollToItem(item);
    const QRect r = list->visualItemRect(item);
    ASSERT_TRUE(r.isValid()) << name.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    return;
  }
  FAIL() << "no row " << name.toStdString();
}

// The box a region's plot is drawn in.
inline QRect Drawn(MyRect const& region, int permille) {
  const MyRect box(region.m_cx, region.m_cy, region.m_width * permille / 1000,
                   region.m_height * permille / 1000);
  return QRect(QPoint(box.GetLeft(), box.GetTop()), QPoint(box.GetRight(), box.GetBottom()));
}

// Every text of the boxes lies inside one box and clear of every other
// text; the number of boxes that show `names` of theirs.
template <class Key, class Name>
int CheckTexts(TraxEP const* trax, std::map<Key, MyRect> const& regions, int permille, Name name) {
  auto const& texts = trax->GetBoxTexts();
  std::vector<QRect> boxes;
  for (auto const& [key, region] : regions) boxes.push_back(Drawn(region, permille));
  for (size_t i = 0; i < texts.size(); ++i) {
    const QRect& r = texts[i].rect;
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&r](QRect const& b) { return b.contains(r); }))
        << texts[i].text.toStdString() << " outside its box";
    for (size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(r.intersects(texts[j].rect))
          << texts[i].text.toStdString() << " over " << texts[j].text.toStdString();
  }
  int named = 0;
  for (auto const& [key, region] : regions) {
    const QRect box = Drawn(region, permille);
    const QString wanted = QString::fromStdString(name(key));
    named += std::any_of(texts.begin(), texts.end(),
                         [&](TraxEP::BoxText const& t) { return t.text == wanted && box.contains(t.rect); });
  }
  return named;
}

}  // namespace erptest
