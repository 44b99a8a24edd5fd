// The Processors page of the side bar shows a time-domain filter processor
// on the dialog library's live page of its kind.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "formkit/filters/filterforms.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "viewers/shared/sidebar/formlistenerproc.h"

// Puts a filter processor of three kinds in turn over a one-sensor trace and asks CreateLiveForm
// for its page. Each page must be a TFormFilter that lists the one sensor.
TEST(SideBarProcessors, FilterProcessorsGetTheLivePageOfTheirKind) {
  SensorType::BuildTypeStrings();
  TraceInfoType trace;
  trace.SetMemDataSR(256);
  trace.AddSensor(0, new SensorType("Cz", 256, 0x20001, true, Sensor::Physical));
  QWidget host;
  for (auto kind : {Filter::FIR, Filter::FFT, Filter::Chebyshev}) {
    ProcFilterSensorsList proc(kind, "Trace Filter", 1, 0, true);
    proc.Init(nullptr, &trace);
    // Declared after proc, so at the end of each pass the page is destroyed before the processor
    // it was made for.
    std::unique_ptr<TFormSideBarBase> page(TFormListenerProc::CreateLiveForm(&host, nullptr, &proc));
    auto* filterPage = dynamic_cast<TFormFilter*>(page.get());
    ASSERT_NE(filterPage, nullptr);
    EXPECT_EQ(filterPage->FrameFilter1->lvFilterSensors->topLevelItemCount(), 1);
    // Compares two booleans, so FFT and Chebyshev must fail the cast just as FIR must pass it.
    EXPECT_EQ(dynamic_cast<TFormFilterFIR*>(page.get()) != nullptr, kind == Filter::FIR);
  }
  trace.ProcessingClose();
}
