#include "toolkit/messages.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "driverhub/driverregistry.h"
#include "driverhub/foreignformat.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "toolkit/jobrunner.h"

namespace toolkit {

void ShowMessage(QWidget* owner, const std::string& caption, const std::string& text,
                 platform::BoxIcon icon) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  // A job's worker may report a failure: the box shows on the window's thread.
  OnUiThread([&] {
    MSWindow window(owner);
    syscore::ShowBox(box, &window);
  });
}

std::string NativeOnlyText(const std::string& tool, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".qex") return {};
  const std::string only = tool + " opens native recordings (*.qex) only.";
  // Converting cannot help a file no reader of the suite takes.
  if (const std::string what = driverhub::ForeignFormat(path); !what.empty())
    return path + "\nIt is " + what + ", a format the suite does not read. " + only;
  // The format of the suite whose reader takes the file, when one does.
  std::string kind;
  std::vector<FileTypeDescr const*> formats;
  for (FileTypeDescr const& f : driverhub::Registry().GetFormats())
    formats.push_back((f.m_nMode & FileTypeDescr::Read) &&
                              strcasecmp(f.m_sDriverFileName.c_str(), "QexFormat.QXD") != 0
                          ? &f
                          : nullptr);
  // No reader of the suite takes it either: nothing to convert.
  if (const std::string why = driverhub::NoOwnerOfFile(formats, path); !why.empty())
    return path + "\n" + why + " " + only;
  if (const int owner = driverhub::OwnerOfFile(formats, -1, path);
      owner >= 0 && owner < static_cast<int>(formats.size()))
    kind = "It is a recording of another format (" +
           std::string(formats[static_cast<size_t>(owner)]->GetDescription()) + "). ";
  return path + "\n" + kind + only +
         " Convert this file into one first with BatchTranscoder or TranscodeWizard, then open the native "
         "recording they write.";
}

}  // namespace toolkit
