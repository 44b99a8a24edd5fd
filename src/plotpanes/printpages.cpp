/*
 * Prints through a temporary TraxEEG that is built anew for each page and sized to the painter's
 * device. Both public functions go through PrintPage, which sets the view range in the recording's
 * trace info, loads that data, switches the montage, prints and puts the former montage back. The
 * page length it returns is what PrintSelection moves the selection on by, so 0 doubles as the
 * sign that nothing was printed.
 */
#include "plotpanes/printpages.h"

#include <QPaintDevice>
#include <QPainter>
#include <memory>

#include "platform/os/muldiv.h"
#include "plotpanes/traxeeg.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xtime.h"

namespace {

// The text of the recording time at stored sample n.
std::string TimeAt(EEGTraceInfoType const& tit, unsigned int n) {
  // Works on a clone because OffsetBySamples changes the object it is called on, and the
  // recording's own start time must stay as it is. Without a start time the text is empty.
  XTime const* start = tit.GetStartRecTime();
  if (!start) return {};
  std::unique_ptr<XTime> t(start->Clone());
  const unsigned int rate = tit.GetMemDataSR();
  t->OffsetBySamples(static_cast<int>(tit.RealToVirtualSample(n, rate)), rate);
  return t->GetString(XTime::dtTimeMs);
}

// Prints one page; the page length in stored samples.
unsigned int PrintPage(GenericPlatform* platform, QPainter& dc, EEGFileInfoType* rec, PrintOpt& options,
                       bool single) {
  EEGTraceInfoType* tit = rec ? rec->GetTIT() : nullptr;
  QPaintDevice* device = dc.device();
  if (!tit || !device || device->widthMM() <= 0 || device->heightMM() <= 0) return 0;
  // The ratios are thousandths of the device's size: at 995, a width of 2000 pixels gives 1990.
  const int ratioX = platform ? platform->ReadCfgInt("OfflinePrint", "EEGRatioX", 995) : 995;
  const int ratioY = platform ? platform->ReadCfgInt("OfflinePrint", "EEGRatioY", 995) : 995;
  const int w = MulDiv(device->width(), ratioX, 1000);
  const int h = MulDiv(device->height(), ratioY, 1000);
  EventsManager noEvents;
  EventsManager& events = rec->GetEvMgr() ? *rec->GetEvMgr() : noEvents;
  // The resolution is passed in pixels per centimetre and shrinks with the ratio: 1990 pixels on
  // 200 mm give 99.5.
  TraxEEG trax(device, platform, events, tit, w * 10.0 / device->widthMM(), h * 10.0 / device->heightMM(),
               nullptr);

  // Read before ChangeMntg replaces it, so that the montage can be restored at the end; a negative
  // index is not restored.
  const int remembered = rec->GetMtgIndex();
  if (single) options.montageIndex = static_cast<std::uint32_t>(std::max(0, remembered));
  auto dress = [&] {
    trax.SetMontage(tit->GetMtg(), true);
    trax.ShowLowerText(options.lowerText);
    trax.ShowSensitivity(options.sensitivity);
    trax.ShowVerticalLines(options.verticalLines);
    trax.ShowGrid(options.grid);
    trax.ShowEvents(options.events);
    trax.SetEventTypesToDraw(options.eventTypes);
    trax.SetLabelFont(panekit::ToQFont(options.labelFont), Qt::black);
    trax.SetEventsFont(panekit::ToQFont(options.eventsFont), Qt::black);
    trax.SetAxisFont(panekit::ToQFont(options.axisFont), Qt::black);
    if (single) trax.SetAreaColor(Qt::white);
    trax.Resize(&dc, QRect(0, 0, w, h));
  };
  // The page length below depends on the renderer's size and fonts, so it is set up once before
  // anything is loaded.
  dress();
  tit->m_nViewStartSmpl = static_cast<int>(options.firstSample);
  tit->m_nViewLenSmpl =
      static_cast<unsigned int>(trax.ComputeScreenSamples(static_cast<int>(options.pageView)));
  // LoadData comes after both view fields are set, since they tell it which samples to fetch.
  rec->LoadData();
  rec->ChangeMntg(static_cast<int>(options.montageIndex), true, nullptr);
  // The printed montage is the options' one: the renderer takes it now.
  dress();
  const unsigned int length = tit->m_nViewLenSmpl;
  const std::string begin = TimeAt(*tit, options.firstSample);
  const std::string end = TimeAt(*tit, options.firstSample + length);
  trax.Print(dc, options.text1.c_str(), options.text2.c_str(), begin.c_str(), end.c_str());
  if (remembered >= 0) rec->ChangeMntg(remembered, true, nullptr);
  return length;
}

}  // namespace

int PrintSinglePage(QWidget*, GenericPlatform* platform, QPainter& dc, EEGFileInfoType* recording,
                    PrintOpt& options) {
  PrintPage(platform, dc, recording, options, true);
  return 0;
}

bool PrintSelection(QWidget*, GenericPlatform* platform, QPainter& dc, EEGFileInfoType* recording,
                    PrintOpt& options) {
  const unsigned int length = PrintPage(platform, dc, recording, options, false);
  // Nothing printed (no page, no trace) ends the loop instead of spinning.
  if (length == 0) return false;
  options.firstSample += length;
  // The last page is printed at full length even when less remains, so the signed count may end
  // below zero: 2500 samples in pages of 1000 leave 1500, 500 and then -500, which ends the loop
  // after three pages.
  options.remaining -= static_cast<std::int32_t>(length);
  return options.remaining > 0;
}
