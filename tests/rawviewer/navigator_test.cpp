// The navigator: its settings file, the file and trace bars (layout, marks,
// hits and tips, the 600-second window), the double click, stepping through
// the events of a type, and what happens to the current event when events go.
#include "viewers/raw/navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "formkit/events/navigshowhide.h"
#include "plotpanes/traccebase.h"
#include "support/synthetic_recording.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/panekit/globalwindow.h"
#include "workbench_fixture.h"

namespace {

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned. An existing file of that name is replaced, which lets a
// loop write the same name again.
std::string WriteFile(std::string const& dir, std::string const& name, std::string const& text) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// Gives an empty string when the file can't be opened, so a comparison with non-empty text also
// proves that the file is still there.
std::string ReadFile(std::string const& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A synthetic recording with spot events "S1" (at 10, 20, 30 s), "S2" (15 s)
// and a state "St" (40 s for 5 s).
struct Rec {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  // Event positions and lengths are in samples, hence the products with the rate: at 100 Hz the
  // spot at 20 s lies at sample 2000. `extra` adds samples past the whole seconds, to get just
  // over a limit. EXPECT is used because gtest's ASSERT macros return from the function and can't
  // be used in a constructor.
  explicit Rec(unsigned seconds = 100, unsigned extra = 0, unsigned rate = 100) {
    qextest::SyntheticSpec spec;
    spec.rate = rate;
    spec.seconds = seconds;
    spec.extraSamples = extra;
    spec.sensors = qextest::EEGSensors(2);
    for (unsigned s : {10u, 20u, 30u}) spec.events.push_back({"S1", Event::Class::Spot, s * rate, 0});
    spec.events.push_back({"S2", Event::Class::Spot, 15 * rate, 0});
    spec.events.push_back({"St", Event::Class::State, 40 * rate, 5 * rate});
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
  }
  // The body runs before the members are destroyed, so the recording is closed while `rec` still
  // owns it.
  ~Rec() { rec->FileClose(); }
  EventsManager& events() { return *rec->GetEvMgr(); }
  XEventType* type(char const* label, int cls) { return events().GetEventType(label, cls, 0); }
  // Copies the list into a vector so that tests can index it. They rely on time order: for "S1",
  // [0] is the spot at 10 s, [1] the one at 20 s and [2] the one at 30 s.
  std::vector<XSingleEvent*> of(char const* label, int cls) {
    std::list<XSingleEvent*> list;
    events().GetEventsOfType(list, type(label, cls), true);
    return {list.begin(), list.end()};
  }
  // Takes seconds and builds times in hundredths, whatever rate the recording has: 5 s becomes 500
  // at 100 Hz. Fractions finer than a hundredth are cut off by the cast.
  XTimeInterval Interval(double from, double to) {
    XTime64 a(static_cast<long long>(from * 100), 100), b(static_cast<long long>(to * 100), 100);
    return XTimeInterval(&a, &b);
  }
};

// The recording of the trace window the workbench opened.
EEGFileInfoType* OpenedRecording() {
  // Gives null when no window is open or the first one is not a trace window, so callers check the
  // result before they use it.
  if (GW().GetNumWindows() == 0) return nullptr;
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  return window ? window->GetRecording() : nullptr;
}

}  // namespace

TEST(NavigatorSettings, FileValuesAndTheirDefaults) {
  Rec r;
  const std::string dir = qextest::MakeTempDir("navsettings");
  struct Case {
    const char* what;
    std::string xml;
    std::function<void(NavigatorSettings&, NavigatorBar&)> check;
  };
  // The intervals stay empty because the cases look at values taken from the settings, not at
  // positions. The bar is given the address of `s`, so the settings have to outlive it; in the
  // loop below `s` is declared first and therefore destroyed last.
  auto bar = [&](NavigatorSettings& s) {
    return std::make_unique<NavigatorBar>(&s, "TraceBar", &r.events(), r.rec->GetTIT(), XTimeInterval(),
                                          XTimeInterval());
  };
  const std::vector<Case> cases = {
      {"no file", "",
       [](NavigatorSettings& s, NavigatorBar& b) {
         // The factor is the percentage divided by 100, so the default of 120 reads as 1.2.
         EXPECT_DOUBLE_EQ(b.GetHeightFactor(), 1.2);
         EXPECT_EQ(b.GetTolerance(), 0);
         EXPECT_DOUBLE_EQ(s.GetHeightPerM(1), 70.0);
         EXPECT_EQ(s.GetSections().bcAcq, 65535u);
       }},
      {"HeightBarPerM 40 reads 120, MouseTolerance 5 gives 2",
       R"(<DOC><TraceBar HeightBarPerM="40" MouseTolerance="5" MinWidthEventRect="3"/></DOC>)",
       [](NavigatorSettings&, NavigatorBar& b) {
         EXPECT_DOUBLE_EQ(b.GetHeightFactor(), 1.2);
         // The tolerance is half the value in the file, rounded down: 5 / 2 gives 2, and 7 / 2 in
         // the next case gives 3.
         EXPECT_EQ(b.GetTolerance(), 2);
         EXPECT_EQ(b.GetMinStateWidth(), 3);
       }},
      {"HeightBarPerM 600 reads 120, 300 is kept, MouseTolerance 7 gives 3",
       R"(<DOC><TraceBar HeightBarPerM="300" MouseTolerance="7"/><FileBar HeightBarPerM="600"/></DOC>)",
       [](NavigatorSettings&, NavigatorBar& b) {
         EXPECT_DOUBLE_EQ(b.GetHeightFactor(), 3.0);
         EXPECT_EQ(b.GetTolerance(), 3);
       }},
      {"Height1PerM as an attribute is not read", R"(<DOC Height1PerM="90"><Height2PerM>95</Height2PerM></DOC>)",
       [](NavigatorSettings& s, NavigatorBar&) {
         // The height for 1 keeps its default of 70 although the file says 90, because that value
         // stands in an attribute. The child element for 2 is read and gives 95.
         EXPECT_DOUBLE_EQ(s.GetHeightPerM(1), 70.0);
         EXPECT_DOUBLE_EQ(s.GetHeightPerM(2), 95.0);
       }},
      {"sections, an empty one keeps its default",
       R"(<DOC SeparatorPerc="12.5"><Sections><bcAcq Color="255"/><bcPause/><bcGeneric Color="8"/></Sections></DOC>)",
       [&](NavigatorSettings& s, NavigatorBar&) {
         EXPECT_EQ(s.GetSections().bcAcq, 255u);
         // The node is present but has no Color, and that must not turn the colour into 0: it
         // stays at 16777215, which is 0xFFFFFF.
         EXPECT_EQ(s.GetSections().bcPause, 16777215u);
         EXPECT_DOUBLE_EQ(s.GetSeparatorPerc(), 12.5);
         // The colour of bcGeneric comes back as the default colour of the Unknown class, so the 8
         // in the file is looked up through ClassDefault.
         EXPECT_EQ(s.ClassDefault(Event::Class::Unknown).Color, 8u);
       }},
      {"an Event node without attributes hides its type",
       R"(<DOC><Event Label="S1" Class="Spot"/><Event Label="S2" Class="spot" Color="5"/></DOC>)",
       [&](NavigatorSettings& s, NavigatorBar&) {
         // Once a node matches a type, attributes it lacks read as false or 0 and not as the class
         // default. That is why a node with just Label and Class turns the bar off and flattens
         // the mark to 0..0.
         DrawAttr* a = s.GetDrawAttr(r.type("S1", Event::Class::Spot));
         EXPECT_FALSE(a->ShowBar);
         EXPECT_EQ(a->Color, 0u);
         EXPECT_EQ(a->StartYPerc, 0);
         EXPECT_EQ(a->StopYPerc, 0);
         // Class labels compare exactly.
         EXPECT_TRUE(s.GetDrawAttr(r.type("S2", Event::Class::Spot))->SameValues(DrawAttr(32768, -50, 50)));
       }},
  };
  for (Case const& c : cases) {
    // For the case without a file the path names one that is never written. The other cases
    // overwrite the same nav.xml in turn.
    const std::string path = c.xml.empty() ? dir + "/none.xml" : WriteFile(dir, "nav.xml", c.xml);
    NavigatorSettings s(path);
    // The nodes are matched against the recording's event types here, so this has to come before
    // the checks that ask for the draw attributes of a type.
    s.LoadEventNodes(r.events());
    auto b = bar(s);
    SCOPED_TRACE(c.what);
    // Holds for the missing file too: having no settings file is a normal start with defaults,
    // unlike a file that can't be parsed.
    EXPECT_FALSE(s.LoadFailed());
    c.check(s, *b);
  }
}

TEST(NavigatorSettings, SavedFileHoldsOnlyTypesDrawnOtherThanTheirClass) {
  Rec r;
  const std::string dir = qextest::MakeTempDir("navsave");
  const std::string path = dir + "/Navigator.xml";
  {
    NavigatorSettings s(path);
    s.LoadEventNodes(r.events());
    // GetDrawAttr hands out the settings' own entry, so a change made through the pointer is what
    // Save later compares with the class default. S2 is left alone and therefore must not appear
    // in the file.
    s.GetDrawAttr(r.type("S1", Event::Class::Spot))->Color = 77;
    s.GetDrawAttr(r.type("St", Event::Class::State))->ShowBar = false;
    ASSERT_TRUE(s.Save(r.events()));
  }
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str()));
  std::vector<std::string> labels;
  // Walks all children of DOC, not just those named Event, so a node of another kind in the saved
  // file would add an entry and fail the comparison.
  for (pugi::xml_node n : doc.child("DOC").children()) labels.push_back(n.attribute("Label").as_string());
  EXPECT_EQ(labels, (std::vector<std::string>{"S1", "St"}));
  EXPECT_EQ(doc.child("DOC").find_child_by_attribute("Event", "Label", "S1").attribute("Color").as_uint(), 77u);
  EXPECT_STREQ(doc.child("DOC").find_child_by_attribute("Event", "Label", "St").attribute("ShowBar").value(),
               "false");

  // Read back; S1 set back to its class default loses its node, and an
  // "Unknown" node equal to the other-class default stays.
  {
    std::ofstream(path, std::ios::app) << "";
    pugi::xml_document d;
    d.load_file(path.c_str());
    // The recording has no event labelled "U", so this node stands for a type known from the file
    // alone. Saving must carry it over and not drop it for want of a matching event.
    pugi::xml_node u = d.child("DOC").append_child("Event");
    for (auto [k, v] : {std::pair{"Label", "U"}, {"Class", "Unknown"}, {"ShowBar", "true"}, {"ShowTip", "true"},
                        {"ShowTrax", "true"}, {"Color", "4210752"}, {"StartYPerc", "0"}, {"StopYPerc", "100"}})
      u.append_attribute(k) = v;
    d.save_file(path.c_str());
  }
  {
    NavigatorSettings s(path);
    s.LoadEventNodes(r.events());
    EXPECT_EQ(s.GetDrawAttr(r.type("S1", Event::Class::Spot))->Color, 77u);
    *s.GetDrawAttr(r.type("S1", Event::Class::Spot)) = s.ClassDefault(Event::Class::Spot);
    ASSERT_TRUE(s.Save(r.events()));
  }
  doc.load_file(path.c_str());
  // Loading replaces the old contents of `doc`, but the labels of the first pass would remain
  // without this.
  labels.clear();
  for (pugi::xml_node n : doc.child("DOC").children()) labels.push_back(n.attribute("Label").as_string());
  EXPECT_EQ(labels, (std::vector<std::string>{"St", "U"}));
}

TEST(NavigatorSettings, CorruptFileGivesDefaultsAndIsKept) {
  Rec r;
  const std::string dir = qextest::MakeTempDir("navbroken");
  // The text breaks off inside a tag, after a complete node for S1. That node lets the test tell
  // "nothing is applied" from "everything up to the error is applied".
  const std::string text = R"(<DOC><Event Label="S1" Class="Spot" Color="9" ShowBar="true"/><Trace)";
  const std::string path = WriteFile(dir, "Navigator.xml", text);
  {
    NavigatorSettings s(path);
    s.LoadEventNodes(r.events());
    EXPECT_TRUE(s.LoadFailed());
    // S1 has its class default and not the colour 9 from the node before the break: a failed load
    // takes over nothing.
    EXPECT_TRUE(s.GetDrawAttr(r.type("S1", Event::Class::Spot))->SameValues(s.ClassDefault(Event::Class::Spot)));
    // Makes a change that would be worth saving, so the refusal below can't be put down to there
    // being nothing to write.
    s.GetDrawAttr(r.type("S2", Event::Class::Spot))->Color = 1;
    // After a failed load Save refuses and returns false. Otherwise the defaults would overwrite a
    // file that a user might still repair by hand.
    EXPECT_FALSE(s.Save(r.events()));
  }
  EXPECT_EQ(ReadFile(path), text);
  // A navigator over it leaves it too when it goes.
  { Navigator nav(nullptr, nullptr, r.rec.get(), path); }
  EXPECT_EQ(ReadFile(path), text);
}

TEST(NavigatorBars, FileBarOnlyPastSixHundredSecondsInTheSecondAndFifthSixths) {
  const std::string dir = qextest::MakeTempDir("navbars");
  {
    // Exactly 600 s is still within the limit, so there is no file bar. The one extra sample
    // further down makes 600.01 s, which is past it.
    Rec exact(600, 0);
    Navigator nav(nullptr, nullptr, exact.rec.get(), dir + "/n.xml");
    EXPECT_EQ(nav.GetFileBar(), nullptr);
    nav.Layout(QRect(0, 0, 400, 90));
    // A lone trace bar in the middle third.
    EXPECT_EQ(nav.GetTraceBar()->GetBarRect(), QRect(0, 30, 400, 30));
  }
  Rec longer(600, 1);
  Navigator nav(nullptr, nullptr, longer.rec.get(), dir + "/n.xml");
  ASSERT_NE(nav.GetFileBar(), nullptr);
  nav.Layout(QRect(0, 0, 400, 90));
  // With both bars the height is cut in sixths: 90 / 6 = 15, so the second sixth starts at 15 and
  // the fifth at 60. A lone bar uses thirds, 90 / 3 = 30.
  EXPECT_EQ(nav.GetFileBar()->GetBarRect(), QRect(0, 15, 400, 15));
  EXPECT_EQ(nav.GetTraceBar()->GetBarRect(), QRect(0, 60, 400, 15));
  // Height factor 1.2: the event area is the bar itself.
  EXPECT_EQ(nav.GetTraceBar()->GetArea(), nav.GetTraceBar()->GetBarRect());
}

TEST(NavigatorBars, SharedRecordingsLengthsAndStateTips) {
  const std::string generator = rawtest::SharedFile("edf/test_generator.edf");
  const std::string states = rawtest::SharedFile("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(generator);
  QEX_SKIP_OR_FAIL_WITHOUT(states);
  rawtest::Boxes boxes;
  const std::string dir = qextest::MakeTempDir("navshared");
  {
    // The inner scope ends this workbench before the second one is opened, so OpenedRecording,
    // which takes the first window, can't pick up the wrong recording.
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(generator));
    EEGFileInfoType* rec = OpenedRecording();
    ASSERT_NE(rec, nullptr);
    const unsigned rate = rec->GetTIT()->GetMemDataSR();
    // The file is exactly at the limit, which is what makes the missing file bar on the next line
    // the right answer.
    EXPECT_EQ(rec->GetTIT()->GetNumSamples(Sample::Virtual, 0), 600u * rate);
    EXPECT_EQ(Navigator(nullptr, nullptr, rec, dir + "/n.xml").GetFileBar(), nullptr);
    wb.client()->CmFileClose();
  }
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(states));
  EEGFileInfoType* rec = OpenedRecording();
  ASSERT_NE(rec, nullptr);
  {
  Navigator nav(nullptr, nullptr, rec, dir + "/n.xml");
  nav.SetPosition(QRect(0, 0, 600, 60), false);
  XTimeInterval all = rec->GetTIT()->GetRecTimeInterval();
  // Shows the whole recording, so that the states searched for below all fall within the bar's
  // interval.
  nav.SetShownInterval(all);
  NavigatorBar& bar = *nav.GetTraceBar();
  int typeA = 0;
  for (auto const& [e, rect] : bar.StateEvents()) {
    if (std::string(e->GetName()) != "type A") continue;
    ++typeA;
    EXPECT_GT(rect.width(), 1) << "drawn as a rectangle";
    std::string text, title;
    ASSERT_TRUE(nav.TipAt(rect.center(), text, title));
    // rfind with position 0 can match at the start alone, so this tests for a prefix. The tip of a
    // state has two lines, begin and end, parted by CR LF.
    EXPECT_EQ(text.rfind("Begin: ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nEnd: "), std::string::npos) << text;
  }
  // The checks in the loop would pass unnoticed if no state had this name; the count makes sure
  // that they ran.
  EXPECT_EQ(typeA, 3);
  nav.PaintImage();
  qextest::SaveShot(nav.GetImage(), "navigator_test_edf");
  }
  wb.client()->CmFileClose();
}

TEST(NavigatorBars, MarksHitsTipsAndTheSixHundredSecondWindow) {
  Rec r(2000, 0, 100);
  const std::string dir = qextest::MakeTempDir("navmarks");
  // The settings file has to exist before the navigator is built from its path. The tolerance of 4
  // is halved to the 2 pixels used below.
  WriteFile(dir, "n.xml", R"(<DOC><TraceBar MinWidthEventRect="9" MouseTolerance="4"/></DOC>)");
  Navigator nav(nullptr, nullptr, r.rec.get(), dir + "/n.xml");
  // 600 pixels for a 600-second window make one pixel a second on the trace bar, which the widths
  // and distances below rest on.
  nav.SetPosition(QRect(0, 0, 600, 90), false);
  // Shown: 10 s from second 5; the trace bar takes [5 s, 605 s].
  nav.SetShownInterval(r.Interval(5, 15));
  NavigatorBar& trace = *nav.GetTraceBar();
  EXPECT_EQ(trace.GetInterval(), r.Interval(5, 605));
  // The state of 5 s is 5 pixels wide: widened to 9 from its left edge.
  XSingleEvent* state = r.of("St", Event::Class::State)[0];
  const QRect sr = trace.StateEvents().at(state);
  EXPECT_EQ(sr.left(), trace.XOf(state->GetBeginTime()));
  EXPECT_EQ(sr.width(), 9);
  // Spots are one pixel wide, at their time; the tolerance is 2 pixels.
  XSingleEvent* s1 = r.of("S1", Event::Class::Spot)[0];
  const QRect spot = trace.SpotEvents().at(s1);
  EXPECT_EQ(spot.width(), 1);
  EXPECT_EQ(trace.HitTest(spot.center() + QPoint(2, 0)), s1);
  EXPECT_EQ(trace.HitTest(spot.center() - QPoint(3, 0)), nullptr);
  // The miss on the line before does not clear the last hit: it still names the event found by the
  // earlier test.
  EXPECT_EQ(trace.GetLastHit(), s1);
  std::string text, title;
  ASSERT_TRUE(nav.TipAt(spot.center(), text, title));
  EXPECT_EQ(title, "S1");
  // A spot has no end, so its tip is the begin time alone, to the millisecond, with the type's
  // label as the title.
  EXPECT_EQ(text, "00:00:10.000");
  // A type whose tips are off: the time under the pointer.
  nav.GetDrawAttr(s1->GetType())->ShowTip = false;
  ASSERT_TRUE(nav.TipAt(spot.center() + QPoint(2, 0), text, title));
  EXPECT_EQ(title, "Time: ");
  // Compares hours and minutes only, since the seconds depend on how the pixel is turned back into
  // a time.
  EXPECT_EQ(text.substr(0, 6), "00:00:");
  // Near the end the window ends with the recording.
  nav.SetShownInterval(r.Interval(1995, 2000));
  // A window starting at 1995 s would run to 2595 s, past the end. It is moved back to keep its
  // full length: 2000 - 600 = 1400.
  EXPECT_EQ(trace.GetInterval(), r.Interval(1400, 2000));
  // The file bar highlights the stretch that the trace bar covers, not the shorter page being
  // shown.
  EXPECT_EQ(nav.GetFileBar()->GetHighlight(), r.Interval(1400, 2000));
  // The same interval again changes nothing.
  trace.SetHighlight(r.Interval(0, 1));
  nav.SetShownInterval(r.Interval(1995, 2000));
  EXPECT_EQ(trace.GetHighlight(), r.Interval(0, 1));
  nav.SetShownInterval(r.Interval(5, 15));
  nav.PaintImage();
  qextest::SaveShot(nav.GetImage(), "navigator_marks");
  // Two spots of one type on one pixel draw one line.
  EXPECT_EQ(trace.GetSkipped(), 0);
}

TEST(NavigatorBars, EventsBeforeTheBarAreLeftOutAndRepeatedLinesSkipped) {
  qextest::SyntheticSpec spec;
  spec.rate = 100;
  spec.seconds = 100;
  spec.sensors = qextest::EEGSensors(1);
  // Positions are samples at 100 Hz: one spot at 1 s, before the bar begins at 10 s, and three
  // within 20 ms of each other at 50 s.
  for (unsigned s : {100u, 5000u, 5001u, 5002u}) spec.events.push_back({"P", Event::Class::Spot, s, 0});
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  const std::string dir = qextest::MakeTempDir("navskip");
  NavigatorSettings s(dir + "/n.xml");
  s.LoadEventNodes(*rec.GetEvMgr());
  XTime64 a(1000, 100), b(6000, 100), c(9000, 100);
  NavigatorBar bar(&s, "TraceBar", rec.GetEvMgr(), rec.GetTIT(), XTimeInterval(&a, &b), XTimeInterval(&a, &b));
  // The bar spans 10 s to 60 s on 50 pixels, one pixel a second, which puts the three close spots
  // on the same one.
  bar.SetBarRect(QRect(0, 0, 50, 20));
  EXPECT_EQ(bar.SpotEvents().size(), 3u);  // the one at 1 s ends before the bar
  QImage image(60, 40, QImage::Format_RGB32);
  QPainter dc(&image);
  bar.Draw(dc);
  // The first of the three lines is drawn and the two that repeat it are counted as skipped.
  EXPECT_EQ(bar.GetSkipped(), 2);  // 50.00, 50.01 and 50.02 s fall on one pixel
  // An interval without duration puts every mark left of the area.
  bar.SetInterval(XTimeInterval(&c, &c));
  // The area begins at x 0, so -1 is just outside it. An interval of no length has no scale to
  // place a mark by.
  for (auto const& [e, r] : bar.SpotEvents()) EXPECT_EQ(r.left(), -1);
  rec.FileClose();
}

TEST(NavigatorNavigation, DoubleClickStepsAndRemovedEvents) {
  Rec r(2000, 0, 100);
  XTime64 p0(9000, 100), p1(9500, 100);
  XTimeList pauses;
  pauses.Append(XTimeInterval(&p0, &p1));
  // The pause from 90 s to 95 s is set before the navigator is built, and is used by the click at
  // 92 s further down.
  r.rec->GetTIT()->SetPauseList(pauses);
  const std::string dir = qextest::MakeTempDir("navgo");
  Navigator nav(nullptr, nullptr, r.rec.get(), dir + "/n.xml");
  int moves = 0;
  nav.SetMoveHandler([&] { ++moves; });
  nav.SetPosition(QRect(0, 0, 600, 90), false);
  // The page is 10 s long, so half a page is 5 s or 500 samples; the expected start positions
  // below are derived from that.
  nav.SetShownInterval(r.Interval(0, 10));
  EEGTraceInfoType* trace = r.rec->GetTIT();
  NavigatorBar& tb = *nav.GetTraceBar();
  NavigatorBar& fb = *nav.GetFileBar();

  // A file-bar mark centres its event: 20 s at 100 Hz minus half a page of 10 s.
  std::vector<XSingleEvent*> s1 = r.of("S1", Event::Class::Spot);
  // On the file bar 2000 s share 600 pixels, over 3 s a pixel, so the time under the pointer would
  // be too coarse. The event's own begin is used, and the start is exactly 1500.
  nav.EvLButtonDblClk(fb.SpotEvents().at(s1[1]).center());
  EXPECT_EQ(nav.GetCurrentEvent(), s1[1]);
  EXPECT_EQ(trace->m_nViewStartSmpl, 2000 - 500);
  EXPECT_EQ(moves, 1);
  // A time less than half a page after the start becomes the first sample.
  nav.GoToTime(r.Interval(3, 4).Begin());
  EXPECT_EQ(trace->m_nViewStartSmpl, 300);
  // On the trace bar a double click over a mark goes to the time clicked,
  // and the mark hit becomes the current event.
  const QRect mark = tb.SpotEvents().at(s1[0]);
  nav.EvLButtonDblClk(mark.center());
  EXPECT_EQ(nav.GetCurrentEvent(), s1[0]);
  // Cloned because the interval it is taken from is a temporary that ends with this statement.
  // TimeAt then overwrites the copy with the time at the pixel.
  std::unique_ptr<XTime> at(r.Interval(0, 1).Begin()->Clone());
  tb.TimeAt(*at, mark.center().x());
  // The expected start is worked out from the clicked pixel and not from the event: about 10 s is
  // some 1000 samples, less half a page gives a start near 500.
  EXPECT_EQ(trace->m_nViewStartSmpl, std::max<long long>(0, at->GetSamplesFrom(r.Interval(0, 1).Begin(), 100)) - 500);
  // Inside a pause nothing moves.
  trace->m_nViewStartSmpl = 7;
  nav.EvLButtonDblClk(QPoint(tb.XOf(r.Interval(92, 93).Begin()), tb.GetArea().center().y()));
  EXPECT_EQ(trace->m_nViewStartSmpl, 7);

  // F3 and F4 step through the type; none past its last event.
  nav.SetCurrentEvent(s1[1]);
  nav.Next();
  EXPECT_EQ(nav.GetCurrentEvent(), s1[2]);
  nav.Next();
  // At the last spot, 30 s, Next leaves the current event as it is: it neither wraps round to the
  // first nor clears it. Two steps back then reach the spot at 10 s.
  EXPECT_EQ(nav.GetCurrentEvent(), s1[2]);
  nav.Previous();
  nav.Previous();
  EXPECT_EQ(nav.GetCurrentEvent(), s1[0]);

  // The context menu: texts padded to ten, greyed without a current event.
  {
    // A second navigator on the same recording starts with no current event, so its stepping entry
    // must be greyed.
    Navigator bare(nullptr, nullptr, r.rec.get(), dir + "/n.xml");
    std::unique_ptr<QMenu> menu = bare.MakeContextMenu();
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Next      :\tF3");
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Previous  :\tF4");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(menu->actions()[3]->text().toStdString(), "Show");
    EXPECT_EQ(menu->actions()[5]->text().toStdString(), "Search");
  }

  // Removing the current event and the last hit: both are forgotten.
  tb.HitTest(tb.SpotEvents().at(s1[0]).center());
  ASSERT_EQ(tb.GetLastHit(), s1[0]);
  r.events().RemoveSingleEvent(s1[0], nullptr);
  EXPECT_EQ(nav.GetCurrentEvent(), nullptr);
  EXPECT_EQ(tb.GetLastHit(), nullptr);
  nav.Next();  // nothing to step from
  EXPECT_EQ(nav.GetCurrentEvent(), nullptr);
  // Four spots were drawn, three "S1" and one "S2", and one is gone. States are kept apart and do
  // not count here.
  EXPECT_EQ(tb.SpotEvents().size(), 3u);
}

TEST(NavigatorBars, ManyMarksAreKeptInIdentityOrder) {
  // The keys are made-up addresses, used for order and lookup alone. They must never be
  // dereferenced, as there are no events behind them.
  EventRects rects;
  std::vector<std::uintptr_t> keys;
  std::uint64_t v = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    // A xorshift generator with a fixed seed, so the keys come unsorted but are the same in each
    // run.
    v ^= v << 13, v ^= v >> 7, v ^= v << 17;
    // The mask keeps 48 bits and clears the lowest four, as in an address aligned to 16 bytes. It
    // also guarantees that 0x8, looked up at the end, is not among the keys.
    keys.push_back(static_cast<std::uintptr_t>(v & 0x0000FFFFFFFFFFF0ull));
    rects.Add(reinterpret_cast<XSingleEvent*>(keys.back()), QRect(i, 0, 1, 1));
  }
  // Sorting comes after the last Add and before the lookups, since iteration and `at` are checked
  // against the order of the addresses.
  rects.Sort();
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(rects.size(), keys.size());
  size_t i = 0;
  for (auto const& [e, r] : rects) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e), keys[i++]);
  auto* some = reinterpret_cast<XSingleEvent*>(keys[777]);
  EXPECT_EQ(rects.at(some).width(), 1);
  EXPECT_THROW(rects.at(reinterpret_cast<XSingleEvent*>(0x8)), std::out_of_range);
}

TEST(NavigatorDisplay, ShowHideAppliesDisplayAtOkBothWays) {
  const std::string vhdr = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(vhdr));
  ASSERT_GT(GW().GetNumWindows(), 0);
  auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  Navigator* nav = window->GetNavigator();
  ASSERT_NE(nav, nullptr);
  EEGFileInfoType* rec = window->GetRecording();
  XEventType* stimulus = nullptr;
  // Looks for the type through the events, as the label alone is known. Without a match `stimulus`
  // stays null and the test stops at the assertion below.
  for (auto it = rec->GetEvMgr()->GetEventBegin(); it != rec->GetEvMgr()->GetEventEnd(); ++it)
    if ((*it)->GetType()->GetClass() == Event::Class::Spot && std::string((*it)->GetName()) == "S255")
      stimulus = const_cast<XEventType*>((*it)->GetType());
  ASSERT_NE(stimulus, nullptr);
  const std::string label = stimulus->GetLabel();
  // The pixels of the type's colour in the strip as the user sees it.
  auto marks = [&] {
    nav->repaint();
    QApplication::processEvents();
    // Converted to RGB32 so that pixels compare exactly with a value from qRgb, which has full
    // alpha.
    const QImage image = nav->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::uint32_t c = nav->GetDrawAttr(stimulus)->Color;
    // The settings hold red in the lowest byte, the reverse of QRgb. 32768, for example, is
    // 0x008000: red 0, green 128, blue 0.
    const QRgb colour = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  // Right click > "Show", "Spot" ticked (it selects the spot types),
  // "Display" clicked, OK.
  auto showHide = [&] {
    // The answer has to be set up before the menu entry is triggered, because the modal form holds
    // up the caller until it is closed. "Display" is clicked like a switch, so the same helper
    // hides the type the first time and shows it the second.
    qextest::AnswerNextModal<TNavigShowHideForm>([&](TNavigShowHideForm* form) {
      form->CBSpot->click();
      auto rows = form->lvEvTypes->findItems(QString::fromStdString(label), Qt::MatchExactly,
                                             TNavigShowHideForm::ColName);
      EXPECT_TRUE(!rows.isEmpty() && rows.front()->isSelected());
      form->cbDisplay->click();
      for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
    });
    std::unique_ptr<QMenu> menu = nav->MakeContextMenu();
    QAction* show = nullptr;
    for (QAction* a : menu->actions())
      if (a->data().toInt() == Navigator::CM_SHOWHIDE) show = a;
    // A failed ASSERT in a lambda leaves the lambda and not the test, so the test body goes on
    // from there.
    ASSERT_NE(show, nullptr);
    show->trigger();
  };
  ASSERT_TRUE(nav->GetDrawAttr(stimulus)->ShowBar);
  // Proves that the colour can be found at all; without it the zero after hiding would mean
  // nothing.
  EXPECT_GT(marks(), 0);

  showHide();
  EXPECT_FALSE(nav->GetDrawAttr(stimulus)->ShowBar);
  // The marks must be gone from the bar's list too, and not just left unpainted, as that list is
  // what the tests read positions from.
  for (auto const& [e, rect] : nav->GetTraceBar()->SpotEvents()) EXPECT_NE(e->GetType(), stimulus);
  EXPECT_EQ(marks(), 0) << "hidden at OK";
  qextest::SaveShot(window->GetWindowBitmap(), "navigator_display_off");
  // Paging keeps them hidden.
  window->GoTo(rec->GetTIT()->GetMemDataSR() * 2);
  EXPECT_EQ(marks(), 0);

  showHide();
  EXPECT_TRUE(nav->GetDrawAttr(stimulus)->ShowBar);
  EXPECT_GT(marks(), 0) << "shown again at OK";
  qextest::SaveShot(window->GetWindowBitmap(), "navigator_display_on");
  wb.client()->CmFileClose();
}

// Paging on leaves the shown page's box alone on the bar: the boxes of the
// pages passed (three PgDn, then two more) leave no outline above or below it.
TEST(NavigatorBars, PagingLeavesOnlyTheShownPagesBox) {
  const std::string path = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  auto* window = rawtest::OpenFirstWindow<TracceEEG>(wb, path);
  ASSERT_NE(window, nullptr);
  Navigator* nav = window->GetNavigator();
  ASSERT_NE(nav, nullptr);
  window->window()->activateWindow();
  QApplication::setActiveWindow(window->window());
  window->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The key presses go to whichever widget has the focus. If it were not the trace window no page
  // would turn, and the search for old outlines would prove nothing.
  ASSERT_EQ(QApplication::focusWidget(), window);
  // The strip is examined after three pages and again after five, the second time with more boxes
  // that could have been left behind.
  for (int presses : {3, 2}) {
    for (int i = 0; i < presses; ++i) qextest::PressAtFocus(Qt::Key_PageDown);
    nav->repaint();
    const QImage image = nav->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    for (NavigatorBar* bar : {nav->GetFileBar(), nav->GetTraceBar()}) {
      // Recordings of up to 600 s have no file bar, so the pointer can be null.
      if (!bar) continue;
      const QRect area = bar->GetArea();
      auto [h1, h2] = bar->XRangeOf(bar->GetHighlight());
      ASSERT_LT(h1, h2);
      // Event marks may reach into the rows examined below. Their rectangles, widened by a pixel
      // on each side, are excused so that they are not taken for an old outline.
      auto mark = [&](int x, int y) {
        for (EventRects const* marks : {&bar->SpotEvents(), &bar->StateEvents()})
          for (auto const& [e, r] : *marks)
            if (r.normalized().adjusted(-1, -1, 1, 1).contains(x, y)) return true;
        return false;
      };
      int stale = 0;
      // Looks at the rows just above and just below the event area, where the outline of a box
      // would show outside the marks.
      for (int y : {area.top() - 1, area.bottom() + 1})
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
          if ((x < h1 - 1 || x > h2 + 1) && image.pixel(x, y) != background && !mark(x, y)) ++stale;
      // Counts pixels that differ from the background, lie more than one pixel outside the current
      // box and belong to no mark. What remains can only come from something drawn earlier, so a
      // single one fails.
      EXPECT_EQ(stale, 0) << "after " << presses << " more pages, " << bar->GetName();
    }
    qextest::SaveShot(image, "navigator_after_paging");
  }
  wb.client()->CmFileClose();
}
