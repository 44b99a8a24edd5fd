#pragma once

class PModule;

// The message module of the PaneKit library, named "PaneKit": texts of its
// dialogs and windows. Made on first use and kept until the library unloads.
PModule* PaneKitModule();
