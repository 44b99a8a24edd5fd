#pragma once
// Command identifiers, resources and fixed texts of the workbench.

namespace studio {

// The product title: the application name, the frame's title while no viewer
// is open, the menus' left strip and the start of the version line.
constexpr char kProductTitle[] = "Qex Studio 2023";
// The message module (and message table) of the program.
constexpr char kModuleName[] = "QexStudio";

// The frame's one menu.
constexpr int kMainMenu = 8516;

// File menu and toolbar.
constexpr int CM_FILE_BROWSE_FOR_PATIENT = 17423;  // the toolbar's open button
constexpr int CM_FILECLOSE = 24339;
constexpr int CM_FILEPRINTPREVIEW = 24340;
constexpr int CM_FILEPRINTSETUP = 24338;
constexpr int CM_FILEPRINT = 24337;
constexpr int CM_FILE_EXIT = 17429;
// One File menu item per viewer plug-in; only the first twenty are answered.
constexpr int CM_VIEWER_FIRST = 17508;
constexpr int CM_VIEWER_LAST = 17527;
// The File menu's recent files, the latest first.
constexpr int CM_RECENT_FIRST = 17530;
constexpr int CM_RECENT_LAST = 17539;

// Window menu.
constexpr int CM_WINDOW_TOOLBAR = 17470;
constexpr int CM_WINDOW_SECONDARY_BAR1 = 17468;
constexpr int CM_WINDOW_SECONDARY_BAR2 = 17469;
constexpr int CM_FILESAVEBITMAP = 17409;
constexpr int CM_FILESAVE_EMF = 17412;
constexpr int CM_SAVETOCLIP = 17411;
constexpr int CM_CASCADECHILDREN = 24361;
constexpr int CM_TILE_HORIZ = 17458;
constexpr int CM_TILECHILDREN = 24362;

// Help menu.
constexpr int CM_HELPCONTENTS = 24390;
constexpr int CM_HELPUSING = 24393;
constexpr int CM_CHECK_UPDATES = 17442;
constexpr int CM_LICENSE_INFO = 17440;
constexpr int CM_HELPABOUT = 17438;

// Commands of the viewers' data windows, forwarded to the open viewer's
// command window.
constexpr int kChildCommandFirst = 9216;
constexpr int kChildCommandLast = 12287;
// The window message that carries a forwarded command (identifier in the
// first parameter) to the viewer's command window.
constexpr unsigned int kCommandMessage = 0x0111;

// Tool-button bitmaps at 96 DPI; from 100 DPI on each identifier plus
// kLargeBitmapOffset gives the larger picture.
constexpr int kBmpOpen = 2056;
constexpr int kBmpPrint = 2852;
constexpr int kBmpPreview = 2853;
constexpr int kBmpHelp = 2857;
constexpr int kLargeBitmapOffset = 4096;
// The client's background logo (a file "logo.wal" in the program folder
// replaces it).
constexpr int kLogo = 2848;
// The frame's icons.
constexpr int kIconLarge = 28995;
constexpr int kIconSmall = 28996;

// Tool-button slots of the shared registry kept by the workbench.
constexpr int kSlotPrint = 12;
constexpr int kSlotPreview = 13;
constexpr int kSlotHelp = 14;

}  // namespace studio
