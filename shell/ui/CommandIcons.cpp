/*
 * Draws the toolbar pictograms and the program's own icon with QPainter rather than loading image
 * files. icon looks a command id up in a table of drawing functions; each draws on a 24-unit
 * square with a three-colour Pen whose ink depends on the command's top menu. The drawing is
 * rendered at four pixel sizes and the result cached per id, including an empty icon for ids
 * without a drawing. hasPicture queries the same table. plainCaption reduces a menu caption to
 * readable text.
 */
#include "CommandIcons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <QPixmap>

namespace CommandIcons {

// Example: "&Open Practice..." loses its ampersand and its trailing dots, and simplified() trims
// and collapses whitespace, giving "Open Practice".
QString plainCaption(const QString& caption)
{
    QString text = caption;
    text.remove(u'&');
    // The loop removes any number of trailing dots; a caption made only of dots ends up empty.
    while (text.endsWith(u'.'))
        text.chop(1);
    return text.simplified();
}

namespace {

// Every pictogram is drawn on a 24-unit square; the painter is scaled to the pixmap's size.
struct Pen {
    QColor ink;   // outlines and marks
    QColor paper; // fills of pages, cards and faces
    QColor badge; // the small sign in a corner (plus, cross, arrow)
};

// A sheet of paper: an ink outline around a paper fill, with the outline dashed when asked for.
void page(QPainter& p, const Pen& c, const QRectF& r, bool dashed = false)
{
    p.setPen(QPen(c.ink, 1.4, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c.paper);
    p.drawRoundedRect(r, 1.2, 1.2);
}

// Rules `count` lines spaced evenly in r below an offset `from` its top, inset 2.5 units from each
// side. Example: r at top 2.5 with height 19, count 4 and from 0 gives y = 2.5 + 19·k/5, that is
// 6.3, 10.1, 13.9 and 17.7, so the gaps above and below match the gaps between lines.
void lines(QPainter& p, const Pen& c, const QRectF& r, int count, qreal from = 0.0)
{
    p.setPen(QPen(c.ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + from + (r.height() - from) * (i + 1) / (count + 1);
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
    }
}

// A head and a shoulder curve scaled by k from (cx, top). At k = 1 the figure is 13 units wide and
// 16 high, with a head of radius 3.3 centred 3.5 below top.
void person(QPainter& p, const Pen& c, qreal cx, qreal top, qreal k = 1.0)
{
    p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c.paper);
    p.drawEllipse(QPointF(cx, top + 3.5 * k), 3.3 * k, 3.3 * k);
    QPainterPath body;
    body.moveTo(cx - 6.5 * k, top + 16 * k);
    // The control points sit 7 units above the base line at the figure's edges; closeSubpath then
    // draws the flat base.
    body.cubicTo(cx - 6.5 * k, top + 9 * k, cx + 6.5 * k, top + 9 * k, cx + 6.5 * k, top + 16 * k);
    body.closeSubpath();
    p.drawPath(body);
}

// A round badge in the lower right corner with a white sign on it.
enum class Sign { Plus, Arrow, Tilde };
// The badge is centred at (18, 18) with radius 5.4, so it reaches 23.4 on each axis, still inside
// the 24-unit square.
void badge(QPainter& p, const Pen& c, Sign sign)
{
    const QPointF m(18.0, 18.0);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(c.badge);
    p.drawEllipse(m, 5.4, 5.4);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (sign) {
    case Sign::Plus:
        p.drawLine(QPointF(15.2, 18), QPointF(20.8, 18));
        p.drawLine(QPointF(18, 15.2), QPointF(18, 20.8));
        break;
    case Sign::Arrow:
        p.drawLine(QPointF(15.0, 18), QPointF(20.8, 18));
        p.drawPolyline(QPolygonF{QPointF(18.4, 15.6), QPointF(20.8, 18), QPointF(18.4, 20.4)});
        break;
    case Sign::Tilde: {
        QPainterPath w;
        w.moveTo(15.0, 18.8);
        w.cubicTo(16.5, 15.8, 19.5, 20.8, 21.0, 17.2);
        p.drawPath(w);
        break;
    }
    }
}

// Two equal bars, each 5.4·k long and 1.8·k thick, crossing at m; without an outline, their
// overlap shows as one shape.
void medicalCross(QPainter& p, const QColor& color, const QPointF& m, qreal k)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(m.x() - 0.9 * k, m.y() - 2.7 * k, 1.8 * k, 5.4 * k));
    p.drawRect(QRectF(m.x() - 2.7 * k, m.y() - 0.9 * k, 5.4 * k, 1.8 * k));
}

// A calendar page with a filled header band and two ring posts standing above it. grid true draws
// a 4-by-3 block of day cells; false draws one disc in the badge colour.
void calendar(QPainter& p, const Pen& c, bool grid)
{
    const QRectF r(2.5, 4.0, 19.0, 17.5);
    page(p, c, r);
    p.setPen(Qt::NoPen);
    p.setBrush(c.ink);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 4.0));
    p.setPen(QPen(c.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 2.3), QPointF(7, 5.5));
    p.drawLine(QPointF(17, 2.3), QPointF(17, 5.5));
    if (grid) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.ink);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawRect(QRectF(4.6 + col * 4.0, 10.2 + row * 3.6, 2.2, 2.0));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c.badge);
        p.drawEllipse(QPointF(12, 14.5), 3.6, 3.6);
    }
}

// The filled clip runs from y 2.0 to 5.4 and so overlaps the page's top edge at 3.5.
void clipboard(QPainter& p, const Pen& c)
{
    page(p, c, QRectF(4.0, 3.5, 16.0, 18.5));
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(c.ink);
    p.drawRoundedRect(QRectF(8.5, 2.0, 7.0, 3.4), 1.0, 1.0);
}

// Eight tooth rectangles, each 3.6 wide and running from 10 to 5 units out from the centre, are
// rotated in 45-degree steps around (12, 12) and added to a disc of radius 7.2.
void gear(QPainter& p, const Pen& c)
{
    QPainterPath teeth;
    const QPointF m(12, 12);
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(m.x(), m.y());
        t.rotate(i * 45.0);
        teeth.addPolygon(t.map(QPolygonF(QRectF(-1.8, -10.0, 3.6, 5.0))));
    }
    teeth.addEllipse(m, 7.2, 7.2);
    p.setPen(QPen(c.ink, 1.0));
    p.setBrush(c.ink);
    // simplified() merges the overlapping teeth and disc into one outline, so the pen strokes only
    // the outer edge rather than each piece's border.
    p.drawPath(teeth.simplified());
    p.setBrush(c.paper);
    p.drawEllipse(m, 3.0, 3.0);
}

using Draw = void (*)(QPainter&, const Pen&);

// Built once, on the first call. Keys must match the command ids that icon() receives. The lambdas
// capture nothing, which lets them convert to the plain function pointer Draw.
const QHash<QString, Draw>& pictograms()
{
    static const QHash<QString, Draw> all = {
        {QStringLiteral("EnterTransactions"),
         [](QPainter& p, const Pen& c) {
             const QRectF r(3.0, 2.5, 15.0, 19.0);
             page(p, c, r);
             lines(p, c, r, 4);
             p.setPen(QPen(c.badge, 2.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(13.5, 19.5), QPointF(21.0, 8.0));
         }},
        {QStringLiteral("ClaimManagement"),
         [](QPainter& p, const Pen& c) {
             const QRectF r(4.0, 2.0, 16.0, 20.0);
             page(p, c, r);
             medicalCross(p, c.badge, QPointF(9.0, 7.5), 1.1);
             // Only the area below y 11 is ruled, leaving the top of the page to the cross.
             lines(p, c, QRectF(r.left(), 11.0, r.width(), 10.0), 3, 0.0);
         }},
        {QStringLiteral("EstimateClaimManagement"),
         [](QPainter& p, const Pen& c) {
             const QRectF r(2.0, 2.0, 15.0, 19.0);
             // The outline is dashed and the cross is drawn in ink rather than the badge colour.
             page(p, c, r, true);
             medicalCross(p, c.ink, QPointF(7.0, 7.5), 1.0);
             badge(p, c, Sign::Tilde);
         }},
        {QStringLiteral("StatementManagement"),
         [](QPainter& p, const Pen& c) {
             const QRectF r(2.0, 5.5, 20.0, 13.5);
             page(p, c, r);
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             // A V from near the top corners down to the middle draws the envelope's flap; the 0.8
             // insets pull its ends in from the corners.
             p.drawPolyline(QPolygonF{r.topLeft() + QPointF(0.8, 0.8), QPointF(12, 13.2), r.topRight() + QPointF(-0.8, 0.8)});
         }},
        {QStringLiteral("CollectionList"),
         [](QPainter& p, const Pen& c) {
             page(p, c, QRectF(3.0, 2.5, 18.0, 19.0));
             for (int i = 0; i < 3; ++i) {
                 const qreal y = 6.5 + i * 5.2;
                 // The pen is set inside the loop because each row switches between the
                 // badge-coloured tick and the ink line.
                 p.setPen(QPen(c.badge, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                 p.drawPolyline(QPolygonF{QPointF(5.5, y), QPointF(6.8, y + 1.4), QPointF(9.0, y - 1.2)});
                 p.setPen(QPen(c.ink, 1.3, Qt::SolidLine, Qt::RoundCap));
                 p.drawLine(QPointF(11.0, y), QPointF(18.5, y));
             }
         }},
        {QStringLiteral("AddCollectionItem"),
         [](QPainter& p, const Pen& c) {
             const QRectF r(2.0, 2.0, 16.0, 18.0);
             page(p, c, r);
             lines(p, c, r, 4);
             badge(p, c, Sign::Plus);
         }},
        {QStringLiteral("AppointmentBook"), [](QPainter& p, const Pen& c) { calendar(p, c, true); }},
        {QStringLiteral("SetProgramDate"), [](QPainter& p, const Pen& c) { calendar(p, c, false); }},
        {QStringLiteral("EligibilityResults"),
         [](QPainter& p, const Pen& c) {
             QPainterPath shield;
             // Starts at the top point, runs straight to the right shoulder, then curves down to
             // the bottom point at (12, 22) and back up to the left shoulder.
             shield.moveTo(12, 2.0);
             shield.lineTo(20.5, 5.0);
             shield.cubicTo(20.5, 13.0, 17.0, 18.5, 12, 22.0);
             shield.cubicTo(7.0, 18.5, 3.5, 13.0, 3.5, 5.0);
             shield.closeSubpath();
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawPath(shield);
             p.setPen(QPen(c.badge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF{QPointF(8.0, 12.0), QPointF(11.0, 15.0), QPointF(16.5, 8.5)});
         }},
        {QStringLiteral("PatientQuickEntry"),
         [](QPainter& p, const Pen& c) {
             person(p, c, 10.0, 2.5);
             badge(p, c, Sign::Plus);
         }},
        {QStringLiteral("PatientList"),
         [](QPainter& p, const Pen& c) {
             person(p, c, 15.5, 3.0, 0.85);
             person(p, c, 9.0, 5.5, 1.0);
         }},
        {QStringLiteral("InsuranceCarriers"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawPolygon(QPolygonF{QPointF(2.5, 8.5), QPointF(12, 2.5), QPointF(21.5, 8.5)});
             p.drawRect(QRectF(2.5, 19.0, 19.0, 2.5));
             p.setBrush(c.ink);
             for (int i = 0; i < 4; ++i)
                 p.drawRect(QRectF(4.8 + i * 4.3, 10.0, 1.6, 8.0));
         }},
        {QStringLiteral("ProcedureCodes"),
         [](QPainter& p, const Pen& c) {
             clipboard(p, c);
             medicalCross(p, c.badge, QPointF(12.0, 13.0), 1.5);
         }},
        {QStringLiteral("WorkAdministrator"),
         [](QPainter& p, const Pen& c) {
             clipboard(p, c);
             p.setPen(QPen(c.badge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF{QPointF(7.5, 13.0), QPointF(10.5, 16.5), QPointF(16.5, 9.0)});
         }},
        {QStringLiteral("DiagnosisCodes"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.8));
             p.setBrush(c.paper);
             p.drawEllipse(QPointF(10.0, 10.0), 6.5, 6.5);
             medicalCross(p, c.badge, QPointF(10.0, 10.0), 1.0);
             p.setPen(QPen(c.ink, 3.0, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(15.0, 15.0), QPointF(21.0, 21.0));
         }},
        {QStringLiteral("Providers"),
         [](QPainter& p, const Pen& c) {
             // A clinician: the cross on the coat.
             person(p, c, 12.0, 3.0, 1.25);
             // At k 1.25 and top 3.0 the body spans y 14.25 to 23, so the cross at y 18.2 falls on
             // the chest.
             medicalCross(p, c.badge, QPointF(12.0, 18.2), 0.85);
         }},
        {QStringLiteral("ReferringProviders"),
         [](QPainter& p, const Pen& c) {
             person(p, c, 10.0, 2.5);
             badge(p, c, Sign::Arrow);
         }},
        {QStringLiteral("Addresses"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawPolygon(QPolygonF{QPointF(4.5, 11.0), QPointF(4.5, 21.0), QPointF(19.5, 21.0), QPointF(19.5, 11.0),
                                     QPointF(12.0, 4.0)});
             p.drawPolyline(QPolygonF{QPointF(2.5, 12.5), QPointF(12.0, 3.5), QPointF(21.5, 12.5)});
             p.setBrush(c.ink);
             p.drawRect(QRectF(10.0, 15.0, 4.0, 6.0));
         }},
        {QStringLiteral("PatientRecall"),
         [](QPainter& p, const Pen& c) {
             QPainterPath bell;
             bell.moveTo(4.0, 18.0);
             bell.cubicTo(6.5, 15.0, 5.5, 11.0, 6.5, 8.5);
             bell.cubicTo(8.0, 3.5, 16.0, 3.5, 17.5, 8.5);
             bell.cubicTo(18.5, 11.0, 17.5, 15.0, 20.0, 18.0);
             bell.closeSubpath();
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawPath(bell);
             p.setBrush(c.ink);
             p.drawEllipse(QPointF(12.0, 20.3), 2.0, 2.0);
             p.drawEllipse(QPointF(12.0, 3.2), 1.0, 1.0);
         }},
        {QStringLiteral("CustomReportList"),
         [](QPainter& p, const Pen& c) {
             const QRectF r(3.0, 2.5, 14.0, 19.0);
             page(p, c, r);
             lines(p, c, r, 3);
             QPainterPath pencil;
             // A closed six-point outline whose tip at (13.0, 20.5) lies left of the page's right
             // edge at x 17, so the pencil overlaps the page.
             pencil.addPolygon(QPolygonF{QPointF(13.0, 20.5), QPointF(13.8, 16.8), QPointF(20.3, 10.3), QPointF(22.7, 12.7),
                                         QPointF(16.2, 19.2), QPointF(13.0, 20.5)});
             p.setPen(QPen(c.ink, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.badge);
             p.drawPath(pencil);
         }},
        {QStringLiteral("PatientLedger"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             // Two quadrilaterals share the spine from (12, 6) to (12, 21); their outer edges sit
             // higher, so the pages fan open.
             p.drawPolygon(QPolygonF{QPointF(12, 6.0), QPointF(3.0, 4.0), QPointF(3.0, 19.0), QPointF(12, 21.0)});
             p.drawPolygon(QPolygonF{QPointF(12, 6.0), QPointF(21.0, 4.0), QPointF(21.0, 19.0), QPointF(12, 21.0)});
             p.setPen(QPen(c.ink, 1.0, Qt::SolidLine, Qt::RoundCap));
             for (int i = 0; i < 3; ++i) {
                 p.drawLine(QPointF(5.0, 8.5 + i * 3.3), QPointF(10.0, 9.6 + i * 3.3));
                 p.drawLine(QPointF(14.0, 9.6 + i * 3.3), QPointF(19.0, 8.5 + i * 3.3));
             }
         }},
        {QStringLiteral("QuickBalance"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(12, 3.0), QPointF(12, 20.0));
             p.drawLine(QPointF(7.0, 21.0), QPointF(17.0, 21.0));
             p.drawLine(QPointF(3.5, 6.0), QPointF(20.5, 6.0));
             p.setBrush(c.paper);
             // Each pan hangs by two strings from the beam at x 5 and at x 19. drawChord takes
             // angles in sixteenths of a degree, so 180·16 starts at 9 o'clock and sweeps half a
             // turn through the bottom.
             for (qreal x : {5.0, 19.0}) {
                 p.drawLine(QPointF(x - 3.0, 13.0), QPointF(x, 6.0));
                 p.drawLine(QPointF(x + 3.0, 13.0), QPointF(x, 6.0));
                 p.drawChord(QRectF(x - 3.5, 10.0, 7.0, 6.0), 180 * 16, 180 * 16);
             }
         }},
        {QStringLiteral("EnterDeposits"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawRoundedRect(QRectF(2.0, 12.0, 20.0, 9.5), 1.2, 1.2);
             p.setBrush(c.ink);
             p.drawEllipse(QPointF(12.0, 16.7), 2.2, 2.2);
             p.setPen(QPen(c.badge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(12.0, 2.0), QPointF(12.0, 10.0));
             p.drawPolyline(QPolygonF{QPointF(8.5, 6.8), QPointF(12.0, 10.2), QPointF(15.5, 6.8)});
         }},
        {QStringLiteral("EnterEstimates"),
         [](QPainter& p, const Pen& c) {
             page(p, c, QRectF(4.5, 2.0, 15.0, 20.0));
             p.setPen(Qt::NoPen);
             p.setBrush(c.ink);
             p.drawRect(QRectF(7.0, 4.5, 10.0, 4.0));
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 3; ++col)
                     p.drawRect(QRectF(7.0 + col * 3.6, 10.5 + row * 3.6, 2.6, 2.4));
         }},
        {QStringLiteral("ShowHints"),
         [](QPainter& p, const Pen& c) {
             QPainterPath bulb;
             bulb.moveTo(9.0, 16.0);
             bulb.cubicTo(9.0, 12.5, 5.0, 11.5, 5.0, 8.5);
             bulb.cubicTo(5.0, 1.0, 19.0, 1.0, 19.0, 8.5);
             bulb.cubicTo(19.0, 11.5, 15.0, 12.5, 15.0, 16.0);
             bulb.closeSubpath();
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             // This fill is a fixed colour rather than one of the Pen's, as is the open folder's
             // front, so it looks the same under every menu.
             p.setBrush(QColor(0xff, 0xe0, 0x82));
             p.drawPath(bulb);
             p.setPen(QPen(c.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(9.5, 18.5), QPointF(14.5, 18.5));
             p.drawLine(QPointF(10.5, 21.0), QPointF(13.5, 21.0));
         }},
        {QStringLiteral("HelpContents"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4));
             p.setBrush(c.ink);
             // The disc is filled with the ink and the question mark is drawn over it in white, so
             // the sign shows against any menu colour.
             p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             QPainterPath q;
             q.moveTo(8.8, 9.2);
             q.cubicTo(8.8, 5.0, 15.5, 5.0, 15.2, 9.0);
             q.cubicTo(15.0, 11.5, 12.0, 11.5, 12.0, 14.0);
             p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawPath(q);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(12.0, 17.6), 1.4, 1.4);
         }},
        {QStringLiteral("AnalysisReports"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(2.5, 21.5), QPointF(21.5, 21.5));
             p.drawLine(QPointF(2.5, 2.5), QPointF(2.5, 21.5));
             p.setPen(QPen(c.ink, 1.0));
             // Bar heights in units. Bars stand on y 20.5, just above the axis at 21.5, and only
             // the last and tallest bar takes the badge colour.
             const qreal heights[] = {7.0, 12.0, 9.0, 16.0};
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(i == 3 ? c.badge : c.paper);
                 p.drawRect(QRectF(5.0 + i * 4.2, 20.5 - heights[i], 3.0, heights[i]));
             }
         }},
        {QStringLiteral("PatientAging"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawPolygon(QPolygonF{QPointF(6.0, 3.0), QPointF(18.0, 3.0), QPointF(12.0, 12.0)});
             p.drawPolygon(QPolygonF{QPointF(6.0, 21.0), QPointF(18.0, 21.0), QPointF(12.0, 12.0)});
             p.setPen(Qt::NoPen);
             p.setBrush(c.badge);
             p.drawPolygon(QPolygonF{QPointF(8.0, 20.0), QPointF(16.0, 20.0), QPointF(12.0, 15.5)});
             p.setPen(QPen(c.ink, 1.8, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(4.5, 2.5), QPointF(19.5, 2.5));
             p.drawLine(QPointF(4.5, 21.5), QPointF(19.5, 21.5));
         }},
        {QStringLiteral("Exit"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             p.drawRect(QRectF(3.0, 2.5, 11.0, 19.0));
             p.setBrush(c.ink);
             p.drawEllipse(QPointF(11.5, 12.0), 0.9, 0.9);
             p.setPen(QPen(c.badge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             // The arrow starts at x 13, inside the rectangle's right edge at 14, so it appears to
             // pass through that edge.
             p.drawLine(QPointF(13.0, 12.0), QPointF(21.5, 12.0));
             p.drawPolyline(QPolygonF{QPointF(18.5, 9.0), QPointF(21.5, 12.0), QPointF(18.5, 15.0)});
         }},
        {QStringLiteral("OpenPractice"),
         [](QPainter& p, const Pen& c) {
             p.setPen(QPen(c.ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c.paper);
             // The folder's back and tab are drawn first; a slanted front in a fixed colour is
             // then drawn over them.
             p.drawPolygon(QPolygonF{QPointF(2.5, 5.0), QPointF(9.0, 5.0), QPointF(11.0, 7.5), QPointF(20.0, 7.5),
                                     QPointF(20.0, 20.0), QPointF(2.5, 20.0)});
             p.setBrush(QColor(0xff, 0xe0, 0x82));
             p.drawPolygon(QPolygonF{QPointF(2.5, 20.0), QPointF(6.0, 11.0), QPointF(22.5, 11.0), QPointF(20.0, 20.0)});
         }},
        {QStringLiteral("ProgramOptions"), [](QPainter& p, const Pen& c) { gear(p, c); }},
    };
    return all;
}

} // namespace

// caption is unused. The cache is keyed by id alone, so a later call with the same id but another
// menu gets the first call's colours.
QIcon icon(const QString& id, const QString& menu, const QString& caption)
{
    Q_UNUSED(caption);
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(id); it != cache.constEnd())
        return *it;
    // value() gives a null function pointer for an id the table lacks.
    const Draw draw = pictograms().value(id);
    if (!draw) {
        // Menus show no pictures; only the bars' commands have one.
        cache.insert(id, QIcon());
        return QIcon();
    }
    // The ink is the colour of the command's menu, so the bars read by menu at a glance.
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("File"), QColor(0x45, 0x55, 0x66)},      {QStringLiteral("Activities"), QColor(0x1a, 0x5f, 0x9e)},
        {QStringLiteral("Lists"), QColor(0x25, 0x72, 0x48)},     {QStringLiteral("Reports"), QColor(0x76, 0x38, 0x90)},
        {QStringLiteral("Tools"), QColor(0x9a, 0x62, 0x0c)},     {QStringLiteral("Help"), QColor(0x12, 0x80, 0x6a)},
        {QStringLiteral("Window"), QColor(0x60, 0x6c, 0x6d)},
    };
    // Only the part of menu before the first slash picks the ink: "Reports/Analysis" takes the
    // Reports colour, and an unknown or empty menu gets the fallback. Paper and badge colours are
    // the same for every command.
    const Pen pen{colors.value(menu.section(u'/', 0, 0), QColor(0x44, 0x44, 0x44)), QColor(0xfb, 0xfb, 0xf8),
                  QColor(0xd3, 0x54, 0x2e)};
    QIcon result;
    // Each size is drawn separately rather than scaled from one pixmap.
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit square onto the pixmap. At 16 pixels the factor is 2/3, so a 1.4-unit
        // pen becomes about 0.93 pixels.
        p.scale(size / 24.0, size / 24.0);
        draw(p, pen);
        p.end();
        result.addPixmap(pixmap);
    }
    cache.insert(id, result);
    return result;
}

// True exactly for the ids icon() can draw; for any other id icon() returns an empty QIcon.
bool hasPicture(const QString& id)
{
    return pictograms().contains(id);
}

QIcon programIcon()
{
    // Built once, by an immediately invoked lambda, on the first call; later calls return the same
    // icon.
    static const QIcon icon = [] {
        QIcon result;
        // Drawn in pixel coordinates rather than the 24-unit square: every measure is a fraction
        // of the size s, which here goes up to 256.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal s = size;
            // The tile.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x12, 0x6e, 0x82));
            // The tile leaves a half-pixel margin inside the pixmap; its corner radius s/5.5 is
            // about 2.9 pixels at 16 and 46.5 at 256.
            p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 5.5, s / 5.5);
            // The ledger page with its ruled lines.
            const QRectF page(s * 0.22, s * 0.16, s * 0.56, s * 0.68);
            p.setBrush(QColor(0xfa, 0xf7, 0xee));
            p.drawRoundedRect(page, s / 24.0, s / 24.0);
            // std::max keeps the rule at least one pixel wide for every size below 40, where s/40
            // would be thinner.
            p.setPen(QPen(QColor(0x9a, 0xb8, 0xc2), std::max(1.0, s / 40.0)));
            for (int i = 1; i <= 4; ++i) {
                // Four lines at 1/5.5 to 4/5.5 of the page height. At s 48 the page starts at 7.68
                // and is 32.64 high, so the lines fall at about 13.6, 19.5, 25.5 and 31.4.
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
