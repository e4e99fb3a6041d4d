#include "CommandIcons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <QPixmap>

namespace CommandIcons {

QString plainCaption(const QString& caption)
{
    QString text = caption;
    text.remove(u'&');
    while (text.endsWith(u'.'))
        text.chop(1);
    return text.simplified();
}

QIcon icon(const QString& id, const QString& menu, const QString& caption)
{
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(id); it != cache.constEnd())
        return *it;
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("File"), QColor(0x5b, 0x6b, 0x7b)},      {QStringLiteral("Activities"), QColor(0x1f, 0x6f, 0xb2)},
        {QStringLiteral("Lists"), QColor(0x2e, 0x8b, 0x57)},     {QStringLiteral("Reports"), QColor(0x8e, 0x44, 0xad)},
        {QStringLiteral("Tools"), QColor(0xb9, 0x77, 0x0e)},     {QStringLiteral("Help"), QColor(0x16, 0xa0, 0x85)},
        {QStringLiteral("Window"), QColor(0x7f, 0x8c, 0x8d)},
    };
    const QColor color = colors.value(menu.section(u'/', 0, 0), QColor(0x55, 0x55, 0x55));
    // Initials of the caption's words, at most two ("Enter Transactions" -> "ET").
    QString mark;
    for (const QString& word : plainCaption(caption).split(u' ', Qt::SkipEmptyParts)) {
        if (word[0].isLetterOrNumber())
            mark += word[0].toUpper();
        if (mark.size() == 2)
            break;
    }
    QIcon result;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont f;
        f.setBold(true);
        f.setPixelSize(mark.size() > 1 ? size * 9 / 20 : size * 3 / 5);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
        p.end();
        result.addPixmap(pixmap);
    }
    cache.insert(id, result);
    return result;
}

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal s = size;
            // The tile.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x12, 0x6e, 0x82));
            p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 5.5, s / 5.5);
            // The ledger page with its ruled lines.
            const QRectF page(s * 0.22, s * 0.16, s * 0.56, s * 0.68);
            p.setBrush(QColor(0xfa, 0xf7, 0xee));
            p.drawRoundedRect(page, s / 24.0, s / 24.0);
            p.setPen(QPen(QColor(0x9a, 0xb8, 0xc2), std::max(1.0, s / 40.0)));
            for (int i = 1; i <= 4; ++i) {
                const qreal y = page.top() + page.height() * i / 5.5;
                p.drawLine(QPointF(page.left() + s * 0.06, y), QPointF(page.right() - s * 0.06, y));
            }
            // The tally mark: a check across the page.
            p.setPen(QPen(QColor(0xe0, 0x8a, 0x1e), std::max(1.5, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{QPointF(s * 0.34, s * 0.55), QPointF(s * 0.46, s * 0.68), QPointF(s * 0.70, s * 0.36)});
            p.end();
            result.addPixmap(pixmap);
        }
        return result;
    }();
    return icon;
}

} // namespace CommandIcons
