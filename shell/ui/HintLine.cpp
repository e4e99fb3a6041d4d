/*
 * Builds the shortcut line as a row of framed labels. The constructor creates the horizontal
 * layout, and setSegments refills it, so the text can be replaced at any time.
 */
#include "HintLine.h"

#include <QHBoxLayout>
#include <QLabel>

HintLine::HintLine(const QString& segments, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HintLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(4);
    setSegments(segments);
}

void HintLine::setSegments(const QString& segments)
{
    QLayoutItem* item;
    // Each call first empties the layout and deletes the old labels with their items, so a second
    // call replaces the panels rather than adding to them.
    while ((item = layout()->takeAt(0)) != nullptr) {
        delete item->widget();
        delete item;
    }
    QString text = segments;
    if (text.startsWith(u"|~"))
        text = text.mid(2);
    // Example: "F1 Help!F7 Ledger!" gives two panels, "F1" in bold before "Help". The empty piece
    // after the trailing "!" is skipped.
    for (const QString& segment : text.split(u'!', Qt::SkipEmptyParts)) {
        auto* label = new QLabel(this);
        // The key in bold, its meaning after it.
        const QString key = segment.section(u' ', 0, 0);
        const QString meaning = segment.section(u' ', 1);
        label->setText(QStringLiteral("<b>%1</b> %2").arg(key.toHtmlEscaped(), meaning.toHtmlEscaped()));
        label->setFrameShape(QFrame::StyledPanel);
        label->setMargin(2);
        layout()->addWidget(label);
    }
    // The stretch goes last and pushes the panels to the left.
    static_cast<QHBoxLayout*>(layout())->addStretch();
}
