/*
 * Asks the X command line tools about a window by its id and parses their text output. The client
 * rectangle and the frame widths are read separately, then added to give the framed rectangle.
 */
#include "WindowFrame.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace lumetra::test {

namespace {
// What the X tool prints about the window; empty when it fails.
QString ask(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}
}  // namespace

QRect screenRect(const QWidget& w) {
    const QString out = ask(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w.winId())});
    if (out.isEmpty()) return {};
    const auto field = [&](const char* name) {
        // The optional minus admits windows partly off the left or top edge; a label that is not
        // found reads as 0.
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return re.match(out).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

QMargins frameExtents(const QWidget& w) {
    const QString out = ask(QStringLiteral("xprop"),
                            {QStringLiteral("-id"), QString::number(w.winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QStringList v = out.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (v.size() != 4) return {};
    // The property lists left, right, top, bottom, whereas QMargins takes left, top, right,
    // bottom: "2, 2, 28, 2" becomes QMargins(2, 28, 2, 2).
    return QMargins(v[0].trimmed().toInt(), v[2].trimmed().toInt(), v[1].trimmed().toInt(), v[3].trimmed().toInt());
}

QRect framedOnScreen(const QWidget& w) {
    const QRect client = screenRect(w);
    const QMargins frame = frameExtents(w);
    // A frame of four zeros counts as unreadable, so an undecorated window gives an empty
    // rectangle too.
    if (client.isEmpty() || frame.isNull()) return {};
    return client.marginsAdded(frame);
}

}  // namespace lumetra::test
