// Draws the program's window pictures: the main window background, the login window
// (white is transparent) and the three picture buttons.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

void drawBackground(const QString& path) {
    // The format has no alpha, so the translucent shapes below are blended into the sky for good.
    QImage img(1024, 683, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 683);
    sky.setColorAt(0, QColor(0x17, 0x3f, 0x6e));
    sky.setColorAt(0.6, QColor(0x2f, 0x6d, 0xa8));
    sky.setColorAt(1, QColor(0x9c, 0xc3, 0xe6));
    p.fillRect(img.rect(), sky);
    // Soft bands suggesting a skyline of workplaces.
    p.setPen(Qt::NoPen);
    // The remainders vary the bars without randomness, so each run draws the same picture. For i =
    // 1 the width is 40 + 37 = 77, the height 90 + 53 = 143 and the top 683 - 143 = 540. Bars
    // start 58 apart, so wider ones overlap the next and look brighter there.
    for (int i = 0; i < 18; ++i) {
        const int w = 40 + (i * 37) % 50;
        const int h = 90 + (i * 53) % 140;
        p.setBrush(QColor(255, 255, 255, 28 + (i % 3) * 10));
        p.drawRect(i * 58, 683 - h, w, h);
    }
    // The gradient's radius equals the circle's and its alpha reaches 0 at the rim, so no edge
    // shows.
    QRadialGradient glow(860, 120, 220);
    glow.setColorAt(0, QColor(255, 236, 180, 140));
    glow.setColorAt(1, QColor(255, 236, 180, 0));
    p.setBrush(glow);
    p.drawEllipse(QPoint(860, 120), 220, 220);
    img.save(path);
}

void drawLogin(const QString& path) {
    QImage img(700, 450, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Smoothed edges would mix the outline with the white ground into near-white pixels, which are
    // not transparent and would show as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(20, 20, 660, 410), 28, 28);
    QLinearGradient g(0, 20, 0, 430);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x86));
    // Two stops this close make a nearly hard edge. Over the 410 pixels from y = 20 they fall at
    // about 176 and 180, so both lines of text lie on the dark part.
    g.setColorAt(0.38, QColor(0x2f, 0x6d, 0xa8));
    g.setColorAt(0.39, QColor(0xee, 0xf3, 0xf9));
    g.setColorAt(1, QColor(0xdc, 0xe6, 0xf2));
    p.fillPath(outline, g);
    // One step short of pure white, which would turn the letters transparent.
    p.setPen(QColor(0xfe, 0xfe, 0xfe));
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(20, 50, 660, 60), Qt::AlignCenter, QStringLiteral("Lumetra"));
    f.setPixelSize(20);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(20, 110, 660, 30), Qt::AlignCenter, QStringLiteral("工会会员管理系统"));
    img.save(path);
}

void drawButton(const QString& path, const QColor& colour, const QString& caption, int symbol) {
    // Has real alpha, unlike the login picture, so the rounded corners can be smoothed.
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 200);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour);
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(6, 6, 188, 188), 30, 30);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (symbol == 0) {  // people
        p.drawEllipse(QPointF(78, 62), 20, 20);
        p.drawEllipse(QPointF(126, 62), 20, 20);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 180
        // * 16 draws the upper half as shoulders.
        p.drawArc(QRectF(44, 92, 68, 60), 0, 180 * 16);
        p.drawArc(QRectF(92, 92, 68, 60), 0, 180 * 16);
    } else if (symbol == 1) {  // bars
        // Each bar rises 22 higher than the one before: the tops are at 120, 98, 76 and 54 above a
        // base of 140.
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(60 + i * 28, 140), QPointF(60 + i * 28, 120 - i * 22));
    } else {  // ledger
        p.drawRoundedRect(QRectF(58, 40, 84, 104), 8, 8);
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(74, 70 + i * 24), QPointF(126, 70 + i * 24));
    }
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The caption starts at y = 152, just below the lowest symbol, whose 8-wide stroke around 144
    // ends at 148.
    p.drawText(QRect(0, 152, 200, 34), Qt::AlignCenter, caption);
    img.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any text is drawn, as fonts need it. It also removes Qt's own options from
    // argc and argv, so argv[1] is the folder even after "-platform offscreen".
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The folder has to exist already, since saving an image creates none.
    drawBackground(dir + QStringLiteral("/background.png"));
    drawLogin(dir + QStringLiteral("/login.png"));
    drawButton(dir + QStringLiteral("/button1.png"), QColor(0x2e, 0x8b, 0x57), QStringLiteral("会员管理"), 0);
    drawButton(dir + QStringLiteral("/button2.png"), QColor(0xd2, 0x69, 0x1e), QStringLiteral("收费统计"), 1);
    drawButton(dir + QStringLiteral("/button3.png"), QColor(0x46, 0x68, 0xb4), QStringLiteral("财务管理"), 2);
    return 0;
}
