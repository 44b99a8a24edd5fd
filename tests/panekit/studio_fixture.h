/*
 * SetUp moves the program folder to a temporary one, writes the message table there, diverts
 * message boxes into a list and only then runs Init on the registry. A test that needs windows
 * calls MakeFrame first and OpenChild after it, because each data window is hosted in the frame's
 * client. The frame, the client and the data windows can write to one shared log, which shows the
 * order in which notices reach them. TearDown empties the registry before the frame goes, then
 * restores the sink and the program folder.
 */
#pragma once
// A workbench in miniature for the window tests: a program folder with the
// viewer's message table, a registry set up as the workbench sets it up, a
// main frame with menu bar, main toolbar and status bar, and a data window
// class that draws traces.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QStatusBar>
#include <QStyle>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/toolbar.h"

namespace qextest {

constexpr int kMainMenu = 100;
// The menus and the main toolbar each make their own action for these ids, so one id stands for
// the same command in both places.
constexpr int kCmdOpen = 17001;
constexpr int kCmdPrint = 17002;
constexpr int kCmdPreview = 17003;
constexpr int kCmdHelp = 17100;

// A data window showing a few traces; it can be told to fail while drawing.
class TracesChild : public TheChild {
 public:
  // The number selects the window's command, menu and bitmap ids through ChildResInfo. The name is
  // also its section in the message table: "Traces" gets the caption "EEG Traces".
  TracesChild(GlobalWindow& gw, PModule* module, int number = 0, const char* name = "Traces")
      : TheChild(gw, name, module, ChildResInfo(number)) {}
  // When not empty, Draw throws a std::runtime_error with this text. It is tested first, so it
  // wins over failOther.
  std::string failWith;
  // Makes Draw throw an int, which a handler for std::exception does not catch.
  bool failOther = false;
  std::vector<std::pair<int, int>> notices;
  // Borrowed from the test, which must keep it alive; null turns logging off. Giving the same
  // vector to the frame and the client records their relative order.
  std::vector<std::string>* log = nullptr;

  void CreateGadgets() override {
    // The ids 9300 and 9301 are those of the Zoom commands in the menu that BuildModule makes for
    // window 0.
    auto zoomIn = std::make_unique<PButtonGadget>(GetModule(), 0, 9300, PButtonGadget::Command);
    zoomIn->setText("Zoom in");
    auto zoomOut = std::make_unique<PButtonGadget>(GetModule(), 0, 9301, PButtonGadget::Command);
    zoomOut->setText("Zoom out");
    m_Gadgets2[0] = std::move(zoomIn);
    m_Gadgets2[1] = std::move(zoomOut);
    m_Gadgets3[0] =
        std::make_unique<PTextGadget>(9310, PTextGadget::Recessed, PTextGadget::Left, 12, "10 s/page");
  }
  bool EvNotifyEvent(int code, int value) override {
    // Recorded before the base class acts, so anything logged during its handling comes later in
    // the list.
    notices.emplace_back(code, value);
    if (log) log->push_back(GetName());
    return TheChild::EvNotifyEvent(code, value);
  }
  void Draw(QPainter& dc, bool, QRect& rect) override {
    if (!failWith.empty()) throw std::runtime_error(failWith);
    if (failOther) throw 42;
    const char* names[] = {"Fp1", "Fp2", "C3", "C4", "O1", "O2"};
    const int rows = 6;
    const int labelWidth = 48;
    // At least 1, because a rectangle less than six pixels high would give 0 and put every row on
    // the same line.
    const int rowHeight = std::max(1, rect.height() / rows);
    dc.setPen(QColor(230, 230, 230));
    for (int x = labelWidth; x < rect.width(); x += 50) dc.drawLine(x, 0, x, rect.height());
    for (int r = 0; r < rows; ++r) {
      // The middle of the row: with a height of 420 each row is 70 high, and row 1 has its base at
      // 70 + 35 = 105.
      const int base = r * rowHeight + rowHeight / 2;
      dc.setPen(GetFontColor());
      dc.drawText(QRect(4, base - 10, labelWidth - 8, 20), Qt::AlignVCenter | Qt::AlignLeft, names[r]);
      // The frame picture test counts pixels of exactly this colour, so the two have to change
      // together.
      dc.setPen(QPen(QColor(20, 60, 160), 1));
      QPoint last(labelWidth, base);
      for (int x = labelWidth; x < rect.width(); x += 2) {
        const double t = x * 0.05;
        // The two sines add up to at most 0.85, so the swing is at most 0.3 * 0.85 of the row
        // height: under 18 pixels for a row of 70, well inside the 35 on either side of the base.
        const int y =
            base + static_cast<int>(rowHeight * 0.3 *
                                    (std::sin(t * (1.0 + 0.3 * r)) * 0.6 + std::sin(t * 3.7 + r) * 0.25));
        dc.drawLine(last, QPoint(x, y));
        last = QPoint(x, y);
      }
    }
  }
};

// A frame that records the registry's notices.
class NoticeFrame : public TBmpMenuDecoratedMDIFrame {
 public:
  using TBmpMenuDecoratedMDIFrame::TBmpMenuDecoratedMDIFrame;
  std::vector<std::string>* log = nullptr;

 protected:
  bool event(QEvent* event) override {
    // Only the toolkit's message events are logged; paint, resize and other Qt events would drown
    // the notices. The entry is made before the base class handles the event.
    if (log && event->type() == widgetextras::MessageEvent::EventType()) log->push_back("frame");
    return TBmpMenuDecoratedMDIFrame::event(event);
  }
};

// The same recorder for the MDI client, logging as "client".
class NoticeClient : public TBmpMenuMDIClient {
 public:
  using TBmpMenuMDIClient::TBmpMenuMDIClient;
  std::vector<std::string>* log = nullptr;

 protected:
  bool event(QEvent* event) override {
    if (log && event->type() == widgetextras::MessageEvent::EventType()) log->push_back("client");
    return TBmpMenuMDIClient::event(event);
  }
};

class StudioTest : public testing::Test {
 protected:
  void SetUp() override {
    // Read before the folder is changed, since TearDown has to put this one back.
    m_savedProgram = platform::ProgramFolder();
    m_program = MakeTempDir("prog");
    platform::SetProgramFolder(m_program);
    ASSERT_TRUE(platform::MakeDirs(m_program + "Eng/"));
    // Written before the module of the same name is made. Each section serves one window or one
    // group of texts, and a test that opens a window under a new name needs a section here for its
    // caption.
    WriteFile(m_program + "Eng/Viewer.txt",
              "[Global]\nError=Error\nWarning=Warning\nName=Name\n"
              "[Traces]\nCaption=EEG Traces\nScale=&Scale\n"
              "[Map]\nCaption=Scalp Map\n"
              "[Menu]\nView=Show\n");
    // Installed before Init so that its complaints are caught as well. Returning the default
    // answer keeps a test from waiting for a user.
    m_previousSink = platform::SetBoxSink([this](const platform::BoxRequest& r) {
      boxes.push_back(r);
      return r.defaultAnswer;
    });
    module = std::make_unique<PModule>("Viewer");
    BuildModule(*module);
    // Init is given its program folder through this member, so it has to be set first.
    gw.m_AppFolder = m_program;
    gw.Init("tester", module.get());
  }
  // The registry lets go of its windows while the frame that hosts them still exists. The sink is
  // restored after the frame is gone, so a box raised while closing still lands in boxes. Without
  // MakeFrame the frame is null and the reset does nothing.
  void TearDown() override {
    gw.ClearWinAndChilds();
    frame.reset();
    platform::SetBoxSink(m_previousSink);
    platform::SetProgramFolder(m_savedProgram);
  }

  static void BuildModule(PModule& m) {
    m.AddMenu(kMainMenu, [](QMenu& bar) {
      QMenu* file = bar.addMenu("&File");
      file->addAction(widgetextras::NewCommand(file, "&Open...", kCmdOpen));
      // The command is looked up by its id, so this must come after it has been added.
      widgetextras::FindCommand(file, kCmdOpen)->setShortcut(QKeySequence("Ctrl+O"));
      file->addAction(widgetextras::NewCommand(file, "&Print...", kCmdPrint));
      widgetextras::FindCommand(file, kCmdPrint)->setShortcut(QKeySequence("Ctrl+P"));
      file->addAction(widgetextras::NewCommand(file, "Print Pre&view", kCmdPreview));
      file->addSeparator();
      file->addAction(widgetextras::NewCommand(file, "E&xit", 17009));
      QMenu* window = bar.addMenu("&Window");
      window->addAction(widgetextras::NewCommand(window, "&Cascade", 17200));
      window->addAction(widgetextras::NewCommand(window, "Tile &Horizontal", 17201));
      // Takes its id from ChildResInfo(0), the same source as the menu and bitmap of the window
      // that OpenChild(0) makes.
      window->addAction(widgetextras::NewCommand(window, "Traces", ChildResInfo(0).m_CommandId));
      QMenu* help = bar.addMenu("&Help");
      help->addAction(widgetextras::NewCommand(help, "&Index", kCmdHelp));
    });
    // The data window's menu, with one submenu whose title is localised.
    m.AddMenu(ChildResInfo(0).m_MenuId, [](QMenu& menu) {
      menu.addAction(widgetextras::NewCommand(&menu, "Zoom &in", 9300));
      menu.addAction(widgetextras::NewCommand(&menu, "Zoom &out", 9301));
      menu.addSeparator();
      QMenu* scale = menu.addMenu("Scale");
      scale->addAction("x &1");
      scale->addAction("x &2");
    });
    // The data window's tool button: a small trace on a light ground.
    m.AddBitmap(ChildResInfo(0).m_BitmapId, [] {
      // A new QImage has undefined pixels, so it is cleared before anything is drawn; the alpha
      // format keeps the ground see-through.
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(20, 60, 160), 1.6));
      p.drawPolyline(QPolygonF({QPointF(1, 9), QPointF(4, 9), QPointF(6, 3), QPointF(8, 13), QPointF(10, 7),
                                QPointF(12, 9), QPointF(15, 9)}));
      return image;
    });
    // The map window's tool button: a small head.
    m.AddBitmap(ChildResInfo(1).m_BitmapId, [] {
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      QRadialGradient field(QPointF(6, 7), 8);
      field.setColorAt(0, QColor(240, 60, 40));
      field.setColorAt(0.5, QColor(70, 200, 80));
      field.setColorAt(1, QColor(50, 80, 230));
      p.setBrush(field);
      p.setPen(QPen(QColor(40, 40, 40), 1));
      p.drawEllipse(QRectF(2, 3, 12, 12));
      p.drawLine(QPointF(7, 3), QPointF(8, 1));
      p.drawLine(QPointF(8, 1), QPointF(9, 3));
      return image;
    });
  }

  // Plain pictures for the workbench's tool buttons.
  static QIcon ToolIcon(int command) {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(60, 64, 72);
    if (command == kCmdPrint || command == kCmdPreview) {
      p.setPen(QPen(ink, 1.2));
      p.setBrush(Qt::white);
      // The half-pixel offsets centre the thin pen on whole pixels, which keeps antialiased edges
      // crisp.
      p.drawRect(QRectF(6.5, 2.5, 11, 8));  // the sheet
      if (command == kCmdPrint) {
        p.setBrush(QColor(150, 156, 166));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 2, 2);  // the printer
        p.setBrush(Qt::white);
        // Drawn after the printer body so that the paper overlaps its lower edge.
        p.drawRect(QRectF(6.5, 15.5, 11, 6));
      } else {
        // This larger white page covers the sheet drawn above, leaving a single page in the
        // picture.
        p.drawRect(QRectF(4.5, 2.5, 13, 17));
        p.setPen(QPen(QColor(90, 120, 170), 1));
        for (int y = 6; y < 17; y += 3) p.drawLine(7, y, 15, y);
        p.setPen(QPen(ink, 2));
        p.setBrush(QColor(220, 235, 250, 200));
        // The lens is partly transparent, so the lines of text show through. The handle starts
        // about 4.7 from its centre, just outside the radius of 4.5.
        p.drawEllipse(QPointF(15, 14), 4.5, 4.5);
        p.drawLine(QPointF(18.3, 17.3), QPointF(22, 21));
      }
    } else {
      // Any other command gets the question mark; MakeFrame asks for it only for Help.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 110, 200));
      p.drawEllipse(QRectF(2, 2, 20, 20));
      p.setPen(Qt::white);
      QFont font;
      font.setPixelSize(16);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, "?");
    }
    // Painting has to be finished before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(image));
  }

  // The workbench's frame, as its start-up builds it.
  void MakeFrame() {
    // The client comes first because the frame's constructor takes it.
    client = new NoticeClient(module.get());
    frame = std::make_unique<NoticeFrame>("QexStudio", kMainMenu, gw.GetDPI(), client, true, module.get());
    frame->resize(1024, 700);
    frame->GetBmpMenu()->SetLeftWidth(20);
    frame->GetBmpMenu()->SetLeftString("QexStudio");
    toolbar = new PToolbar(frame.get());
    toolbar->setObjectName("MainToolbar");
    auto addTool = [&](const QIcon& icon, const char* text, int id) {
      QAction* action = widgetextras::NewCommand(toolbar, text, id);
      action->setIcon(icon);
      toolbar->addAction(action);
    };
    addTool(frame->style()->standardIcon(QStyle::SP_DialogOpenButton), "Open", kCmdOpen);
    addTool(ToolIcon(kCmdPrint), "Print", kCmdPrint);
    addTool(ToolIcon(kCmdPreview), "Print Preview", kCmdPreview);
    addTool(ToolIcon(kCmdHelp), "Help", kCmdHelp);
    // Added after the four tools, so it marks the end of the fixed buttons; the registry receives
    // it as its button anchor.
    anchor = toolbar->addSeparator();
    frame->addToolBar(Qt::TopToolBarArea, toolbar);
    toolbar->show();
    statusText = new PTextGadget(1, PTextGadget::Recessed, PTextGadget::Left, 40, "");
    // With the frame as parent, the gadget is deleted along with it.
    statusText->setParent(frame.get());
    statusText->AddToStatusBar(frame->statusBar(), 1);
    // The registry is given plain pointers that are good only until the frame is reset. Data
    // windows are opened after this point.
    gw.m_pFrame = frame.get();
    gw.m_pClient = client;
    gw.m_pHarbor = frame.get();
    gw.m_pToolbar = toolbar;
    gw.m_pStatusBar = frame->statusBar();
    gw.m_pStatusText = statusText;
    gw.m_pButtonAnchor = anchor;
    gw.m_hFrameMenu = frame->GetMenu();
  }

  // A data window as a viewer opens it: registered, hosted, shown.
  template <class Child = TracesChild>
  Child* OpenChild(int number = 0, const char* name = "Traces") {
    auto* child = new Child(gw, module.get(), number, name);
    // Registered before it gets a host; AddChild then ties the two together, which is what
    // GetRelativeChild looks up. Needs MakeFrame, as the host is built on *client.
    EXPECT_TRUE(gw.AddWin(child));
    auto* host = new TBmpMenuMDIChild(*client, child->GetCaption(), child->GetPaneSplitter(), false, nullptr);
    gw.AddChild(child, host);
    host->resize(700, 420);
    host->show();
    return child;
  }

  // Declared first and so destroyed last, after the module and the frame that refer to each
  // other's parts.
  GlobalWindow gw;
  std::unique_ptr<PModule> module;
  std::unique_ptr<NoticeFrame> frame;
  NoticeClient* client = nullptr;
  // These pointers are borrowed from the frame and dangle once TearDown has reset it.
  PToolbar* toolbar = nullptr;
  QAction* anchor = nullptr;
  PTextGadget* statusText = nullptr;
  std::vector<platform::BoxRequest> boxes;
  std::string m_program;

 private:
  std::string m_savedProgram;
  platform::BoxSink m_previousSink;
};

}  // namespace qextest
