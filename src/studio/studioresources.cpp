/*
 * Draws the workbench's pictures with QPainter and lays out the frame's menu, then registers both
 * with the message module. AddStudioResources is the entry point: it gives the module a callback
 * for each identifier, and the menu and pictures are made through those callbacks. The drawing
 * functions each make their own image and painter, so they share no state and can run in any
 * order. Tool pictures are laid out on a 16-unit grid and the icon on a 32-unit one, then scaled
 * to the size asked for.
 */
#include "studio/studioresources.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "studio/studiocommands.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace studio {
namespace {

// The identifier carried by the action is all that ties an item to its effect: no handler is
// connected here, and TheFrame reads the number back through widgetextras::CommandId.
void AddItem(QMenu* menu, const char* text, int id) {
  menu->addAction(widgetextras::NewCommand(menu, QString::fromUtf8(text), id));
}

// The menu as the resource defines it; the client localises it and adds the
// viewers' items at set-up.
void FillMainMenu(QMenu& bar) {
  QMenu* file = bar.addMenu(QStringLiteral("&File"));
  AddItem(file, "&Close the current file", CM_FILECLOSE);
  file->addSeparator();
  AddItem(file, "&Print Preview...", CM_FILEPRINTPREVIEW);
  AddItem(file, "Print &Setup...", CM_FILEPRINTSETUP);
  AddItem(file, "P&rint...", CM_FILEPRINT);
  file->addSeparator();
  AddItem(file, "&Exit", CM_FILE_EXIT);

  QMenu* window = bar.addMenu(QStringLiteral("&Window"));
  AddItem(window, "&Main ToolBar", CM_WINDOW_TOOLBAR);
  AddItem(window, "Secondary Bar #1", CM_WINDOW_SECONDARY_BAR1);
  AddItem(window, "Secondary Bar #2", CM_WINDOW_SECONDARY_BAR2);
  window->addSeparator();
  AddItem(window, "&Save Current View to File", CM_FILESAVEBITMAP);
  AddItem(window, "Save Current View to MetaFile", CM_FILESAVE_EMF);
  AddItem(window, "Copy Current &View to Clipboard", CM_SAVETOCLIP);
  window->addSeparator();
  AddItem(window, "&Cascade", CM_CASCADECHILDREN);
  AddItem(window, "Tile &Horizontal", CM_TILE_HORIZ);
  AddItem(window, "Tile &Vertical", CM_TILECHILDREN);

  QMenu* help = bar.addMenu(QStringLiteral("&Help"));
  AddItem(help, "&Help Contents", CM_HELPCONTENTS);
  help->addSeparator();
  AddItem(help, "Check for &Updates", CM_CHECK_UPDATES);
  AddItem(help, "&License Info", CM_LICENSE_INFO);
  help->addSeparator();
  AddItem(help, "&About...", CM_HELPABOUT);
}

// Tool pictures are drawn on the classic button face (light grey 192, 192,
// 192), which the buttons make transparent.
QImage Canvas(int size) {
  // A new QImage has uninitialised pixels, so the fill must come before any drawing that leaves
  // part of the face uncovered.
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(QColor(192, 192, 192));
  return image;
}

// Maps the 16-unit grid to the picture: at 24 pixels the factor is 1.5, so a pen of width 1
// becomes 1.5 pixels wide. The scale multiplies the transform already set, so call this once on a
// new painter.
void Prepare(QPainter& p, int size) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 16.0, size / 16.0);
}

QImage DrawOpen(int size) {
  QImage image = Canvas(size);
  QPainter p(&image);
  Prepare(p, size);
  p.setPen(QPen(QColor(128, 96, 0), 1));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(QRectF(1.5, 4.5, 12, 9));
  p.drawRect(QRectF(1.5, 2.5, 5, 2));
  QPainterPath front;
  front.moveTo(1.5, 13.5);
  front.lineTo(4.5, 7.5);
  front.lineTo(15.5, 7.5);
  front.lineTo(13.5, 13.5);
  front.closeSubpath();
  p.setBrush(QColor(255, 228, 130));
  // The flap comes last because it covers part of the back; their lower edges coincide, from 1.5
  // to 13.5 at height 13.5.
  p.drawPath(front);
  return image;
}

QImage DrawPrint(int size) {
  QImage image = Canvas(size);
  QPainter p(&image);
  Prepare(p, size);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 7, 5));
  p.setBrush(QColor(96, 96, 96));
  p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 10.5, 7, 4.5));
  p.setPen(QPen(QColor(0, 160, 0), 1));
  p.drawPoint(QPointF(12.5, 8.5));
  return image;
}

QImage DrawPreview(int size) {
  QImage image = Canvas(size);
  QPainter p(&image);
  Prepare(p, size);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 0.5, 10, 14));
  p.setPen(QPen(QColor(128, 128, 128), 1));
  // Gives five lines of text, at 3.5, 5.5, 7.5, 9.5 and 11.5; the next, 13.5, fails the test.
  for (double y = 3.5; y < 13; y += 2) p.drawLine(QPointF(3, y), QPointF(10, y));
  p.setPen(QPen(QColor(0, 0, 128), 1.5));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(QPointF(9.5, 8.5), 3.5, 3.5);
  p.drawLine(QPointF(12, 11), QPointF(15, 14.5));
  return image;
}

QImage DrawHelp(int size) {
  QImage image = Canvas(size);
  QPainter p(&image);
  Prepare(p, size);
  p.setPen(QPen(QColor(0, 0, 128), 1));
  p.setBrush(QColor(40, 90, 200));
  p.drawEllipse(QRectF(1, 1, 14, 14));
  QFont font;
  font.setBold(true);
  // The size is in grid units, because the painter's scale applies to text too: 11 becomes 16.5
  // pixels in the 24-pixel picture.
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
  return image;
}

// The frame's icon: a small trace on a dark page.
QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 60, 110));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  QPainterPath trace;
  trace.moveTo(3, 17);
  const double ys[] = {17, 15, 19, 8, 26, 14, 18, 16, 17};
  // Starts at 1 because moveTo has already placed the first point. The last x is 3 + 8 * 3.25 =
  // 29, inside the page's right edge at 31.
  for (int i = 1; i < 9; ++i) trace.lineTo(3 + i * 3.25, ys[i]);
  p.setPen(QPen(QColor(0, 220, 90), 2.2));
  // With a brush set, drawPath would also fill between the open trace and the straight line that
  // closes it.
  p.setBrush(Qt::NoBrush);
  p.drawPath(trace);
  return image;
}

// The background logo of the empty client: a panel of quiet EEG traces.
QImage DrawLogo() {
  // Wide enough for a viewer's product name and version in the 30-pixel bold
  // lines drawn over it.
  const int w = 720, h = 380;
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient face(0, 0, 0, h);
  face.setColorAt(0, QColor(34, 62, 98));
  face.setColorAt(1, QColor(16, 32, 56));
  p.setPen(QPen(QColor(90, 130, 180), 2));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 18, 18);
  // The traces keep clear of the upper band, where the version lines go: the
  // workbench's from 77 pixels above the middle, the viewer's a line below it,
  // ending a few pixels above the middle.
  const int traces = 6;
  for (int t = 0; t < traces; ++t) {
    // The bases run from 190 + 18 = 208 down to 348. The two sines add at most 9 pixels either
    // way, so the first trace rises no higher than 199, still below the middle at 190.
    const double base = h / 2 + 18 + t * 28.0;
    QPainterPath path;
    for (int x = 24; x <= w - 24; x += 2) {
      const double u = x / 37.0;
      // The fourth trace gets one spike: half a sine wave between x = 380 and 410, zero at both
      // ends so the curve does not jump, and 18 pixels upwards halfway, since y grows downwards.
      const double y = base + 6 * std::sin(u * (1.3 + 0.11 * t) + t) + 3 * std::sin(u * 4.7 + 2 * t) +
                       (t == 3 && x > 380 && x < 410 ? -18 * std::sin((x - 380) / 30.0 * M_PI) : 0);
      if (x == 24)
        path.moveTo(x, y);
      else
        path.lineTo(x, y);
    }
    p.setPen(QPen(QColor::fromHsv((150 + 12 * t) % 360, 120, 235), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  return image;
}

// The about box's logo: a band with the product title over a few traces.
QImage DrawAboutLogo(int scale) {
  // This painter is not scaled; the lengths are multiplied by scale instead, giving 576 x 128
  // pixels at 1 and 1152 x 256 at 2.
  const int w = 576 * scale, h = 128 * scale;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient face(0, 0, w, 0);
  face.setColorAt(0, QColor(16, 32, 56));
  face.setColorAt(1, QColor(40, 80, 128));
  p.fillRect(image.rect(), face);
  for (int t = 0; t < 4; ++t) {
    QPainterPath path;
    const double base = (70 + t * 14) * scale;
    for (int x = 0; x <= w; x += 2) {
      const double u = x / (31.0 * scale);
      const double y = base + scale * (4 * std::sin(u * (1.1 + 0.2 * t) + t) + 2 * std::sin(u * 3.9 + t));
      if (x == 0)
        path.moveTo(x, y);
      else
        path.lineTo(x, y);
    }
    p.setPen(QPen(QColor::fromHsv((160 + 15 * t) % 360, 110, 220), 1.2 * scale));
    p.drawPath(path);
  }
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(30 * scale);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(20 * scale, 10 * scale, w, 44 * scale), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromLatin1(kProductTitle));
  return image;
}

}  // namespace

void AddStudioResources(PModule& module) {
  module.AddBitmap(2881, [] { return DrawAboutLogo(1); });
  // 6977 is 2881 + kLargeBitmapOffset, the pairing the tool buttons use, but drawn at twice the
  // size instead of one and a half times.
  module.AddBitmap(6977, [] { return DrawAboutLogo(2); });
  module.AddMenu(kMainMenu, FillMainMenu);
  struct Picture {
    int id;
    QImage (*draw)(int);
  };
  const Picture pictures[] = {
      {kBmpOpen, DrawOpen}, {kBmpPrint, DrawPrint}, {kBmpPreview, DrawPreview}, {kBmpHelp, DrawHelp}};
  for (const Picture& picture : pictures) {
    // A callback may run after this function has returned and its array is gone, so it captures a
    // copy of the function pointer, not a reference to picture.
    auto draw = picture.draw;
    module.AddBitmap(picture.id, [draw] { return draw(16); });
    module.AddBitmap(picture.id + kLargeBitmapOffset, [draw] { return draw(24); });
  }
  // The menu painter shows the picture whose identifier is the item's command.
  module.AddBitmap(CM_FILEPRINT, [] { return DrawPrint(16); });
  module.AddBitmap(CM_FILEPRINTPREVIEW, [] { return DrawPreview(16); });
  module.AddBitmap(CM_HELPCONTENTS, [] { return DrawHelp(16); });
  module.AddBitmap(kLogo, DrawLogo);
  module.AddBitmap(kIconLarge, [] { return DrawIcon(32); });
  module.AddBitmap(kIconSmall, [] { return DrawIcon(16); });
}

}  // namespace studio
