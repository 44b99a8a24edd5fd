#pragma once

class PModule;

namespace studio {

// Gives the workbench's message module its resources: the frame's menu, the
// tool-button pictures (96 DPI and large) and the frame's icons. Pictures
// "res/QexStudio/<id>.png" in the program folder still replace the drawn ones
// only where the module draws none.
void AddStudioResources(PModule& module);

}  // namespace studio
