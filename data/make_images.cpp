// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the panel's pictures: the motor picture (JPEG), the button glyphs and the icons (PNG),
// and writes the pixels of the PNG files as C++ arrays (glyphs/pixels.inc), which the main window
// shows without reading an image file. Not part of the build; rerun by hand after a change and
// commit what it writes:
//   g++ -std=c++20 -fPIC make_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_images
//   QT_QPA_PLATFORM=offscreen ./make_images <data folder>
// With --pixels first, it draws nothing and writes only the arrays, from the PNG files there.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>

namespace {

// Painted at eight times the size and scaled down, for smooth edges at glyph size.
QImage render(int width, int height, const QColor &background,
              const std::function<void(QPainter &)> &paint)
{
    constexpr int scale = 8;
    QImage big(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill is needed even for a transparent
    // background.
    big.fill(background);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    // The paint functions draw in units of the finished picture: a 16 by 16 glyph is painted on
    // 128 by 128 pixels, and a pen 2 units wide covers 16 of them, 2 after the reduction.
    p.scale(scale, scale);
    paint(p);
    p.end();
    return big.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPen pen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A stepper motor seen from its shaft end, slightly from above: square flange with four holes,
// round boss, shaft, and the four coloured leads of its two windings.
void motor(QPainter &p, qreal size)
{
    // All coordinates below lie on a grid 41 units wide. At size 48 this scale of about 1.17
    // multiplies the one render has set; restore gives the caller its transform, pen and brush
    // back.
    p.save();
    p.scale(size / 41.0, size / 41.0);
    // body behind the flange
    p.setPen(pen(QColor(40, 40, 48), 0.8));
    p.setBrush(QColor(70, 74, 84));
    p.drawRoundedRect(QRectF(9, 4, 26, 26), 2, 2);
    // flange
    QLinearGradient face(QPointF(4, 9), QPointF(30, 36));
    face.setColorAt(0, QColor(205, 210, 218));
    face.setColorAt(1, QColor(120, 126, 138));
    p.setBrush(face);
    p.setPen(pen(QColor(50, 54, 62), 0.9));
    p.drawRoundedRect(QRectF(4, 9, 26, 26), 2.5, 2.5);
    p.setBrush(QColor(45, 45, 52));
    p.setPen(Qt::NoPen);
    for (const QPointF &hole :
         {QPointF(7.5, 12.5), QPointF(26.5, 12.5), QPointF(7.5, 31.5), QPointF(26.5, 31.5)})
        p.drawEllipse(hole, 1.4, 1.4);
    // boss and shaft
    QRadialGradient boss(QPointF(15, 20), 9);
    // The gradient's centre lies two units left of and above the boss's own centre (17, 22), so
    // the boss looks lit from the upper left, as the flange does.
    boss.setColorAt(0, QColor(240, 242, 246));
    boss.setColorAt(1, QColor(140, 146, 156));
    p.setBrush(boss);
    p.setPen(pen(QColor(60, 64, 72), 0.8));
    p.drawEllipse(QPointF(17, 22), 6.5, 6.5);
    p.setBrush(QColor(230, 190, 60));
    p.setPen(pen(QColor(120, 90, 20), 0.6));
    p.drawEllipse(QPointF(17, 22), 2.3, 2.3);
    // leads
    const QColor leads[] = {QColor(220, 30, 30), QColor(30, 150, 40), QColor(30, 70, 220),
                            QColor(250, 250, 250)};
    // Each lead is stroked twice along one path, dark at 1.7 and then coloured at 1.0, which
    // leaves a dark edge of 0.35 on either side. The leads start 2.2 units apart and end 4 apart,
    // so they fan out.
    for (int i = 0; i < 4; ++i) {
        QPainterPath lead;
        const qreal y = 8 + i * 2.2;
        lead.moveTo(34, y);
        lead.cubicTo(38, y, 37, 20 + i * 3, 40.5, 24 + i * 4);
        p.setPen(pen(QColor(30, 30, 30), 1.7));
        // drawPath also fills an open path, as if it were closed; without this the shaft's brush
        // would fill the curve.
        p.setBrush(Qt::NoBrush);
        p.drawPath(lead);
        p.setPen(pen(leads[i], 1.0));
        p.drawPath(lead);
    }
    p.restore();
}

// The glyph functions from here on draw on a grid of 16 by 16 units, the size main renders them
// at. The mark is stroked dark and wide, then bright and narrow, for an outline of 0.6.
void check(QPainter &p, const QColor &colour)
{
    QPainterPath mark;
    mark.moveTo(3, 8.5);
    mark.lineTo(6.5, 12.5);
    mark.lineTo(13, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(colour.darker(150), 3.2));
    p.drawPath(mark);
    p.setPen(pen(colour, 2.0));
    p.drawPath(mark);
}

// Both dark strokes come before both bright ones; finishing one diagonal first would let the dark
// edge of the other cut across it in the middle.
void cross(QPainter &p, const QColor &colour)
{
    p.setPen(pen(colour.darker(150), 3.2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    p.setPen(pen(colour, 2.0));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void noSign(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(190, 20, 20), 2.2));
    p.drawEllipse(QPointF(8, 8), 5.6, 5.6);
    // The bar's ends lie about 5.4 units from the centre, within the ring's stroke (4.5 to 6.7),
    // so their round caps don't show outside it.
    p.drawLine(QPointF(4.2, 4.2), QPointF(11.8, 11.8));
}

void retry(QPainter &p)
{
    const QColor green(20, 140, 40);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(green, 2.0));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 100 to 380 degrees, leaving a gap of 80 at the upper right; the head sits at the 100
    // degree end and points clockwise into it.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 280 * 16);
    QPainterPath head;
    head.moveTo(7.2, 0.6);
    head.lineTo(11.0, 2.7);
    head.lineTo(7.4, 5.4);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPath(head);
}

void help(QPainter &p)
{
    p.setPen(pen(QColor(20, 40, 140), 1.0));
    p.setBrush(QColor(60, 110, 220));
    p.drawEllipse(QPointF(8, 8), 7, 7);
    QFont font("Liberation Sans");
    // The size is in painter units, so the letter grows with the enlarged canvas and shrinks back
    // with it.
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16.5), Qt::AlignCenter, "?");
}

// The shutter and the label are fractions of r, so the same drawing serves the save glyph at 13
// units and the small disk in exitDoor at 9.5. The fixed 0.8 and 0.6 keep them off the outline.
void floppy(QPainter &p, const QRectF &r)
{
    p.setPen(pen(QColor(20, 30, 90), 0.8));
    p.setBrush(QColor(50, 80, 180));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(
        QRectF(r.left() + r.width() * 0.2, r.top() + 0.8, r.width() * 0.6, r.height() * 0.38));
    p.setBrush(QColor(170, 175, 185));
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.35, r.width() * 0.5,
                      r.height() * 0.35 - 0.6));
}

void folder(QPainter &p)
{
    p.setPen(pen(QColor(130, 90, 10), 0.8));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(12.5, 5);
    back.lineTo(12.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    // The front shares the bottom corners of the back and is drawn later, so it covers the back's
    // lower part and looks like an open flap.
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(4, 7.5);
    front.lineTo(15, 7.5);
    front.lineTo(12.5, 13.5);
    front.closeSubpath();
    p.setBrush(QColor(250, 220, 120));
    p.drawPath(front);
}

void exitDoor(QPainter &p)
{
    floppy(p, QRectF(0.5, 0.5, 9.5, 9.5));
    // an arrow leaving to the right
    p.setPen(pen(QColor(190, 30, 30), 2.0));
    p.drawLine(QPointF(6.5, 12.5), QPointF(13, 12.5));
    QPainterPath head;
    // The head reaches back to 11.5, past the shaft's end at 13, and so hides its round cap.
    head.moveTo(15.5, 12.5);
    head.lineTo(11.5, 9.3);
    head.lineTo(11.5, 15.7);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 30, 30));
    p.drawPath(head);
}

// A quality of -1 leaves the choice to Qt's default for the format. A failure is reported and
// returned, not fatal, so the caller can go on with the other pictures.
bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    if (!image.save(path, format, quality)) {
        qWarning("cannot write %s", qPrintable(path));
        return false;
    }
    return true;
}

// The pixels of each PNG file as Qt's own PNG reader gives them, in its format, row after row:
// what QIcon would hold after reading the file from the program's resources.
bool writePixels(const QString &dir)
{
    QStringList files = {QStringLiteral("moradel.png")};
    // Every PNG in the folder is taken, drawn by this program or not. Sorting by name keeps the
    // array numbers the same from run to run over the same files.
    const QStringList glyphs = QDir(dir + QStringLiteral("/glyphs"))
                                   .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString &glyph : glyphs)
        files << QStringLiteral("glyphs/") + glyph;
    QByteArray out = "// SPDX-License-Identifier: GPL-3.0-or-later\n"
                     "// Written by data/make_images.cpp from the PNG files, which stay the\n"
                     "// pictures of record: the pixels of each as Qt's PNG reader gives them,\n"
                     "// 0xAARRGGBB (QImage::Format_ARGB32), row after row. Rerun it, never edit.\n"
                     "// clang-format off\n";
    QByteArray table = "constexpr Pixels AllPixels[] = {\n";
    int index = 0;
    for (const QString &file : files) {
        const QImage image(dir + u'/' + file);
        // The loop below reads each pixel as a 32-bit QRgb, so a file Qt loads in another format
        // is refused. The return comes before pixels.inc is opened, which leaves the previous one
        // untouched.
        if (image.isNull() || image.format() != QImage::Format_ARGB32) {
            qWarning("%s: no ARGB32 picture", qPrintable(file));
            return false;
        }
        const QByteArray array = "pixels" + QByteArray::number(index++);
        out += "constexpr unsigned int " + array + "[] = {\n";
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Padding to eight digits keeps the leading zeros of a low alpha: ff becomes
                // 0x000000ff.
                out += QByteArray::number(row[x], 16).rightJustified(8, '0').prepend("0x");
                // A line breaks after eight pixels and at the end of each row, so a row of 16
                // takes two lines and no line mixes two rows.
                out += (x + 1) % 8 == 0 || x + 1 == image.width() ? ",\n" : ", ";
            }
        }
        out += "};\n";
        // The key has the form of a resource path, such as :/glyphs/yes.png, and goes with the
        // width, the height and the array's name.
        table += "    {\":/" + file.toLatin1() + "\", " + QByteArray::number(image.width()) + ", " +
                 QByteArray::number(image.height()) + ", " + array + "},\n";
    }
    // The table follows the arrays because its entries name them, and C++ needs them declared
    // first.
    out += table + "};\n// clang-format on\n";
    QFile inc(dir + QStringLiteral("/glyphs/pixels.inc"));
    if (!inc.open(QIODevice::WriteOnly | QIODevice::Truncate) || inc.write(out) != out.size()) {
        qWarning("cannot write %s", qPrintable(inc.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing the question mark in help needs Qt's fonts, which need a QGuiApplication.
    QGuiApplication app(argc, argv);
    const bool pixelsOnly = argc > 1 && QByteArray(argv[1]) == "--pixels";
    const int folderArgument = pixelsOnly ? 2 : 1;
    const QString dir =
        argc > folderArgument ? QString::fromLocal8Bit(argv[folderArgument]) : QStringLiteral(".");
    if (pixelsOnly)
        return writePixels(dir) ? 0 : 1;
    const QColor clear(0, 0, 0, 0);
    const QColor face(240, 240, 240);
    bool ok = true;

    // JPEG has no transparency, so this picture gets an opaque grey ground, while the icon below
    // is drawn afresh at 48 on a clear one.
    QImage picture = render(41, 41, face, [](QPainter &p) { motor(p, 41); });
    ok &= save(picture.convertToFormat(QImage::Format_RGB888), dir + "/motore.jpg", "JPEG", 92);
    // With &= the save on the right runs even after an earlier failure, which && would skip.
    ok &=
        save(render(48, 48, clear, [](QPainter &p) { motor(p, 48); }), dir + "/moradel.png", "PNG");

    const struct
    {
        const char *name;
        std::function<void(QPainter &)> paint;
    } glyphs[] = {
        {"yes", [](QPainter &p) { check(p, QColor(30, 150, 40)); }},
        {"ok", [](QPainter &p) { check(p, QColor(30, 150, 40)); }},
        {"cancel", [](QPainter &p) { cross(p, QColor(210, 30, 30)); }},
        {"no", noSign},
        {"retry", retry},
        {"help", help},
        {"salva", [](QPainter &p) { floppy(p, QRectF(1.5, 1.5, 13, 13)); }},
        {"load", folder},
        {"exit", exitDoor},
    };
    // QImage::save creates no folders, so glyphs must already exist in the data folder.
    for (const auto &glyph : glyphs)
        ok &= save(render(16, 16, clear, glyph.paint),
                   dir + "/glyphs/" + QString::fromLatin1(glyph.name) + ".png", "PNG");
    // The arrays are read back from the files just saved, so this comes last, and only if every
    // save succeeded; otherwise pixels.inc could mix new pictures with old.
    return ok && writePixels(dir) ? 0 : 1;
}
