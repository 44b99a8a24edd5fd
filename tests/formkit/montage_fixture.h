#pragma once
// Sensors of a small recording for the montage dialogs: EEG sensors with 2-D
// positions (Fp1, Fp2, Cz), one without (Pz), an EOG, and the virtual
// reference "RF" and average "AVG"; and the screenshot folder of
// QEX_SCREENSHOT_DIR.
#include <QWidget>
#include <array>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "support/test_modal.h"
#include "tracecore/recording/montage.h"
#include "tracecore/sensors.h"

namespace montagetest {

struct Sensors {
  Sensors() {
    SensorType::BuildTypeStrings();
    Add("Fp1", 0x20001, Sensor::Physical, {-0.21, -0.69});
    Add("Fp2", 0x20001, Sensor::Physical, {0.20, -0.70});
    Add("Cz", 0x20001, Sensor::Physical, {0.0, 0.0});
    Add("Pz", 0x20001, Sensor::Physical, {});
    Add("EOG", 0x40002, Sensor::Physical, {});
    Add("RF", 0x10001, Sensor::Virtual, {});
    Add("AVG", 0x10002, Sensor::Virtual, {});
  }
  void Add(char const* name, int type, Sensor::Class cls, std::vector<double> xy) {
    // Every sensor carries samples but the reference placeholder, as a
    // recording makes them.
    owned.push_back(std::make_unique<SensorType>(name, 256, type, std::string(name) != "RF", cls));
    if (xy.size() == 2) owned.back()->SetCoords2D({xy[0], xy[1]});
    list.push_back(owned.back().get());
  }
  SensorType const* operator[](char const* name) const {
    for (auto const& s : owned)
      if (s->GetName() == name) return s.get();
    return nullptr;
  }
  std::vector<std::unique_ptr<SensorType>> owned;
  std::list<SensorType const*> list;
};

using qextest::AnswerNextModal;

// Saves what the widget shows when QEX_SCREENSHOT_DIR names a folder.
inline void Shot(QWidget& widget, char const* name) {
  char const* dir = std::getenv("QEX_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace montagetest
