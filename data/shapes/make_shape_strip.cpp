// Writes Data/Editor/Shapes/Default.bmp, the Default library's picker strip
// (the shape strip and the outline dialog show it), drawn from the library
// file itself. Usage: qv_make_shape_strip <folder holding Data/>
#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "kxuilib/shapes/shapeinfo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_make_shape_strip <folder holding Data/>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::u16string root = QString::fromLocal8Bit(argv[1]).toStdU16String();
  CShapeParser lib;
  const std::u16string xml = root + u"/Data/Editor/Shapes/Default.xml";
  CKXImage strip;
  if (!lib.OpenParse(xml.c_str()) || !lib.DrawPickerStrip(strip)) {
    std::fprintf(stderr, "cannot draw the Default shapes\n");
    return 1;
  }
  const std::u16string out = root + u"/Data/Editor/Shapes/Default.bmp";
  return strip.SaveFile(out.c_str(), CXIMAGE_FORMAT_BMP) ? 0 : 1;
}
