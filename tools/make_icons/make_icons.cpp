// Draws the thirteen 12 x 14 object icons as pixel maps, the card picture of
// the splash window and the application icon at the desktop's sizes, and writes them into the given folder (the
// project's imgs).

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const QMap<char, QColor>& Palette() {
  static const QMap<char, QColor> palette{
      {' ', QColor(255, 255, 255)}, {'k', QColor(24, 24, 32)},    {'d', QColor(70, 72, 84)},
      {'g', QColor(128, 130, 140)}, {'l', QColor(196, 198, 206)}, {'w', QColor(246, 246, 238)},
      {'s', QColor(168, 172, 184)}, {'b', QColor(40, 90, 210)},   {'B', QColor(130, 170, 245)},
      {'r', QColor(205, 40, 35)},   {'R', QColor(240, 120, 105)}, {'m', QColor(130, 20, 20)},
      {'G', QColor(30, 150, 70)},   {'h', QColor(140, 215, 150)}, {'o', QColor(235, 135, 20)},
      {'O', QColor(250, 190, 110)}, {'y', QColor(250, 205, 40)},  {'Y', QColor(255, 240, 150)},
      {'c', QColor(150, 95, 45)},   {'n', QColor(36, 48, 96)},
  };
  return palette;
}

using TPixelMap = std::vector<std::string>;  // 14 rows of 12 characters

QImage FromMap(const TPixelMap& rows) {
  for (const std::string& row : rows)
    if (row.size() != 12) std::fprintf(stderr, "row is not 12 pixels wide: '%s'\n", row.c_str());
  QImage image(12, 14, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < 14 && y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < 12 && x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x)
      image.setPixelColor(x, y,
                          Palette().value(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], Qt::magenta));
  return image;
}

// A filing-system ROM: a DIL chip whose body carries the family colour; the
// patched images wear a small yellow star.
TPixelMap RomChip(char chFamily, bool lPatched) {
  TPixelMap rows = {
      "            ", "   kkllkk   ", " sskkkkkkss ", "   kkkkkk   ", " sskXXXXkss ", "   kXXXXk   ", " sskXXXXkss ",
      "   kXXXXk   ", " sskXXXXkss ", "   kXXXXk   ", " sskkkkkkss ", "   kkkkkk   ", " sskkkkkkss ", "            ",
  };
  const char* star[5] = {"  y  ", " yYy ", "yyYyy", " yyy ", " y y "};
  for (std::string& row : rows)
    for (char& ch : row)
      if (ch == 'X') ch = chFamily;
  if (lPatched)
    for (std::size_t y = 0; y < 5; ++y)
      for (std::size_t x = 0; x < 5; ++x)
        if (star[y][x] != ' ') rows[9 + y][7 + x] = star[y][x];
  return rows;
}

// Order and file names as the program loads them.
struct TIcon {
  const char* strFile;
  TPixelMap map;
};

std::vector<TIcon> Icons() {
  return {
      {"object_other.bmp",
       {"            ", "  kkkkkkk   ", "  kwwwwwkk  ", "  kwwwwwklk ", "  kwwwwwkkkk", "  kwwbbbwwwk", "  kwbwwwbwwk",
        "  kwwwwwbwwk", "  kwwwwbwwwk", "  kwwwbwwwwk", "  kwwwwwwwwk", "  kwwwbwwwwk", "  kkkkkkkkkk",
        "            "}},
      {"object_disc_adfs.bmp",
       {"            ", "ddddsssssdd ", "ddddskkssddd", "ddddskkssddd", "ddddsssssddd", "dddddddddddd", "dwwwwwwwwwwd",
        "dwGGGGGGGGwd", "dwwwwwwwwwwd", "dwhhhhhhhhwd", "dwwwwwwwwwwd", "dwwwwwwwwwwd", "dddddddddddd",
        "            "}},
      {"object_disc_dfs.bmp",
       {"            ", "dddddddddddd", "dwwwwwwwwwwd", "dwbbbbbbbbwd", "dwwwwwwwwwwd", "dddddddddddd", "dddddllddddd",
        "ddddlwwldddd", "ddddlwwldddd", "dddddllddddd", "dddddkkddddd", "dddddkkddddd", "dddddddddddd",
        "            "}},
      {"object_disc_dfs_squashed.bmp",
       {"    oooo    ", "    oooo    ", "  oooooooo  ", "   oooooo   ", "    oooo    ", "     oo     ", "dddddddddddd",
        "dwbbbbbbbbwd", "dddddddddddd", "dddddllddddd", "ddddlwwldddd", "dddddllddddd", "dddddkkddddd",
        "            "}},
      {"object_disc_tape.bmp",
       {"            ", "            ", " kkkkkkkkkk ", "kooooooooook", "kowwwwwwwwok", "kowkkwwkkwok", "kowkwggwkwok",
        "kowkkwwkkwok", "kowwwwwwwwok", "kooooooooook", "kkkggggggkkk", " kkkkkkkkkk ", "            ",
        "            "}},
      {"object_tool.bmp",
       {"            ", "            ", "    kkkk    ", "   kk  kk   ", " mmmmmmmmmm ", "mRRRRRRRRRRm", "mrrrrrrrrrrm",
        "mmmmmyymmmmm", "mrrrrrrrrrrm", "mrrrrrrrrrrm", "mrrrrrrrrrrm", "mmmmmmmmmmmm", "            ",
        "            "}},
      {"object_fs_dfs.bmp", RomChip('b', false)},
      {"object_fs_adfs.bmp", RomChip('G', false)},
      {"object_fs_dnfs.bmp", RomChip('o', false)},
      {"object_fs_dfs_patched.bmp", RomChip('b', true)},
      {"object_fs_adfs_patched.bmp", RomChip('G', true)},
      {"object_fs_dnfs_patched.bmp", RomChip('o', true)},
      {"object_deleted.bmp",
       {"            ", "    dddd    ", "dddddddddddd", "dlllllllllld", " dddddddddd ", " dlglglglgd ", " dlglglglgd ",
        " dlglglglgd ", " dlglglglgd ", " dlglglglgd ", " dlglglglgd ", " dlglglglgd ", " dddddddddd ",
        "            "}},
  };
}

// The splash window's background: an SD card seen from its label side, on white
// (white is see-through in the window, so the card itself has no pure white). The lower part of the body stays plain
// and dark for the window's text lines.
QImage CardPicture() {
  QImage image(358, 480, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QPainterPath body;
  body.moveTo(14, 24);
  body.quadTo(14, 8, 30, 8);
  body.lineTo(262, 8);
  body.lineTo(344, 90);
  body.lineTo(344, 456);
  body.quadTo(344, 472, 328, 472);
  body.lineTo(30, 472);
  body.quadTo(14, 472, 14, 456);
  body.closeSubpath();
  QLinearGradient shade(0, 0, 358, 480);
  shade.setColorAt(0, QColor(58, 62, 74));
  shade.setColorAt(1, QColor(22, 24, 32));
  p.fillPath(body, shade);
  p.setPen(QPen(QColor(110, 116, 130), 2));
  p.drawPath(body);

  // Contacts along the top edge.
  p.setPen(Qt::NoPen);
  QLinearGradient gold(0, 20, 0, 70);
  gold.setColorAt(0, QColor(250, 220, 120));
  gold.setColorAt(1, QColor(196, 150, 40));
  for (int i = 0; i < 8; ++i) p.fillRect(QRectF(36 + i * 28, 20, 18, 52), gold);

  // The label.
  QPainterPath label;
  label.addRoundedRect(QRectF(34, 96, 290, 206), 14, 14);
  QLinearGradient labelShade(34, 96, 324, 302);
  labelShade.setColorAt(0, QColor(36, 96, 200));
  labelShade.setColorAt(1, QColor(110, 40, 160));
  p.fillPath(label, labelShade);

  // Stylised tracks of a disc behind the name.
  p.save();
  p.setClipPath(label);
  p.setPen(QPen(QColor(255, 255, 255, 46), 3));
  for (int r = 30; r <= 120; r += 18) p.drawEllipse(QPointF(250, 200), r, r);
  p.restore();

  QFont title("DejaVu Sans", 38, QFont::Bold);
  p.setFont(title);
  // Not pure white: white is what the splash window leaves see-through.
  p.setPen(QColor(252, 252, 250));
  p.drawText(QRectF(34, 120, 290, 70), Qt::AlignCenter, "Zelto");
  QFont sub("DejaVu Sans", 13);
  p.setFont(sub);
  p.setPen(QColor(230, 235, 255));
  p.drawText(QRectF(34, 190, 290, 30), Qt::AlignCenter, "MMC / SD card explorer");
  QFont small("DejaVu Sans", 10);
  p.setFont(small);
  p.drawText(QRectF(34, 220, 290, 50), Qt::AlignCenter, "for the BBC Micro, BBC Master\nand Acorn Electron");

  // Write-protect slider in its notch, inside the left edge: nothing sticks out of
  // the card's outline.
  p.fillRect(QRectF(15, 124, 9, 52), QColor(16, 18, 24));
  p.fillRect(QRectF(16, 130, 7, 22), QColor(200, 200, 206));
  return image;
}

}  // namespace

// The application icon for desktops: the card, notched corner up right, with a
// blue label and a white "Z", drawn as paths so every size is sharp. Transparent
// around the card, unlike the bitmaps above.
QImage AppIcon(int intSize) {
  QImage image(intSize, intSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(intSize / 64.0, intSize / 64.0);

  QPainterPath body;
  body.moveTo(10, 6);
  body.lineTo(44, 6);
  body.lineTo(56, 18);
  body.lineTo(56, 58);
  body.lineTo(10, 58);
  body.closeSubpath();
  QLinearGradient shade(0, 0, 64, 64);
  shade.setColorAt(0, QColor(64, 68, 82));
  shade.setColorAt(1, QColor(24, 26, 34));
  p.fillPath(body, shade);
  p.setPen(QPen(QColor(16, 16, 22), 1.5));
  p.drawPath(body);

  p.setPen(Qt::NoPen);
  for (int i = 0; i < 4; ++i) p.fillRect(QRectF(14 + i * 7, 9, 4, 9), QColor(232, 196, 90));

  QPainterPath label;
  label.addRoundedRect(QRectF(14, 24, 38, 30), 4, 4);
  QLinearGradient labelShade(14, 24, 52, 54);
  labelShade.setColorAt(0, QColor(40, 104, 214));
  labelShade.setColorAt(1, QColor(116, 44, 168));
  p.fillPath(label, labelShade);

  QPainterPath zed;
  zed.moveTo(22, 30);
  zed.lineTo(44, 30);
  zed.lineTo(44, 34);
  zed.lineTo(29, 47);
  zed.lineTo(44, 47);
  zed.lineTo(44, 51);
  zed.lineTo(22, 51);
  zed.lineTo(22, 47);
  zed.lineTo(37, 34);
  zed.lineTo(22, 34);
  zed.closeSubpath();
  p.fillPath(zed, QColor(250, 250, 248));
  return image;
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  int intFailures = 0;
  for (const TIcon& icon : Icons())
    if (!FromMap(icon.map).save(folder.filePath(icon.strFile), "BMP")) ++intFailures;
  if (!CardPicture().save(folder.filePath("mmc_card.png"), "PNG")) ++intFailures;
  // Desktop icons, one file per size of the hicolor theme, installed as apps/zeltoexplorer.png.
  if (!folder.mkpath("app")) ++intFailures;
  for (int intSize : {16, 24, 32, 48, 64, 128, 256})
    if (!AppIcon(intSize).save(folder.filePath(QString("app/zeltoexplorer-%1.png").arg(intSize)), "PNG")) ++intFailures;
  return intFailures == 0 ? 0 : 1;
}
